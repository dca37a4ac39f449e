/*
 * Plays animator states by name and follows them by polling. PlayAnimation records a request as an
 * index into the state list; Update waits until the animator reports that state, makes it active,
 * then watches for its end and runs the callback. Update also samples the clip time, which
 * OnEnable uses to resume and LateUpdate to blend positions. States are matched by cached name
 * hash. An index of -1 means no state, and a hash of -1 means not computed yet.
 */
#include "ui/UIAnimator.h"

#include <algorithm>
#include <limits>

#include "platform/anim/Animator.h"
#include "platform/content/Reflection.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"

ENG_DEFINE_TYPE(PLCore::UIAnimator, PLCore::BaseBehaviour)

namespace PLCore {

namespace {
constexpr int LAYER = 0;
constexpr float FIRST_FRAME_STEP = 0.02f;
}  // namespace

// The cached hash is not tied to the name: code that changes animationName must also put -1 back,
// as ChangeAnimaState does, or the old state keeps being matched.
int UIAnimator::UIAnimState::GetAnimNameHash() {
    if (animationNameHash == -1) animationNameHash = eng::Animator::StringToHash(animationName);
    return animationNameHash;
}

void UIAnimator::UIAnimState::Reflect(eng::StructBuilder<UIAnimState>& s) {
    s.Field("animationName", &UIAnimState::animationName)
        .Field("isPositionRelative", &UIAnimState::isPositionRelative)
        .Field("overrideFirstPosition", &UIAnimState::overrideFirstPosition)
        .Field("animationNameHash", &UIAnimState::animationNameHash);
}

void UIAnimator::Reflect(eng::TypeBuilder<UIAnimator>& t) {
    t.Field("m_animStates", &UIAnimator::m_animStates)
        .Field("m_animator", &UIAnimator::m_animator)
        .Field("m_useFirstFrameHack", &UIAnimator::m_useFirstFrameHack)
        .Field("m_continueAnimationOnEnable", &UIAnimator::m_continueAnimationOnEnable)
        .Field("m_turnOnAnimatorOnEnable", &UIAnimator::m_turnOnAnimatorOnEnable)
        .Method("StopAnimator", &UIAnimator::StopAnimator);
}

// Returns null for -1 and for positions past the end, so callers handle "no state" and "state
// removed" with one test. The sign is tested before the cast, which would turn -1 into a huge
// index.
UIAnimator::UIAnimState* UIAnimator::StateAt(int index) {
    if (index < 0 || static_cast<size_t>(index) >= m_animStates.size()) return nullptr;
    return &m_animStates[static_cast<size_t>(index)];
}

const UIAnimator::UIAnimState* UIAnimator::StateAt(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_animStates.size()) return nullptr;
    return &m_animStates[static_cast<size_t>(index)];
}

// Not const, because asking for the hash may compute and store it.
int UIAnimator::ActiveHash() {
    UIAnimState* active = StateAt(m_activeUIAnimState);
    return active ? active->GetAnimNameHash() : -1;
}

// ------------------------------------------------------------------ lifecycle

void UIAnimator::Awake() {
    // An animator that is already set wins; only an empty reference falls back to the component on
    // the same object.
    if (!m_animator) m_animator = GetComponent<eng::Animator>();
}

void UIAnimator::Start() {
    if (m_useFirstFrameHack)
        if (eng::Animator* animator = m_animator.Get()) animator->Update(FIRST_FRAME_STEP);
}

void UIAnimator::OnEnable() {
    eng::Animator* animator = m_animator.Get();
    if (!animator) return;
    // Assigns the setting either way, so with it off the animator is switched off here, and
    // PlayAnimation ignores requests until something enables it.
    animator->SetEnabled(m_turnOnAnimatorOnEnable);
    // Resume where the object was hidden, rather than restarting the animator's default state.
    if (const UIAnimState* active = StateAt(m_activeUIAnimState); active && m_continueAnimationOnEnable)
        animator->Play(active->animationName, LAYER, m_currentClipTime);
}

void UIAnimator::OnDisable() {
    // The active state, its time and a waiting callback are all kept, so OnEnable can pick up from
    // them. If the last Update saw 0.4, the state resumes at 0.4.
    if (eng::Animator* animator = m_animator.Get()) animator->SetEnabled(false);
}

// ------------------------------------------------------------------ requests

void UIAnimator::PlayAnimation(const std::string& animationName, Action onFinished, float startTime,
                               bool checkIsPlayingFirst) {
    eng::Animator* animator = m_animator.Get();
    if (!animator) {
        eng::Log::Warning("UIAnimator on '" + Name() + "': no animator to play '" + animationName + "'");
        return;
    }
    // The checks from here down to the list search come before any member is written, so a refused
    // request leaves an earlier request and its callback in force.
    if (!animator->Enabled()) return;
    if (checkIsPlayingFirst && animator->GetCurrentAnimatorStateInfo(LAYER).IsName(animationName)) return;
    const eng::GameObject& object = GetGameObject();
    if (!object.ActiveSelf() || !object.ActiveInHierarchy()) return;
    auto it = std::find_if(m_animStates.begin(), m_animStates.end(),
                           [&](const UIAnimState& s) { return s.animationName == animationName; });
    if (it == m_animStates.end()) return;

    // From here on the request replaces the earlier one. Update turns it into the active state
    // once the animator reports it.
    m_incomingUIAnimState = static_cast<int>(it - m_animStates.begin());
    m_animFinishedCallback = std::move(onFinished);
    // Taken before Play, while the object still stands where the caller left it.
    m_startPosition = GetTransform().LocalPosition();
    // The position flags apply at once, not just when the state becomes active. With m_animStarted
    // false, a blending state holds the object at its start position in the meantime.
    m_isOverrideFirstPosition = it->overrideFirstPosition;
    m_isRelativePosition = it->isPositionRelative;
    // The state's hash is cached now, so the frame that sees the state need not compute it.
    it->GetAnimNameHash();
    animator->Play(animationName, LAYER, startTime);
    m_currentClipTime = 0.0f;
    m_animStarted = false;
}

