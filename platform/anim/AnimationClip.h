#pragma once
// A keyframed animation: curves bound to properties of objects below the animator, and events
// that call methods by name. A data asset, Resources/<path>.json:
//
//   {"asset": "AnimationClip", "fields": {
//     "length": 0.5,                 // seconds; left out: the last key's or event's time
//     "loop": false,
//     "curves": [
//       {"path": "Panel/Title", "type": "Transform", "property": "localPosition.x",
//        "curve": [[0, -300], [0.5, 0, 0, 0]]},                    // [time, value(, in, out)]
//       {"path": "", "type": "Transform", "property": "localScale",  // one curve per channel
//        "curves": [[[0, 1], [0.5, 2]], [[0, 1], [0.5, 2]], [[0, 1]]]},
//       {"path": "Panel", "type": "GameObject", "property": "active", "curve": [[0, 0], [0.25, 1]]},
//       {"path": "Panel", "type": "Image", "property": "color.a", "curve": [[0, 0], [0.5, 1]], "step": true}
//     ],
//     "events": [{"time": 0.5, "method": "LoadNextLevel"}, {"time": 0, "method": "Add", "arg": 2}]
//   }}
//
// "path" is relative to the animator's object ("" is the object itself). "type" is
// "Transform", "GameObject" or a component type name; "property" is one that
// AnimationProperties knows (with an optional channel suffix). A curve is any form the
// AnimationCurve field codec reads; "step": true makes every key hold its value until the next
// one (discrete properties such as "active" always do). A curve whose binding is unknown is
// reported as "file: curves[i]: ..." and left out; the rest of the clip still plays.
#include <string>
#include <vector>

#include "platform/anim/AnimationProperties.h"
#include "platform/content/AnimationCurve.h"
#include "platform/content/Asset.h"
#include "platform/core/TypeInfo.h"

namespace eng {

struct ReadContext;
class ContentValue;
class ContentWriter;
template <class C>
class TypeBuilder;

class AnimationClip : public Asset {
    ENG_OBJECT_TYPE(AnimationClip)
public:
    struct Curve {
        std::string path;
        std::string type;
        std::string property;  // as authored, with its channel suffix
        PropertyBinding binding;
        // One per animated channel: channels[i] drives channel firstChannel + i.
        std::vector<AnimationCurve> channels;
        int firstChannel = 0;
        bool step = false;
    };
    struct AnimEvent {
        float time = 0;
        std::string method;
        MethodArgument arg;
    };

    static void Reflect(TypeBuilder<AnimationClip>& t);

    // Seconds of one pass (never negative).
    float Length() const;
    bool Loop() const { return m_loop; }
    void SetLength(float seconds) { m_length = seconds; }  // negative: from the keys and events
    void SetLoop(bool loop) { m_loop = loop; }

    const std::vector<Curve>& Curves() const { return m_curves; }
    // Events sorted by time (authored order among equal times).
    const std::vector<AnimEvent>& Events() const { return m_events; }

    // Adds a curve for the whole property (one AnimationCurve per channel) or for one channel
    // ("color.a"). False and `why` filled when the binding is unknown or the curve count is wrong.
    bool AddCurve(std::string path, std::string type, std::string property, std::vector<AnimationCurve> curves,
                  std::string& why, bool step = false);
    void AddEvent(float time, std::string method, MethodArgument arg = {});

    // Used by the field readers.
    void ReadCurves(ContentValue value, ReadContext& ctx);
    void ReadEvents(ContentValue value, ReadContext& ctx);
    void WriteCurves(ContentWriter out) const;
    void WriteEvents(ContentWriter out) const;
    void CopyFrom(const AnimationClip& other);

private:
    bool AddBound(Curve curve, std::string& why);

    float m_length = -1;  // negative: derived
    bool m_loop = false;
    float m_lastKeyTime = 0;
    std::vector<Curve> m_curves;
    std::vector<AnimEvent> m_events;
};

}  // namespace eng
