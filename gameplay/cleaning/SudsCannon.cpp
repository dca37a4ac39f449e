/*
 * Ties the cannon's animations and foam to the soaping phase, and launches suds borrowed from the
 * pool. The start and end events play the enter and leave animations, and the end event also stops
 * the foam. Firing is separate: nothing here calls SpinUpCannon, which is exposed through
 * reflection and keeps its own timer, primed in Start so that the first tick fires.
 */
#include "gameplay/cleaning/SudsCannon.h"

#include "core/events/GameplayEvents.h"
#include "gameplay/cleaning/Sud.h"
#include "gameplay/cleaning/SudsPool.h"
#include "gameplay/root/GameManager.h"
#include "gameplay/root/LocalGameSettings.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/graphics/ParticleSystem.h"

ENG_DEFINE_TYPE(SudsCannon, eng::Component)

void SudsCannon::Reflect(eng::TypeBuilder<SudsCannon>& t) {
    t.Field("m_minPower", &SudsCannon::m_minPower)
        .Field("m_maxPower", &SudsCannon::m_maxPower)
        .Field("m_foamParticle", &SudsCannon::m_foamParticle)
        .Field("m_cannonAnimator", &SudsCannon::m_cannonAnimator)
        .Method("SpinUpCannon", &SudsCannon::SpinUpCannon);
}

void SudsCannon::Awake() {
    GameplayEvents::GameStarted.Subscribe<&SudsCannon::OnGameStarted>(this);
    GameplayEvents::FinisedSoapingEvent.Subscribe<&SudsCannon::OnFinisedSoaping>(this);
    m_subscribed = true;
}

void SudsCannon::OnDestroy() {
    // The flag pairs each unsubscribe with the subscriptions made in Awake, so a cannon that never
    // woke removes nothing.
    if (!m_subscribed) return;
    GameplayEvents::GameStarted.Unsubscribe<&SudsCannon::OnGameStarted>(this);
    GameplayEvents::FinisedSoapingEvent.Unsubscribe<&SudsCannon::OnFinisedSoaping>(this);
    m_subscribed = false;
}

void SudsCannon::Start() {
    GameManager* root = GameManager::Instance();
    if (const LocalGameSettings* settings = root ? root->GetLocalGameSettings() : nullptr) {
        m_minSudsSize = settings->MinSudsSize;
        m_maxSudsSize = settings->MaxSudsSize;
        m_fireRate = settings->FireRate;
    }
    // The first tick fires at once.
    m_fireTimer = m_fireRate;
}

void SudsCannon::OnGameStarted() {
    if (eng::Animator* animator = m_cannonAnimator.Get()) animator->Play(ANIM_ENTER);
}

void SudsCannon::OnFinisedSoaping() {
    if (eng::Animator* animator = m_cannonAnimator.Get()) animator->Play(ANIM_LEAVE);
    TryDisableParticle();
}

void SudsCannon::TryEnableParticle() {
    // Callers may repeat this every frame: the flag lets only the first call reach Play, until
    // TryDisableParticle clears it.
    if (m_particleIsActive) return;
    if (eng::ParticleSystem* foam = m_foamParticle.Get()) foam->Play();
    m_particleIsActive = true;
}

void SudsCannon::TryDisableParticle() {
    if (!m_particleIsActive) return;
    if (eng::ParticleSystem* foam = m_foamParticle.Get()) foam->Stop();
    m_particleIsActive = false;
}

void SudsCannon::SpinUpCannon() {
    // At most one sud leaves per tick, and time beyond the rate is dropped. With a rate of 0.1 and
    // 0.04 s frames, the timer ends the firing tick at 0.04, then reaches 0.08 and 0.12, so the
    // next shot comes on the third tick after, 0.12 s later.
    if (m_fireTimer >= m_fireRate) {
        FireSud();
        m_fireTimer = 0.0f;
    }
    m_fireTimer += eng::Time::DeltaTime();
}

void SudsCannon::FireSud() {
    const float size = eng::Random::Range(m_minSudsSize, m_maxSudsSize);
    SudsPool* pool = SudsPool::Instance();
    Sud* sud = pool ? pool->TakeFlyingSud(GetTransform().Position(), size) : nullptr;
    // SpinUpCannon resets the timer even when no sud was available, so that shot is skipped rather
    // than retried on the next tick.
    if (!sud) return;
    const float power = eng::Random::Range(m_minPower, m_maxPower);
    // Within atan(1/10) of the cannon's forward axis.
    const eng::Vector2 c = eng::Random::InsideUnitCircle();
    // The direction has length 1, so the power alone sets the strength of the push. At the
    // circle's edge, (1, 0, 10) leans about 5.7 degrees off the axis.
    const eng::Vector3 direction = GetTransform().TransformDirection(eng::Vec3::Normalized({c.x, c.y, 10.0f}));
    sud->LaunchSud(direction * power);
}
