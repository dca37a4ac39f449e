#pragma once
// Runs routines for plain objects, which have no component of their own to run them on. The
// runner lives on its own object that survives scene changes; its routines stop only when they
// end or are stopped.
//
//   PLCore::RoutineRunner::Run(FadeVolume(source, 0.0f, 1.0f));
#include "core/singletons/SceneSingleton.h"
#include "platform/core/Routine.h"

namespace PLCore {

class RoutineRunner : public SceneSingleton<RoutineRunner> {
    ENG_OBJECT_TYPE(RoutineRunner)
public:
    // Starts the routine on the runner (made on first use in the current world). An empty
    // handle (and a logged error) when there is no world to run it in.
    static eng::RoutineHandle Run(eng::Routine routine);
    static void Stop(eng::RoutineHandle handle);

protected:
    void Init() override {}
};

}  // namespace PLCore
