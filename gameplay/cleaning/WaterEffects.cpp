/*
 * Shows the hose's water by reading the HoseController after the frame's updates, without changing
 * it. LateUpdate sorts the frame into two states, water running and water landing, which drive the
 * jet, the aim marker and the splash. Droplets for burst suds take another path, through the
 * static Sud::Burst event.
 */
#include "gameplay/cleaning/WaterEffects.h"

#include <vector>

#include "gameplay/cleaning/HoseController.h"
#include "gameplay/cleaning/Sud.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/LineRenderer.h"
#include "platform/graphics/ParticleSystem.h"

ENG_DEFINE_TYPE(WaterEffects, eng::Component)

void WaterEffects::Reflect(eng::TypeBuilder<WaterEffects>& t) {
    t.Field("m_hose", &WaterEffects::m_hose)
        .Field("m_nozzleTip", &WaterEffects::m_nozzleTip)
        .Field("m_stream", &WaterEffects::m_stream)
        .Field("m_splash", &WaterEffects::m_splash)
        .Field("m_pops", &WaterEffects::m_pops)
        .Field("m_dropletsPerPop", &WaterEffects::m_dropletsPerPop)
        .Field("m_aimMarker", &WaterEffects::m_aimMarker)
        .Field("m_aimMarkerLift", &WaterEffects::m_aimMarkerLift);
}

void WaterEffects::Awake() {
    // Burst is static and outlives this component, so OnDestroy has to unsubscribe or a later
    // burst would call into a destroyed object.
    Sud::Burst.Subscribe<&WaterEffects::OnSudBurst>(this);
    m_subscribed = true;
}

void WaterEffects::OnDestroy() {
    if (m_subscribed) Sud::Burst.Unsubscribe<&WaterEffects::OnSudBurst>(this);
    m_subscribed = false;
}

void WaterEffects::OnSudBurst(eng::Vector3 position, float /*size*/) {
    eng::ParticleSystem* pops = m_pops.Get();
    if (!pops || m_dropletsPerPop <= 0) return;
    // One emitter serves all bursts, so it has to be moved to the burst before it emits.
    pops->GetTransform().SetPosition(position);
    pops->Emit(m_dropletsPerPop);
    ++m_popsEmitted;
}

eng::Vector3 WaterEffects::MissedAimEnd(const HoseController& hose) const {
    // As far along the aim as the water last landed: beside the object, not behind it, where
    // the object would hide the jet.
    const eng::Camera* camera = eng::Camera::Main();
    if (!camera) return hose.AimPoint();
    const eng::Vector3 from = camera->GetTransform().Position();
    // With the camera at the origin, an aim point at (0, 0, 20) and a last hit 8 away, the jet
    // ends at (0, 0, 8).
    return from + eng::Vec3::Normalized(hose.AimPoint() - from) * m_lastHitDistance;
}

void WaterEffects::LateUpdate() {
    const HoseController* hose = m_hose.Get();
    const bool running = hose && hose->CanUpdate();
    // Testing running first also guards against a missing hose. When the aim misses, running stays
    // true and spraying is false: the jet is still drawn, but the marker and splash go.
    const bool spraying = running && hose->HasStreamHit();
    // Updated only on a hit, so the last distance survives a miss for MissedAimEnd, which measures
    // from the same camera.
    if (spraying)
        if (const eng::Camera* camera = eng::Camera::Main())
            m_lastHitDistance = eng::Vec3::Distance(camera->GetTransform().Position(), hose->StreamHitPoint());
    if (eng::LineRenderer* stream = m_stream.Get()) {
        stream->SetEnabled(running);
        if (running) {
            const eng::Transform* tip = m_nozzleTip.Get();
            const eng::Vector3 from = tip ? tip->Position() : hose->GetTransform().Position();
            stream->SetPositionCount(2);
            stream->SetPosition(0, from);
            stream->SetPosition(1, spraying ? hose->StreamHitPoint() : MissedAimEnd(*hose));
        }
    }
    if (eng::Transform* marker = m_aimMarker.Get()) {
        marker->GetGameObject().SetActive(spraying);
        if (spraying) {
            const eng::Vector3 at = hose->StreamHitPoint();
            const eng::Camera* camera = eng::Camera::Main();
            const eng::Vector3 toCamera =
                camera ? eng::Vec3::Normalized(camera->GetTransform().Position() - at) : hose->StreamHitNormal();
            // Half on the surface, half facing the player: it reads as lying on what it hits
            // and never shrinks to a sliver at a grazing hit.
            eng::Vector3 facing = eng::Vec3::Normalized(hose->StreamHitNormal() + toCamera);
            // A unit vector has length 1, so a shorter result means the normal and the camera
            // direction cancelled out and left no usable facing.
            if (glm::length(facing) < 0.5f) facing = toCamera;
            // Lifting towards the camera rather than along the normal keeps the marker's centre
            // over the hit point on screen.
            marker->SetPosition(at + toCamera * m_aimMarkerLift);
            marker->SetRotation(eng::Quat::FromToRotation(eng::Vec3::up, facing));
        }
    }
    if (eng::ParticleSystem* splash = m_splash.Get()) {
        if (spraying) splash->GetTransform().SetPosition(hose->StreamHitPoint());
        // m_splashing holds the previous frame's state, so Play and Stop are called only when it
        // changes, and Play comes after the move to the new hit point.
        if (spraying && !m_splashing) splash->Play();
        if (!spraying && m_splashing) splash->Stop();
        m_splashing = spraying;
    }
}
