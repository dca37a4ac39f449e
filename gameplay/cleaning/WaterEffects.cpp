/*
 * Draws the water's visible side: a line from the nozzle to where the stream lands, a splash at
 * that point and droplets where suds burst. LateUpdate polls the hose's state each frame, while
 * bursts arrive through the static Sud::Burst event, which Awake joins and OnDestroy must leave so
 * that it does not call a destroyed component.
 */
#include "gameplay/cleaning/WaterEffects.h"

#include <vector>

#include "gameplay/cleaning/HoseController.h"
#include "gameplay/cleaning/Sud.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/graphics/LineRenderer.h"
#include "platform/graphics/ParticleSystem.h"

ENG_DEFINE_TYPE(WaterEffects, eng::Component)

void WaterEffects::Reflect(eng::TypeBuilder<WaterEffects>& t) {
    t.Field("m_hose", &WaterEffects::m_hose)
        .Field("m_nozzleTip", &WaterEffects::m_nozzleTip)
        .Field("m_stream", &WaterEffects::m_stream)
        .Field("m_splash", &WaterEffects::m_splash)
        .Field("m_pops", &WaterEffects::m_pops)
        .Field("m_dropletsPerPop", &WaterEffects::m_dropletsPerPop);
}

void WaterEffects::Awake() {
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
    // One particle system serves all bursts, so it is moved to each burst before it emits; two
    // bursts in the same frame are handled one after the other.
    pops->GetTransform().SetPosition(position);
    pops->Emit(m_dropletsPerPop);
    // Counts bursts shown, not droplets.
    ++m_popsEmitted;
}

void WaterEffects::LateUpdate() {
    const HoseController* hose = m_hose.Get();
    const bool spraying = hose && hose->CanUpdate() && hose->HasStreamHit();
    if (eng::LineRenderer* stream = m_stream.Get()) {
        stream->SetEnabled(spraying);
        if (spraying) {
            const eng::Transform* tip = m_nozzleTip.Get();
            const eng::Vector3 from = tip ? tip->Position() : hose->GetTransform().Position();
            stream->SetPositionCount(2);
            stream->SetPosition(0, from);
            stream->SetPosition(1, hose->StreamHitPoint());
        }
    }
    if (eng::ParticleSystem* splash = m_splash.Get()) {
        if (spraying) splash->GetTransform().SetPosition(hose->StreamHitPoint());
        // m_splashing holds the previous frame's state, so Play and Stop run only when spraying
        // begins or ends and not on every frame. The splash is moved first, so it starts at the
        // new hit point.
        if (spraying && !m_splashing) splash->Play();
        if (!spraying && m_splashing) splash->Stop();
        m_splashing = spraying;
    }
}
