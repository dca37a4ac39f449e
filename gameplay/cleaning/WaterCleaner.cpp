#include "gameplay/cleaning/WaterCleaner.h"

#include "gameplay/cleaning/Sud.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Colliders.h"

ENG_DEFINE_TYPE(WaterCleaner, eng::Component)

void WaterCleaner::OnTriggerStay(eng::Collider& other) {
    Sud* sud = other.GetGameObject().GetComponent<Sud>();
    // A sud that burst earlier in this step is already back in the pool.
    if (sud && sud->IsActiveAndEnabled()) sud->DoWaterDamage(WATER_DAMAGE);
}
