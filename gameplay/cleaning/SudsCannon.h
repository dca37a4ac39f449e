#pragma once
// One of the two foam cannons beside the turntable: enters when soaping starts ("CannonEnter"),
// sprays foam while the player holds a finger down during soaping, and leaves when soaping ends
// ("CannonLeave"). It can also fire flying suds, one per FireRate seconds of firing ticks.
#include "platform/content/Reflection.h"
#include "platform/core/Component.h"

namespace eng {
class Animator;
class ParticleSystem;
}  // namespace eng

class SudsCannon : public eng::Component {
    ENG_OBJECT_TYPE(SudsCannon)
public:
    static constexpr const char* ANIM_ENTER = "CannonEnter";
    static constexpr const char* ANIM_LEAVE = "CannonLeave";

    static void Reflect(eng::TypeBuilder<SudsCannon>& t);

    // Start or stop the foam; repeated calls do nothing.
    void TryEnableParticle();
    void TryDisableParticle();
    // One firing tick, meant for once a frame: fires when FireRate seconds of ticks have passed.
    void SpinUpCannon();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    bool ParticleIsActive() const { return m_particleIsActive; }
    float FireTimer() const { return m_fireTimer; }
    float FireRate() const { return m_fireRate; }

private:
    void OnGameStarted();
    void OnFinisedSoaping();
    void FireSud();

    float m_minPower = 0.0f;
    float m_maxPower = 0.0f;
    eng::Ref<eng::ParticleSystem> m_foamParticle;
    eng::Ref<eng::Animator> m_cannonAnimator;
    float m_minSudsSize = 0.0f;
    float m_maxSudsSize = 0.0f;
    float m_fireRate = 0.0f;
    float m_fireTimer = 0.0f;
    bool m_particleIsActive = false;
    bool m_subscribed = false;
};
