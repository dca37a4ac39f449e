#pragma once
// What the water looks like beyond the hose's own spray particles: a stream from the nozzle to
// where the aim hits (or towards the aim when it meets nothing, so the jet always shows), a
// splash there with a ring marking the spot, and a pop (a puff of droplets that swells, then shrinks
// away) wherever a sud bursts. Each is one line or one particle system, so however many suds
// burst, the effects add a fixed handful of draw calls. It only watches the hose and the bursts.
#include "platform/content/Reflection.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

class HoseController;
namespace eng {
class LineRenderer;
class ParticleSystem;
}  // namespace eng

class WaterEffects : public eng::Component {
    ENG_OBJECT_TYPE(WaterEffects)
public:
    static void Reflect(eng::TypeBuilder<WaterEffects>& t);

    void Awake() override;
    void OnDestroy() override;
    void LateUpdate() override;

    // A sud burst at `position` with a full size of `size`.
    void OnSudBurst(eng::Vector3 position, float size);
    int PopsEmitted() const { return m_popsEmitted; }

private:
    eng::Vector3 MissedAimEnd(const HoseController& hose) const;

    eng::Ref<HoseController> m_hose;
    eng::Ref<eng::Transform> m_nozzleTip;
    eng::Ref<eng::LineRenderer> m_stream;
    eng::Ref<eng::ParticleSystem> m_splash;
    eng::Ref<eng::ParticleSystem> m_pops;
    // A ring (a mesh lying in its local x-z plane) laid on what the water hits, lifted this far
    // towards the camera so the suds around never swallow it.
    eng::Ref<eng::Transform> m_aimMarker;
    float m_aimMarkerLift = 0.12f;
    int m_dropletsPerPop = 6;

    bool m_subscribed = false;
    bool m_splashing = false;
    float m_lastHitDistance = 10.0f;
    int m_popsEmitted = 0;
};
