/*
 * Hands coroutines to a singleton component, so code without a component can start and stop them.
 */
#include "audio/RoutineRunner.h"

#include "platform/content/Reflection.h"
#include "platform/core/Log.h"

ENG_DEFINE_TYPE(PLCore::RoutineRunner, PLCore::BaseBehaviour)

namespace PLCore {

eng::RoutineHandle RoutineRunner::Run(eng::Routine routine) {
    RoutineRunner* runner = Instance();
    if (!runner) {
        eng::Log::Error("RoutineRunner: there is no world to run the routine in");
        return {};
    }
    return runner->StartRoutine(std::move(routine));
}

void RoutineRunner::Stop(eng::RoutineHandle handle) {
    // Without a runner there is nothing to stop, so this stays quiet where Run logs.
    if (RoutineRunner* runner = Instance()) runner->StopRoutine(handle);
}

}  // namespace PLCore