bool UIAnimator::HasAnimationStateWithName(const std::string& stateName) const {
    return std::any_of(m_animStates.begin(), m_animStates.end(),
                       [&](const UIAnimState& s) { return s.animationName == stateName; });
}

void UIAnimator::AddState(const std::string& name) {
    if (HasAnimationStateWithName(name)) return;
    UIAnimState state;
    state.animationName = name;
    m_animStates.push_back(std::move(state));
}

void UIAnimator::ChangeAnimaState(int index, const std::string& animationName) {
    UIAnimState* state = StateAt(index);
    if (!state) {
        eng::Log::Error("UIAnimator on '" + Name() + "': ChangeAnimaState: no state at index " + std::to_string(index) +
                        " (the list holds " + std::to_string(m_animStates.size()) + ")");
        return;
    }
    // Renaming the active state while it plays makes its hash stop matching the animator's, so
    // Update then counts it as finished.
    state->animationName = animationName;
    state->animationNameHash = -1;
}

std::string UIAnimator::GetCurrentAnim() const {
    const UIAnimState* active = StateAt(m_activeUIAnimState);
    return active ? active->animationName : std::string();
}

void UIAnimator::SetAnimator(eng::Animator* animator) { m_animator = animator; }
eng::Animator* UIAnimator::GetAnimator() const { return m_animator.Get(); }

void UIAnimator::SetAnimatorSpeed(float speed) {
    if (eng::Animator* animator = m_animator.Get()) animator->SetSpeed(speed);
}

void UIAnimator::StopAnimator() {
    // Later PlayAnimation calls are ignored until the animator is enabled again.
    if (eng::Animator* animator = m_animator.Get()) animator->SetEnabled(false);
}

// ------------------------------------------------------------------ per frame

void UIAnimator::MakeActive(int index) {
    // Used both for requested states and for those the animator entered by itself. It touches
    // neither the callback nor the start position, which still belong to the last request.
    UIAnimState* state = StateAt(index);
    if (!state) return;
    m_activeUIAnimState = index;
    m_isOverrideFirstPosition = state->overrideFirstPosition;
    m_isRelativePosition = state->isPositionRelative;
    m_activeAnimHasFinished = false;
    m_animStarted = true;
}

void UIAnimator::Update() {
    eng::Animator* animator = m_animator.Get();
    if (!animator) return;
    // One snapshot serves the whole frame, so the time and the state tests agree with each other.
    const eng::AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(LAYER);
    m_currentClipTime = info.normalizedTime;

    // While a request waits, the old state can neither finish nor be replaced by a followed
    // transition; otherwise it could use up the new request's callback.
    if (m_incomingUIAnimState >= 0) {
        UIAnimState* incoming = StateAt(m_incomingUIAnimState);
        if (!incoming) {
            m_incomingUIAnimState = -1;  // the list lost it
        } else if (info.shortNameHash == incoming->GetAnimNameHash()) {
            const int index = m_incomingUIAnimState;
            m_incomingUIAnimState = -1;
            MakeActive(index);
        }
        // Returns even on the frame the state was found, so its end is tested from the next Update
        // on.
        return;
    }

    if (!m_activeAnimHasFinished) {
        // Three ways to finish: an empty clip, a different state, or a full pass. A time of 0.98
        // is still running, 1.02 is finished.
        const bool finished = info.length <= std::numeric_limits<float>::denorm_min() ||
                              info.shortNameHash != ActiveHash() || info.normalizedTime >= 1.0f;
        if (finished) {
            m_activeAnimHasFinished = true;
            if (m_animFinishedCallback) {
                // Cleared first: the callback may request the next state (and its callback).
                Action callback = std::move(m_animFinishedCallback);
                m_animFinishedCallback = nullptr;
                const eng::Ref<UIAnimator> self(this);
                callback();
                // The callback may have destroyed this object or changed its animator. The self
                // test must come first, because the members cannot be read once the object is
                // gone.
                if (!self || m_animator.Get() != animator) return;
            }
        }
    }

    // Follow the animator's own transitions into listed states (without a callback).
    if (info.shortNameHash == ActiveHash()) return;
    // The first listed match wins. A state that is not listed changes nothing, and the finished
    // flag keeps the end from being reported again.
    for (size_t i = 0; i < m_animStates.size(); ++i) {
        if (m_animStates[i].GetAnimNameHash() == info.shortNameHash) {
            MakeActive(static_cast<int>(i));
            return;
        }
    }
}

void UIAnimator::LateUpdate() {
    if (!m_animator) return;
    eng::Transform& t = GetTransform();
    // Relative wins when a state sets both flags. A start x of 100 and an animated x of -20 give
    // 80.
    if (m_isRelativePosition) {
        t.SetLocalPosition(t.LocalPosition() + m_startPosition);
    } else if (m_isOverrideFirstPosition) {
        // Start x 100, animated x 20 and k 0.25 give 75 + 5 = 80. The clamp keeps looping times
        // above 1 from overshooting: at 1.3 the animated position is used unchanged.
        const float k = std::clamp(m_animStarted ? m_currentClipTime : 0.0f, 0.0f, 1.0f);
        t.SetLocalPosition(m_startPosition * (1.0f - k) + t.LocalPosition() * k);
    }
}

}  // namespace PLCore
