#pragma once
// What the water looks like beyond the hose's own spray particles: a stream from the nozzle to
// where the aim hits, a splash there, and a pop (a puff of droplets that swells, then shrinks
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
    eng::Ref<HoseController> m_hose;
    eng::Ref<eng::Transform> m_nozzleTip;
    eng::Ref<eng::LineRenderer> m_stream;
    eng::Ref<eng::ParticleSystem> m_splash;
    eng::Ref<eng::ParticleSystem> m_pops;
    int m_dropletsPerPop = 6;

    bool m_subscribed = false;
    bool m_splashing = false;
    int m_popsEmitted = 0;
};
