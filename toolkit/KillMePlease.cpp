#include "toolkit/KillMePlease.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

ENG_DEFINE_TYPE(KillMePlease, eng::Component)

void KillMePlease::Reflect(eng::TypeBuilder<KillMePlease>& t) { t.Field("m_killTime", &KillMePlease::m_killTime); }

void KillMePlease::OnEnable() {
    // A routine stops when its object is deactivated; activating it again starts the delay anew.
    if (m_killTime > 0.0f) {
        StartRoutine(KillAfterDelay());
    } else if (eng::World* world = GetWorld()) {
        world->Destroy(&GetGameObject());
    }
}

eng::Routine KillMePlease::KillAfterDelay() {
    co_await eng::WaitForSeconds{m_killTime};
    if (eng::World* world = GetWorld()) world->Destroy(&GetGameObject());
}
