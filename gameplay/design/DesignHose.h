#pragma once
// One emitter of the design arena: while switched on it sprays flying suds upwards at the object,
// one every FireRate seconds, spread sideways up to 45 degrees either way in its local x-y
// plane. Suds that touch the object's "Target" colliders stick where they land, so the author
// can record their placements into the object's template.
#include "platform/content/Reflection.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

class DesignController;

class DesignHose : public eng::Component {
    ENG_OBJECT_TYPE(DesignHose)
public:
    // Kept beside the game hose's values; nothing in the arena reads them.
    static constexpr float WATER_SPEED = 10.0f;
    static constexpr float MAX_RAY_DIST = 100.0f;
    static constexpr float BASE_WATER_DAMAGE = 25.0f;

    static void Reflect(eng::TypeBuilder<DesignHose>& t);

    void EnableHose(bool enabled);
    // One firing tick (once a frame while the emitter is on).
    void SpinUpCannon();

    void Start() override;
    void Update() override;

    bool CanUpdate() const { return m_canUpdate; }
    float FireTimer() const { return m_fireTimer; }
    float FireRate() const { return m_fireRate; }
    float MinSudsSize() const { return m_minSudsSize; }
    float MaxSudsSize() const { return m_maxSudsSize; }
    float MinPower() const { return m_minPower; }
    float MaxPower() const { return m_maxPower; }
    int TargetLayerMask() const { return m_targetLayerMask; }
    // Suds this emitter has fired since it was made (the authoring tool counts them).
    int FiredCount() const { return m_firedCount; }

private:
    // The controller switches the emitters through the flag itself.
    friend class DesignController;
    void FireSud();

    bool m_canUpdate = false;
    float m_minPower = 0.0f;
    float m_maxPower = 0.0f;
    float m_minSudsSize = 0.0f;
    float m_maxSudsSize = 0.0f;
    float m_fireRate = 0.0f;
    float m_fireTimer = 0.0f;
    eng::Vector3 m_startPos{0.0f};
    eng::Ref<eng::Transform> m_hoseParent;
    int m_targetLayerMask = 0;
    int m_firedCount = 0;
    eng::Ref<DesignController> m_controller;  // the one that switched it on, and its shot limit
};
