/*
 * Turns the object about its own up axis each frame, at a speed picked once in Start; Update waits
 * for the flag Start sets. The end-of-level spin goes through the animator and leaves that turning
 * on.
 */
#include "gameplay/cleaning/Rotator.h"

#include <utility>

#include "gameplay/root/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "ui/UIAnimator.h"

ENG_DEFINE_TYPE(Rotator, eng::Component)

void Rotator::Reflect(eng::TypeBuilder<Rotator>& t) {
    t.Field("m_uiAnimator", &Rotator::m_uiAnimator).Field("m_particleObject", &Rotator::m_particleObject);
}

void Rotator::Start() {
    GameManager* root = GameManager::Instance();
    const LocalGameSettings* settings = root ? root->GetLocalGameSettings() : nullptr;
    // Without settings the speed stays 0, so the table stands still even though m_canRotate
    // becomes true.
    if (settings) m_rotationSpeed = root->DesignArena ? settings->DesignTableRotateSpeed : settings->TurnTableSpeed;
    m_canRotate = true;
}

void Rotator::Update() {
    if (!m_canRotate) return;
    // The speed is per second: 90 over a 0.02 s frame turns by 1.8.
    GetTransform().Rotate(eng::Vec3::up, m_rotationSpeed * eng::Time::DeltaTime(), eng::Space::Self);
}

void Rotator::PlayEndSequenceAnim(std::function<void()> callback) {
    if (PLCore::UIAnimator* animator = m_uiAnimator.Get())
        animator->PlayAnimation(ANIM_CLEAN_SPIN, std::move(callback), 0.0f, false);
    if (eng::GameObject* particles = m_particleObject.Get()) particles->SetActive(true);
}
