#pragma once
// The states an animator can be in: each plays a clip at a speed and, when its clip does not
// loop, may name the state to go on to when the clip ends. A data asset:
//
//   {"asset": "AnimatorController", "fields": {
//     "defaultState": "Hidden",          // left out: the first state
//     "states": [
//       {"name": "Hidden", "clip": "Animations/Toggle/Hidden"},
//       {"name": "SlideOn", "clip": "Animations/Toggle/SlideOn", "speed": 1.5, "next": "On"},
//       {"name": "On", "clip": "Animations/Toggle/On"},
//       {"name": "Empty"}                 // no clip: length 0
//     ]}}
//
// States are identified by Animator::StringToHash(name). Duplicate names, a "next" or
// "defaultState" that names no state are load errors (the reference is dropped).
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/content/Asset.h"
#include "platform/core/Object.h"

namespace eng {

struct ReadContext;
class ContentValue;
class ContentWriter;
template <class C>
class TypeBuilder;

class AnimatorController : public Asset {
    ENG_OBJECT_TYPE(AnimatorController)
public:
    struct State {
        std::string name;
        Ref<AnimationClip> clip;
        float speed = 1;
        std::string next;  // empty: stay at the end
        int nameHash = 0;
        int nextIndex = -1;  // into States(), -1 for none
    };

    static void Reflect(TypeBuilder<AnimatorController>& t);

    const std::vector<State>& States() const { return m_states; }
    // Index of the state with this name hash, or -1.
    int FindState(int nameHash) const;
    int FindState(std::string_view name) const;
    // The state an animator starts in; -1 when there are no states.
    int DefaultState() const;

    // Building in code. Links ("next", the default) resolve by name as states are added, so
    // they may name states added later.
    State& AddState(std::string name, AnimationClip* clip, float speed = 1, std::string next = {});
    void SetDefaultState(std::string name);

    // Used by the field reader.
    void ReadStates(ContentValue value, ReadContext& ctx);
    void WriteStates(ContentWriter out) const;
    void CopyStatesFrom(const AnimatorController& other);

private:
    // Resolves hashes and links; reports problems through `report` (may be null).
    void Link(ReadContext* report);

    std::vector<State> m_states;
    std::string m_defaultState;
    int m_defaultIndex = -1;
};

}  // namespace eng
