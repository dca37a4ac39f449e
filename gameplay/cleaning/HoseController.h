#pragma once
// The water hose. While the player holds a finger down in the washing phase, the player
// controller hands it an aim point and the camera position each frame; the hose casts a flat fan
// of rays from the camera through a segment of 2 x radius around the aim point (along the aim
// marker's right axis, one ray every m_rayDistMulti) and damages every sud a ray reaches first.
// The radius is the "upgrade_spray" value, read again whenever any upgrade is bought. The hose
// body glides in when washing begins and goes back to its start when the level ends.
#include <functional>
#include <string>
#include <vector>

#include "platform/content/Reflection.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace eng {
class Collider;
class ParticleSystem;
class RaycastBatch;
}  // namespace eng
class LocalGameSettings;

class HoseController : public eng::Component {
    ENG_OBJECT_TYPE(HoseController)
public:
    static constexpr float MAX_RAY_DIST = 50.0f;
    static constexpr float BASE_WATER_DAMAGE = 25.0f;
    static constexpr float PARTICLE_LOOK_AT_DIST = 16.0f;
    static constexpr float WATER_SPEED = 10.0f;
    // The frame time at which one ray hit takes exactly BASE_WATER_DAMAGE; other frame rates take
    // it in proportion, so a sud under the water lasts as long at 30 as at 120 frames a second.
    static constexpr float REFERENCE_FRAME_TIME = 1.0f / 60.0f;

    // Damage of one ray hit in a frame of `frameTime` seconds.
    static float WaterDamageForFrame(float frameTime) { return BASE_WATER_DAMAGE * (frameTime / REFERENCE_FRAME_TIME); }
    // A frame longer than the reference is washed as that many reference frames, the fan swept
    // from the last aim to this one, so a slow frame washes the path a fast one would.
    static constexpr int MAX_SWEEP_STEPS = 20;
    static int SweepSteps(float frameTime);

    static void Reflect(eng::TypeBuilder<HoseController>& t);

    // Start or stop spraying (the water particles with it).
    void EnableHose(bool enabled);
    // Aim at `hoseAimPoint` and cast the fan from `camPos`; only while spraying.
    void UpdateHose(const eng::Vector3& hoseAimPoint, const eng::Vector3& camPos);
    // World height of the aim marker.
    float SprayHitY() const;
    eng::Transform* ParticleSystemTransform() const;
    // Glides the hose body to `endPos` over one second, then calls `callback`.
    void BringHoseIn(const eng::Vector3& endPos, std::function<void()> callback);
    // The hose body back at its start, the water stopped.
    void HideHose();
    // Seconds the hose takes to leave once the object is clean (so nothing hides the clean spin).
    static constexpr float LEAVE_DURATION = 0.35f;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    bool CanUpdate() const { return m_canUpdate; }
    float Radius() const { return m_radius; }
    int TargetLayerMask() const { return m_targetLayerMask; }
    // Rays cast by the last UpdateHose, and the fans they made (more than one in a slow frame).
    int LastRayCount() const { return m_lastRayCount; }
    int LastSweepSteps() const { return m_lastSweepSteps; }
    // Where the water lands: the first thing (a sud or the object) the aim ray from the camera
    // met in the last UpdateHose; false while not spraying or when the aim met nothing.
    bool HasStreamHit() const { return m_canUpdate && m_hasStreamHit; }
    eng::Vector3 StreamHitPoint() const { return m_streamHitPoint; }
    // The surface's normal there, and the aim point of the last UpdateHose (where the water
    // heads when it meets nothing).
    eng::Vector3 StreamHitNormal() const { return m_streamHitNormal; }
    eng::Vector3 AimPoint() const { return m_lastAim; }

private:
    void UpgradeManager_UpgradeUpgraded(const std::string& upgradeName);
    void OnLevelComplete();
    void OnObjectFullyCleaned();
    eng::Routine MoveOut();
    void SetHoseRadius();
    void RaycastFlatCone(const eng::RaycastBatch& rays, const eng::Vector3& rayStart, const eng::Vector3& centre,
                         float damage);
    eng::Routine MoveIn(eng::Vector3 endPos, std::function<void()> callback);
    eng::Transform* HoseBody() const;

    eng::Ref<eng::Transform> m_rayTransform;
    eng::Ref<eng::ParticleSystem> m_particleSystem;
    float m_rayDistMulti = 0.0f;
    eng::Ref<LocalGameSettings> m_localGameSettings;
    eng::Vector3 m_startPos{0.0f};
    int m_targetLayerMask = 0;
    float m_radius = 0.0f;
    eng::Ref<eng::Transform> m_hoseParent;
    bool m_canUpdate = false;
    bool m_subscribed = false;
    int m_lastRayCount = 0;
    // The fan's rays and what each met, kept from frame to frame.
    std::vector<eng::Vector3> m_fanDirections;
    std::vector<eng::Collider*> m_fanColliders;
    int m_lastSweepSteps = 0;
    // Where the last frame aimed from and to, while the water has run since.
    bool m_hasLastAim = false;
    eng::Vector3 m_lastAim{0.0f};
    eng::Vector3 m_lastCamPos{0.0f};
    bool m_hasStreamHit = false;
    eng::Vector3 m_streamHitPoint{0.0f};
    eng::Vector3 m_streamHitNormal{0.0f, 1.0f, 0.0f};
};
