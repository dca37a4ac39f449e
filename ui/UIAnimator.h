#pragma once
// Plays named states of an engine animator on a UI object and reports, once, when the played
// state has finished. Screens, popups, toggles and the turntable's end spin all animate
// through it.
//
// A request only names the state; it becomes the active state on the first frame the
// animator reports it, and it counts as finished on the first later frame at which the
// animator's clip is empty, the animator has moved on to another state, or its normalized
// time has reached 1 (so a looping state finishes after its first pass). The callback of the
// last request runs then, exactly once; a newer request drops an older callback unrun.
//
// While a state that asks for it plays, the object's local position is corrected after all
// updates (after the animator has written its pose): relative states add the position the
// object had when the state was requested, and override-first-position states blend from
// that position into the animated one over the pass. Relative states should animate all three
// position channels: an unanimated channel would gain the offset again every frame.
#include <functional>
#include <string>
#include <vector>

#include "core/singletons/SceneSingleton.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace eng {
class Animator;
template <class C>
class TypeBuilder;
template <class R>
class StructBuilder;
}  // namespace eng

namespace PLCore {

class UIAnimator : public BaseBehaviour {
    ENG_OBJECT_TYPE(UIAnimator)
public:
    using Action = std::function<void()>;

    // One state this animator may play, as authored in its list.
    struct UIAnimState {
        std::string animationName;
        bool isPositionRelative = false;
        bool overrideFirstPosition = false;
        int animationNameHash = -1;  // -1: not computed yet

        // The animator's hash of animationName, computed on first use.
        int GetAnimNameHash();
        static void Reflect(eng::StructBuilder<UIAnimState>& s);
    };

    static void Reflect(eng::TypeBuilder<UIAnimator>& t);

    // Requests a listed state. Does nothing (and never calls onFinished) when the animator is
    // missing or disabled, when checkIsPlayingFirst is set and the state already plays, when the
    // object is inactive, or when no listed state has that exact name.
    void PlayAnimation(const std::string& animationName, Action onFinished = {}, float startTime = 0.0f,
                       bool checkIsPlayingFirst = false);
    bool HasAnimationStateWithName(const std::string& stateName) const;
    // Appends a state unless one already has the name.
    void AddState(const std::string& name);
    // Renames the state at `index`; its hash is computed again on next use.
    void ChangeAnimaState(int index, const std::string& animationName);
    // The live list. States are referred to by position: removing or reordering entries while
    // one is requested or active makes the animator lose track of it.
    std::vector<UIAnimState>& GetAnimationList() { return m_animStates; }
    const std::vector<UIAnimState>& GetAnimationList() const { return m_animStates; }
    // The active state's name; empty before any state has become active.
    std::string GetCurrentAnim() const;

    void SetAnimator(eng::Animator* animator);
    eng::Animator* GetAnimator() const;
    void SetAnimatorSpeed(float speed);
    void StopAnimator();

    // Run-time state, for tools and tests.
    bool HasActiveAnimFinished() const { return m_activeAnimHasFinished; }
    bool IsAnimationRequested() const { return m_incomingUIAnimState >= 0; }
    float GetCurrentClipTime() const { return m_currentClipTime; }
    const eng::Vector3& GetStartPosition() const { return m_startPosition; }

    // Edited settings.
    void SetUseFirstFrameHack(bool v) { m_useFirstFrameHack = v; }
    void SetContinueAnimationOnEnable(bool v) { m_continueAnimationOnEnable = v; }
    void SetTurnOnAnimatorOnEnable(bool v) { m_turnOnAnimatorOnEnable = v; }

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void LateUpdate() override;

private:
    UIAnimState* StateAt(int index);
    const UIAnimState* StateAt(int index) const;
    void MakeActive(int index);
    int ActiveHash();

    // Edited.
    std::vector<UIAnimState> m_animStates;
    eng::Ref<eng::Animator> m_animator;
    bool m_useFirstFrameHack = false;
    bool m_continueAnimationOnEnable = true;
    bool m_turnOnAnimatorOnEnable = true;

    // Run time. The active and incoming states are positions in m_animStates (-1: none), so
    // adding states never leaves them dangling.
    eng::Vector3 m_startPosition{0.0f};
    bool m_animStarted = false;
    Action m_animFinishedCallback;
    int m_activeUIAnimState = -1;
    int m_incomingUIAnimState = -1;
    bool m_activeAnimHasFinished = true;
    float m_currentClipTime = 0.0f;
    bool m_isOverrideFirstPosition = false;
    bool m_isRelativePosition = false;
};

}  // namespace PLCore
