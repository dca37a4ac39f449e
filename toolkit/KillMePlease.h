#pragma once
// Destroys its own object m_killTime seconds (of game time) after the object becomes active; 0
// or less destroys it at the end of that frame. Objects that appear by the dozen and
// are never collected (coins flying out of a washed object) end themselves with it.
#include "platform/content/Reflection.h"
#include "platform/core/Component.h"
#include "platform/core/Routine.h"

class KillMePlease : public eng::Component {
    ENG_OBJECT_TYPE(KillMePlease)
public:
    static void Reflect(eng::TypeBuilder<KillMePlease>& t);

    void OnEnable() override;

    float KillTime() const { return m_killTime; }

private:
    eng::Routine KillAfterDelay();

    float m_killTime = 0.0f;
};
