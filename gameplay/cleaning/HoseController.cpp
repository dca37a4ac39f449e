#include "gameplay/cleaning/HoseController.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/events/GameplayEvents.h"
#include "economy/ProjectUpgrades.h"
#include "economy/UpgradeManager.h"
#include "gameplay/cleaning/Sud.h"
#include "gameplay/root/GameManager.h"
#include "gameplay/root/LocalGameSettings.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/graphics/ParticleSystem.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"

ENG_DEFINE_TYPE(HoseController, eng::Component)

void HoseController::Reflect(eng::TypeBuilder<HoseController>& t) {
    t.Field("m_rayTransform", &HoseController::m_rayTransform)
        .Field("m_particleSystem", &HoseController::m_particleSystem)
        .Field("m_rayDistMulti", &HoseController::m_rayDistMulti);
}

void HoseController::Awake() {
    PLGameplay::UpgradeManager::UpgradeUpgraded.Subscribe<&HoseController::UpgradeManager_UpgradeUpgraded>(this);
    GameplayEvents::LevelComplete.Subscribe<&HoseController::OnLevelComplete>(this);
    GameplayEvents::ObjectFullyCleanedEvent.Subscribe<&HoseController::OnObjectFullyCleaned>(this);
    m_subscribed = true;
}

void HoseController::OnDestroy() {
    if (!m_subscribed) return;
    PLGameplay::UpgradeManager::UpgradeUpgraded.Unsubscribe<&HoseController::UpgradeManager_UpgradeUpgraded>(this);
    GameplayEvents::LevelComplete.Unsubscribe<&HoseController::OnLevelComplete>(this);
    GameplayEvents::ObjectFullyCleanedEvent.Unsubscribe<&HoseController::OnObjectFullyCleaned>(this);
    m_subscribed = false;
}

void HoseController::Start() {
    m_targetLayerMask = eng::LayerMask::GetMask({"Sud", "SudsAndWaterCollision"});
    // HoseBody reads m_hoseParent, so the parent is stored before the rest position is taken; the
    // other way round would record the nozzle's position instead of the parent's.
    m_hoseParent = GetTransform().Parent();
    if (eng::Transform* body = HoseBody()) m_startPos = body->Position();
    GameManager* root = GameManager::Instance();
    m_localGameSettings = root ? root->GetLocalGameSettings() : nullptr;
    if (!(m_rayDistMulti > 0.0f))
        eng::Log::Error(GetGameObject().Path() + ": HoseController: m_rayDistMulti: must be above 0, is " +
                        std::to_string(m_rayDistMulti) + "; the fan casts a single ray");
    SetHoseRadius();
}

eng::Transform* HoseController::HoseBody() const {
    // A nozzle without a parent moves itself.
    if (eng::Transform* parent = m_hoseParent.Get()) return parent;
    return &GetTransform();
}

// Without an upgrade manager the radius keeps its last value, at first 0, with which
// RaycastFlatCone casts nothing. The particle cone is set in proportion, so the visible water
// widens together with the rays: a radius of 0.5 gives about 1.57.
void HoseController::SetHoseRadius() {
    PLGameplay::UpgradeManager* upgrades = PLGameplay::UpgradeManager::Instance();
    if (!upgrades) return;
    m_radius = upgrades->GetValue(ProjectUpgrades::UPGRADE_SPRAY, -1);
    if (eng::ParticleSystem* water = m_particleSystem.Get()) water->SetConeAngle(m_radius * 3.1415927f);
}

void HoseController::UpgradeManager_UpgradeUpgraded(const std::string& /*upgradeName*/) { SetHoseRadius(); }

void HoseController::OnLevelComplete() {
    m_canUpdate = false;
    m_hasLastAim = false;
}

int HoseController::SweepSteps(float frameTime) {
    if (!(frameTime > REFERENCE_FRAME_TIME)) return 1;
    // A frame a hair longer than the reference (timer jitter) is still one fan.
    const float steps = std::ceil(frameTime / REFERENCE_FRAME_TIME - 0.01f);
    return static_cast<int>(std::clamp(steps, 1.0f, static_cast<float>(MAX_SWEEP_STEPS)));
}

void HoseController::OnObjectFullyCleaned() {
    // The water stops and the hose glides back out of view while the turntable spins.
    EnableHose(false);
    StartRoutine(MoveOut());
}

eng::Routine HoseController::MoveOut() {
    const eng::Vector3 start = HoseBody()->Position();
    // Squaring t makes the hose start slowly and speed up: at 0.175 s, half the time, it has
    // covered a quarter of the way. The clamp makes the last step end at m_startPos even when a
    // long frame carries timer past the duration.
    for (float timer = 0.0f; timer < LEAVE_DURATION;) {
        timer += eng::Time::DeltaTime();
        const float t = eng::Mathf::Clamp01(timer / LEAVE_DURATION);
        if (eng::Transform* body = HoseBody()) body->SetPosition(eng::Vec3::Lerp(start, m_startPos, t * t));
        co_await eng::NextFrame{};
    }
}

void HoseController::EnableHose(bool enabled) {
    if (enabled && !m_canUpdate) {
        m_canUpdate = true;
        m_hasLastAim = false;
        if (eng::ParticleSystem* water = m_particleSystem.Get()) water->Play();
    } else if (!enabled && m_canUpdate) {
        m_canUpdate = false;
        if (eng::ParticleSystem* water = m_particleSystem.Get()) water->Stop();
    }
}

