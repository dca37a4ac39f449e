#pragma once
// Plays the states of an AnimatorController on its object: the current state's clip is
// evaluated each frame (by the AnimationSystem, or by hand through Update) and written to the
// properties its curves bind, and the clip's events call methods by name on the components of
// the animator's own object.
//
// Time. A state's time starts at 0 (or where Play put it) and grows by delta × state speed ×
// animator speed. normalizedTime = time / clip length: it keeps growing past 1, for a looping
// clip (2.5 = halfway through the third pass) and for a clip that does not loop (the pose stays
// at the last frame; a finished state reports 1 or more from then on). A state without a clip,
// or with a zero-length one, reports length 0 and normalizedTime 1. A non-looping state with a
// "next" state moves on when its time reaches the end; the time left over in that frame carries
// into the next state, and a frame may pass through several states.
//
// Events fire once per pass through their time, in time order, after the pose of the frame is
// written: for a window (previous time, new time], including the start time on the first update
// after the state was entered (so an event at 0 fires), and the end of a clip once its time
// reaches the end, however large the frame. Reverse playback (negative speed) fires none. An
// event calls its method on every component of the animator's object whose type registers a
// method of that name (TypeBuilder::Method); when none does, a warning names clip and method.
//
// Enabling. The default state starts (from time 0, pose applied at once) when the animator is
// enabled, unless a state was played since it was last disabled: a component that replays a
// state from its own OnEnable keeps its state whatever the order of the two components. Play
// switches at once and writes the new state's pose in the same call when the animator is
// active and enabled.
//
// Layers: one, layer 0 (-1 means layer 0 as well). Hashes: StringToHash is FNV-1a (32 bit) of
// the name's bytes, read as a signed int; fullPathHash is the hash of "Base Layer." + name.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimatorController.h"
#include "platform/core/Component.h"

namespace eng {

template <class C>
class TypeBuilder;
struct AnimatedProperty;
class AnimationCurve;

enum class AnimatorUpdateMode {
    Normal,        // scaled frame time: stops at a time scale of 0
    UnscaledTime,  // real frame time: popups animate while the game is paused
};

struct AnimatorStateInfo {
    int shortNameHash = 0;
    int fullPathHash = 0;
    float normalizedTime = 0;
    float length = 0;  // seconds of the state's clip
    float speed = 1;   // the state's own speed
    bool loop = false;
    bool IsName(std::string_view name) const;
};

class Animator : public Component {
    ENG_OBJECT_TYPE(Animator)
public:
    static void Reflect(TypeBuilder<Animator>& t);
    static int StringToHash(std::string_view name);

    Animator();
    ~Animator() override;

    AnimatorController* Controller() const { return m_controller.Get(); }
    // Takes the new states; an animator that is running starts the new default state.
    void SetController(AnimatorController* controller);
    AnimatorUpdateMode UpdateMode() const { return m_updateMode; }
    void SetUpdateMode(AnimatorUpdateMode mode) { m_updateMode = mode; }
    float Speed() const { return m_speed; }
    void SetSpeed(float speed) { m_speed = speed; }

    // Switches to the state at once, from normalizedTime (0: its start). A non-finite
    // normalizedTime (NaN, ±infinity) keeps the current time when the state is the current one
    // and starts from 0 otherwise. An unknown state or layer logs a warning and changes nothing.
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = 0);
    void Play(int stateNameHash, int layer = -1, float normalizedTime = 0);

    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    bool HasState(int layer, int stateNameHash) const;
    // Name of the current state ("" when none).
    const std::string& CurrentStateName() const;
    int LayerCount() const { return 1; }

    // Advances by deltaTime seconds (before the state and animator speeds) and writes the pose.
    // The AnimationSystem calls this each frame; tests and the UI's first-frame step call it
    // directly.
    using Component::Update;
    void Update(float deltaTime);
    // Binds the curves again (after objects or components below were added, renamed or
    // removed) and starts over in the default state.
    void Rebind();

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AnimationSystem;

    struct BoundProperty {
        Ref<Component> target;
        const AnimatedProperty* property = nullptr;
        const AnimationCurve* curves[4] = {nullptr, nullptr, nullptr, nullptr};
        unsigned mask = 0;
        bool hasWritten = false;
        float written[4] = {0, 0, 0, 0};
        float readBack[4] = {0, 0, 0, 0};
    };
    struct BoundState {
        uint32_t first = 0, count = 0;
        int fullPathHash = 0;
    };

    const AnimatorController::State* CurrentState() const;
    // Binds when the controller or its state list changed since the last binding.
    void EnsureBound();
    void Bind();
    void EnterState(int index, double time, bool inclusive);
    void StartDefaultState();
    bool PlayIndex(int index, int layer, float normalizedTime, const char* what);
    // These return false when the animator was destroyed by what they called.
    bool EvaluatePose();
    bool FireEvents(double to);
    bool Dispatch(const AnimationClip& clip, const AnimationClip::AnimEvent& e);

    // Edited.
    Ref<AnimatorController> m_controller;
    AnimatorUpdateMode m_updateMode = AnimatorUpdateMode::Normal;
    float m_speed = 1;

    // Run time.
    Ref<AnimatorController> m_boundController;
    bool m_everBound = false;
    bool m_bindDirty = true;
    uint32_t m_bindGeneration = 0;
    std::vector<BoundProperty> m_bound;
    std::vector<BoundState> m_boundStates;
    int m_state = -1;
    double m_time = 0;
    double m_eventFrom = 0;
    bool m_eventInclusive = true;
    uint32_t m_stateSerial = 0;  // changes on every state entry
    bool m_resetOnEnable = true;
    int m_registryIndex = -1;
};

}  // namespace eng
