#pragma once
// A trigger volume of water: every physics step a sud spends inside it takes WATER_DAMAGE.
#include "platform/content/Reflection.h"
#include "platform/core/Component.h"

class WaterCleaner : public eng::Component {
    ENG_OBJECT_TYPE(WaterCleaner)
public:
    static constexpr float WATER_DAMAGE = 10.0f;

    void OnTriggerStay(eng::Collider& other) override;
};