void HoseController::UpdateHose(const eng::Vector3& hoseAimPoint, const eng::Vector3& camPos) {
    if (!m_canUpdate) return;
    eng::Transform* marker = m_rayTransform.Get();
    if (marker) marker->SetPosition(hoseAimPoint);
    // Every fan of the frame is cast against the scene as it stands at the start of the frame:
    // one push of moved transforms instead of one per ray. Suds that burst on the way leave the
    // simulation at once; a sud shrunk by an earlier ray keeps its collider's size until the
    // next push.
    const eng::RaycastBatch rays(*this);
    const float dt = eng::Time::DeltaTime();
    const int steps = m_hasLastAim ? SweepSteps(dt) : 1;
    const float damage = WaterDamageForFrame(dt / static_cast<float>(steps));
    int rayCount = 0;
    for (int i = 1; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        if (i == steps) RaycastFlatCone(rays, camPos, hoseAimPoint, damage);
        else
            RaycastFlatCone(rays, eng::Vec3::Lerp(m_lastCamPos, camPos, t), eng::Vec3::Lerp(m_lastAim, hoseAimPoint, t),
                            damage);
        rayCount += m_lastRayCount;
    }
    m_lastRayCount = rayCount;
    m_lastSweepSteps = steps;
    m_hasLastAim = true;
    m_lastAim = hoseAimPoint;
    m_lastCamPos = camPos;
    // Where the stream lands (for the look): the aim ray's first hit, against the scene as
    // the fan left it.
    eng::RaycastHit hit;
    m_hasStreamHit = rays.Raycast({camPos, eng::Vec3::Normalized(hoseAimPoint - camPos)}, hit, MAX_RAY_DIST,
                                  m_targetLayerMask, eng::QueryTriggerInteraction::Ignore);
    if (m_hasStreamHit) {
        m_streamHitPoint = hit.point;
        m_streamHitNormal = hit.normal;
    }
    if (eng::ParticleSystem* water = m_particleSystem.Get()) {
        const eng::Vector3 lookAt = camPos + eng::Vec3::Normalized(hoseAimPoint - camPos) * PARTICLE_LOOK_AT_DIST;
        water->GetTransform().LookAt(lookAt, GetTransform().Forward());
    }
}

void HoseController::RaycastFlatCone(const eng::RaycastBatch& rays, const eng::Vector3& rayStart,
                                     const eng::Vector3& centre, float damage) {
    m_lastRayCount = 0;
    if (!(m_radius > 0.0f)) return;
    const eng::Transform* marker = m_rayTransform.Get();
    if (!marker) return;
    const eng::Vector3 right = marker->Right();
    m_fanDirections.clear();
    for (float a = -m_radius; a < m_radius;) {
        m_fanDirections.push_back(eng::Vec3::Normalized(centre + right * a - rayStart));
        const float next = a + m_rayDistMulti;
        // A spacing that does not move the offset on (0, negative, or too small for the
        // offset's precision) would never end the fan.
        if (!(next > a)) break;
        a = next;
    }
    m_lastRayCount = static_cast<int>(m_fanDirections.size());
    // The whole fan in one query; the rays then take effect in order, as if cast one by one.
    rays.FirstColliders(rayStart, m_fanDirections, m_fanColliders, MAX_RAY_DIST, m_targetLayerMask);
    for (size_t i = 0; i < m_fanDirections.size(); ++i) {
        eng::Collider* collider = m_fanColliders[i];
        if (!collider) continue;
        Sud* sud = collider->GetGameObject().GetComponent<Sud>();
        if (sud && !sud->IsActiveAndEnabled()) {
            // Burst by an earlier ray of this fan and back in the pool: this ray goes on to
            // whatever lay behind it.
            collider = rays.FirstCollider({rayStart, m_fanDirections[i]}, MAX_RAY_DIST, m_targetLayerMask);
            sud = collider ? collider->GetGameObject().GetComponent<Sud>() : nullptr;
        }
        if (sud && sud->IsActiveAndEnabled()) sud->DoWaterDamage(damage);
    }
}

float HoseController::SprayHitY() const {
    const eng::Transform* marker = m_rayTransform.Get();
    return marker ? marker->Position().y : 0.0f;
}

eng::Transform* HoseController::ParticleSystemTransform() const {
    eng::ParticleSystem* water = m_particleSystem.Get();
    return water ? &water->GetTransform() : nullptr;
}

void HoseController::BringHoseIn(const eng::Vector3& endPos, std::function<void()> callback) {
    StartRoutine(MoveIn(endPos, std::move(callback)));
}

// Both arguments are taken by value because the routine lives on after the call that started it; a
// reference could dangle after the first co_await.
eng::Routine HoseController::MoveIn(eng::Vector3 endPos, std::function<void()> callback) {
    float timer = 0.0f;
    const float duration = 1.0f;
    const eng::Vector3 start = HoseBody()->Position();
    while (timer < duration) {
        timer += eng::Time::DeltaTime();
        if (eng::Transform* body = HoseBody()) body->SetPosition(eng::Vec3::Lerp(start, endPos, timer / duration));
        co_await eng::NextFrame{};
    }
    // The last pass can carry timer past the duration, so the exact end position is set here,
    // before the callback runs and may rely on it.
    if (eng::Transform* body = HoseBody()) body->SetPosition(endPos);
    if (callback) callback();
}

void HoseController::HideHose() {
    if (eng::Transform* body = HoseBody()) body->SetPosition(m_startPos);
    if (eng::ParticleSystem* water = m_particleSystem.Get()) water->Stop();
}
