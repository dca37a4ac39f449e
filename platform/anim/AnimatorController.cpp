/*
 * Holds an animator's states as an ordered list and moves it to and from content data. States
 * refer to their successor by name; Link derives the hashes and list indices that the animator
 * works with, so it has to follow changes to names or order. AddState links at once, reading
 * defers it, and copying takes the derived values over as they stand. StatesField connects the
 * list to the reflected type for reading, writing and cloning.
 */
#include "platform/anim/AnimatorController.h"

#include "platform/anim/Animator.h"
#include "platform/content/Reflection.h"

namespace eng {
namespace {

// Its casts need objects that really are AnimatorControllers, which holds because only
// AnimatorController::Reflect adds this field.
class StatesField final : public FieldBase {
public:
    StatesField() : FieldBase("states") {}
    void Read(ContentValue value, Object& target, ReadContext& ctx) const override {
        FieldScope scope(ctx, Name());
        static_cast<AnimatorController&>(target).ReadStates(value, ctx);
    }
    void Write(const Object& source, ContentWriter out, WriteContext& ctx) const override {
        static_cast<const AnimatorController&>(source).WriteStates(out);
        // The resource store's sweep learns which clips a kept controller holds.
        if (ctx.referencedAssets)
            for (const auto& s : static_cast<const AnimatorController&>(source).States())
                if (AnimationClip* clip = s.clip.Get()) ctx.referencedAssets->insert(clip);
    }
    void Copy(const Object& source, Object& target, const CloneContext&) const override {
        static_cast<AnimatorController&>(target).CopyStatesFrom(static_cast<const AnimatorController&>(source));
    }
};

}  // namespace

void AnimatorController::Reflect(TypeBuilder<AnimatorController>& t) {
    t.Field("defaultState", &AnimatorController::m_defaultState);
    t.Type().AddField(std::make_unique<StatesField>());
}

// The first match wins, both for repeated names and for different names with the same hash. The
// result is an index into the list, or -1.
int AnimatorController::FindState(int nameHash) const {
    for (size_t i = 0; i < m_states.size(); ++i)
        if (m_states[i].nameHash == nameHash) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindState(std::string_view name) const {
    for (size_t i = 0; i < m_states.size(); ++i)
        if (m_states[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::DefaultState() const {
    if (m_states.empty()) return -1;
    if (m_defaultState.empty()) return 0;
    // An unknown name gives -1 rather than the first state, and the animator then starts nothing.
    // After reading, Link has already cleared such a name, so the first state is used.
    return FindState(m_defaultState);
}

AnimatorController::State& AnimatorController::AddState(std::string name, AnimationClip* clip, float speed,
                                                        std::string next) {
    State s;
    s.name = std::move(name);
    s.clip = clip;
    s.speed = speed;
    s.next = std::move(next);
    m_states.push_back(std::move(s));
    // The whole list is linked again because an earlier state may name the new one: after adding A
    // with next "B", A has nextIndex -1, and adding B as the second state turns it into 1.
    Link(nullptr);
    // The reference points into the vector, so a later AddState can invalidate it.
    return m_states.back();
}

void AnimatorController::SetDefaultState(std::string name) { m_defaultState = std::move(name); }

// With a report, names that lead nowhere are logged as errors and cleared. Without one they are
// kept silently, since the state they name may still be added.
void AnimatorController::Link(ReadContext* report) {
    for (size_t i = 0; i < m_states.size(); ++i) {
        State& s = m_states[i];
        s.nameHash = Animator::StringToHash(s.name);
        if (report)
            for (size_t k = 0; k < i; ++k)
                if (m_states[k].name == s.name) {
                    FieldScope scope(*report, i);
                    report->Error("a second state named '" + s.name + "' (the first one is used)");
                }
    }
    for (size_t i = 0; i < m_states.size(); ++i) {
        State& s = m_states[i];
        s.nextIndex = s.next.empty() ? -1 : FindState(s.next);
        if (report && !s.next.empty() && s.nextIndex < 0) {
            FieldScope scope(*report, i);
            report->Error("next: no state named '" + s.next + "'");
            s.next.clear();
        }
    }
    if (report && !m_defaultState.empty() && FindState(m_defaultState) < 0) {
        report->Error("defaultState: no state named '" + m_defaultState + "' (the first state is the default)");
        m_defaultState.clear();
    }
}

void AnimatorController::ReadStates(ContentValue value, ReadContext& ctx) {
    if (!value.IsArray()) {
        ctx.Error("expected a list of states, got " + value.Describe());
        return;
    }
    // Cleared only once the value is known to be a list, so a value of the wrong kind leaves the
    // existing states in place. An invalid entry is reported and skipped while the others are
    // still read.
    m_states.clear();
    const size_t size = value.Size();
    for (size_t i = 0; i < size; ++i) {
        FieldScope scope(ctx, i);
        const ContentValue j = value[i];
        const ContentValue name = j.Find("name");
        if (!j.IsObject() || !name.IsString() || name.String().empty()) {
            ctx.Error("expected a state {\"name\"(, \"clip\", \"speed\", \"next\")}, got " + j.Describe());
            continue;
        }
        detail::ReportUnknownKeys(j, {"name", "clip", "speed", "next"}, ctx);
        State s;
        s.name = name.String();
        if (ContentValue clip = j.Find("clip"); clip.Exists()) {
            FieldScope fs(ctx, "clip");
            Codec<Ref<AnimationClip>>::Read(clip, s.clip, ctx);
        }
        if (ContentValue speed = j.Find("speed"); speed.Exists()) {
            FieldScope fs(ctx, "speed");
            Codec<float>::Read(speed, s.speed, ctx);
        }
        if (ContentValue next = j.Find("next"); next.Exists()) {
            FieldScope fs(ctx, "next");
            Codec<std::string>::Read(next, s.next, ctx);
        }
        m_states.push_back(std::move(s));
    }
    // Links wait for the whole file: "defaultState" may come after the list.
    ctx.Defer([this](ReadContext& c) { Link(&c); });
}

// Writes only what reading can't restore by itself: a state with speed 1, no next and no clip path
// becomes just {"name": "Idle"}. Hashes and indices are left out because Link computes them again.
void AnimatorController::WriteStates(ContentWriter out) const {
    out.MakeArray();
    for (const State& s : m_states) {
        ContentWriter entry = out.Append();
        entry.MakeObject();
        entry.Member("name").SetString(s.name);
        if (AnimationClip* clip = s.clip.Get(); clip && !clip->ResourcePath().empty())
            entry.Member("clip").SetString(clip->ResourcePath());
        if (s.speed != 1) entry.Member("speed").SetFloat(s.speed);
        if (!s.next.empty()) entry.Member("next").SetString(s.next);
    }
}

void AnimatorController::CopyStatesFrom(const AnimatorController& other) {
    if (&other == this) return;
    // The copied nextIndex values stay correct without another Link because the order of the
    // states is the same.
    m_states = other.m_states;
}

ENG_DEFINE_TYPE(AnimatorController, Asset)

}  // namespace eng
