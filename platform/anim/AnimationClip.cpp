/*
 * Holds a clip's curves and events and converts them to and from content. Curves that are read or
 * added in code meet in AddBound, which resolves the binding and checks the channel count before
 * storing, and events meet in AddEvent, which keeps them sorted. Both raise m_lastKeyTime, from
 * which Length is derived when no explicit length is set. Writing runs the other way and takes out
 * the infinite tangents that stepping put in.
 */
#include "platform/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/content/Reflection.h"

namespace eng {
namespace {

// A field whose value the clip reads and writes itself (its lists are more than plain records:
// bindings resolve against the property table as they are read).
class ClipListField final : public FieldBase {
public:
    using ReadFn = void (AnimationClip::*)(ContentValue, ReadContext&);
    using WriteFn = void (AnimationClip::*)(ContentWriter) const;
    ClipListField(std::string name, ReadFn read, WriteFn write)
        : FieldBase(std::move(name)), m_read(read), m_write(write) {}
    void Read(ContentValue value, Object& target, ReadContext& ctx) const override {
        // Puts the field's name on the error path while the list is read.
        FieldScope scope(ctx, Name());
        (static_cast<AnimationClip&>(target).*m_read)(value, ctx);
    }
    void Write(const Object& source, ContentWriter out, WriteContext&) const override {
        (static_cast<const AnimationClip&>(source).*m_write)(out);
    }
    void Copy(const Object& source, Object& target, const CloneContext&) const override {
        // Both lists go together; copying them twice is harmless.
        static_cast<AnimationClip&>(target).CopyFrom(static_cast<const AnimationClip&>(source));
    }

private:
    ReadFn m_read;
    WriteFn m_write;
};

// Infinite tangents mark a key that holds its value until the next one. The new curve is built
// from the keys alone, so the wrap modes have to be carried over separately.
AnimationCurve Stepped(const AnimationCurve& curve) {
    std::vector<Keyframe> keys = curve.Keys();
    for (Keyframe& k : keys) k.inTangent = k.outTangent = std::numeric_limits<float>::infinity();
    AnimationCurve out(std::move(keys));
    out.preWrapMode = curve.preWrapMode;
    out.postWrapMode = curve.postWrapMode;
    return out;
}

// Prepares a curve for writing: infinite tangents become 0, so the content holds finite numbers.
// Tangents that Stepped overwrote do not come back: a tangent of 2 on a stepped key is written as
// 0.
AnimationCurve Unstepped(const AnimationCurve& curve) {
    std::vector<Keyframe> keys = curve.Keys();
    for (Keyframe& k : keys) {
        if (std::isinf(k.inTangent)) k.inTangent = 0;
        if (std::isinf(k.outTangent)) k.outTangent = 0;
    }
    AnimationCurve out(std::move(keys));
    out.preWrapMode = curve.preWrapMode;
    out.postWrapMode = curve.postWrapMode;
    return out;
}

// Integers are tested before general numbers, so 2 becomes an int and 2.5 a float. A list or an
// object returns false and leaves out untouched.
bool ReadArgument(ContentValue j, MethodArgument& out) {
    if (j.IsNull()) out = std::monostate{};
    else if (j.IsBool()) out = j.Bool();
    else if (j.IsInteger()) out = static_cast<int>(j.Integer());
    else if (j.IsNumber()) out = j.Float();
    else if (j.IsString()) out = j.String();
    else return false;
    return true;
}

void WriteArgument(const MethodArgument& arg, ContentWriter out) {
    if (auto* b = std::get_if<bool>(&arg)) return out.SetBool(*b);
    if (auto* i = std::get_if<int>(&arg)) return out.SetInteger(*i);
    if (auto* f = std::get_if<float>(&arg)) return out.SetFloat(*f);
    if (auto* s = std::get_if<std::string>(&arg)) return out.SetString(*s);
    out.SetNull();
}

}  // namespace

void AnimationClip::Reflect(TypeBuilder<AnimationClip>& t) {
    t.Field("length", &AnimationClip::m_length).Field("loop", &AnimationClip::m_loop);
    t.Type().AddField(
        std::make_unique<ClipListField>("curves", &AnimationClip::ReadCurves, &AnimationClip::WriteCurves));
    t.Type().AddField(
        std::make_unique<ClipListField>("events", &AnimationClip::ReadEvents, &AnimationClip::WriteEvents));
}

// If the last key is at 0.5 and the last event at 0.8, a negative m_length gives 0.8. An explicit
// 0 is kept as 0.
float AnimationClip::Length() const { return m_length >= 0 ? m_length : m_lastKeyTime; }

// Every check comes before the first change to the clip, so a false return leaves its curves and
// derived length as they were.
bool AnimationClip::AddBound(Curve curve, std::string& why) {
    if (!AnimationProperties::Resolve(curve.type, curve.property, curve.binding, why)) return false;
    // A single channel such as "localPosition.y" needs one curve, and the whole "localPosition"
    // needs three.
    const int wanted = curve.binding.channel >= 0 ? 1 : curve.binding.property->channels;
    if (static_cast<int>(curve.channels.size()) != wanted) {
        why = "'" + curve.property + "' needs " + std::to_string(wanted) + " curve" + (wanted == 1 ? "" : "s") +
              ", got " + std::to_string(curve.channels.size());
        return false;
    }
    // A whole-property binding has channel -1, which becomes 0 here; "localPosition.y" gives 1, so
    // channels[0] drives channel 1.
    curve.firstChannel = std::max(curve.binding.channel, 0);
    // Must come before the loop, which does the stepping according to this flag.
    if (curve.binding.property->discrete) curve.step = true;
    for (AnimationCurve& c : curve.channels) {
        if (curve.step) c = Stepped(c);
        // Takes the last key as the latest one; a curve without keys adds nothing to the length.
        if (!c.Keys().empty()) m_lastKeyTime = std::max(m_lastKeyTime, c.Keys().back().time);
    }
    m_curves.push_back(std::move(curve));
    return true;
}

bool AnimationClip::AddCurve(std::string path, std::string type, std::string property,
                             std::vector<AnimationCurve> curves, std::string& why, bool step) {
    Curve c;
    c.path = std::move(path);
    c.type = std::move(type);
    c.property = std::move(property);
    c.channels = std::move(curves);
    c.step = step;
    return AddBound(std::move(c), why);
}

void AnimationClip::AddEvent(float time, std::string method, MethodArgument arg) {
    // A negative time is moved to 0, so an event cannot precede the start of the clip.
    AnimEvent e{std::max(time, 0.0f), std::move(method), std::move(arg)};
    m_lastKeyTime = std::max(m_lastKeyTime, e.time);
    // The upper bound lies behind all equal times: with events at 0, 0.5 and 1, a new one at 0.5
    // goes in just before 1. This keeps the list sorted and equal times in the order they were
    // added.
    auto at = std::upper_bound(m_events.begin(), m_events.end(), e.time,
                               [](float t, const AnimEvent& x) { return t < x.time; });
    m_events.insert(at, std::move(e));
}

void AnimationClip::ReadCurves(ContentValue value, ReadContext& ctx) {
    if (!value.IsArray()) {
        ctx.Error("expected a list of curves, got " + value.Describe());
        return;
    }
    // Cleared only after the type check, so a value that is not a list leaves the earlier curves
    // in place. From here on a bad entry costs only itself.
    m_curves.clear();
    const size_t size = value.Size();
    for (size_t i = 0; i < size; ++i) {
        FieldScope scope(ctx, i);
        const ContentValue j = value[i];
        if (!j.IsObject()) {
            ctx.Error("expected a curve {\"path\", \"type\", \"property\", \"curve\"}, got " + j.Describe());
            continue;
        }
        detail::ReportUnknownKeys(j, {"path", "type", "property", "curve", "curves", "step"}, ctx);
        Curve c;
        const ContentValue path = j.Find("path");
        const ContentValue type = j.Find("type");
        const ContentValue property = j.Find("property");
        if ((path.Exists() && !path.IsString()) || !type.IsString() || !property.IsString()) {
            ctx.Error("a curve needs a \"type\" and a \"property\" name (and a \"path\" string if any), got " +
                      j.Describe());
            continue;
        }
        c.path = path.Exists() ? path.String() : std::string();
        c.type = type.String();
        c.property = property.String();
        if (ContentValue step = j.Find("step"); step.Exists()) {
            // A wrong "step" is reported, but the curve is still read, with step left false.
            if (step.IsBool()) c.step = step.Bool();
            else ctx.Error("step: expected true or false, got " + step.Describe());
        }
        const ContentValue one = j.Find("curve");
        const ContentValue many = j.Find("curves");
        bool ok = true;
        // Exactly one of the two spellings is accepted; giving both, or neither, drops the entry.
        if (one.Exists() && !many.Exists()) {
            FieldScope curveScope(ctx, "curve");
            c.channels.emplace_back();
            ok = detail::ReadCurve(one, c.channels.back(), ctx);
        } else if (many.Exists() && !one.Exists() && many.IsArray()) {
            FieldScope curveScope(ctx, "curves");
            const size_t channels = many.Size();
            // Stops at the first channel that cannot be read; the whole curve is then dropped
            // rather than bound with channels missing.
            for (size_t k = 0; k < channels && ok; ++k) {
                FieldScope channelScope(ctx, k);
                c.channels.emplace_back();
                ok = detail::ReadCurve(many[k], c.channels.back(), ctx);
            }
        } else {
            ctx.Error("a curve needs either \"curve\" (one channel) or a list \"curves\" (one per channel)");
            continue;
        }
        if (!ok) continue;
        std::string why;
        // Built before the call below, because c, and its path with it, is moved away there.
        const std::string where = c.path.empty() ? std::string("the animator's object") : "'" + c.path + "'";
        if (!AddBound(std::move(c), why)) ctx.Error(why + " (curve on " + where + "; left out)");
    }
}

void AnimationClip::ReadEvents(ContentValue value, ReadContext& ctx) {
    if (!value.IsArray()) {
        ctx.Error("expected a list of events, got " + value.Describe());
        return;
    }
    m_events.clear();
    const size_t size = value.Size();
    for (size_t i = 0; i < size; ++i) {
        FieldScope scope(ctx, i);
        const ContentValue j = value[i];
        const ContentValue time = j.Find("time");
        const ContentValue method = j.Find("method");
        if (!j.IsObject() || !time.IsNumber() || !method.IsString() || method.String().empty()) {
            ctx.Error("expected an event {\"time\", \"method\"(, \"arg\")}, got " + j.Describe());
            continue;
        }
        detail::ReportUnknownKeys(j, {"time", "method", "arg"}, ctx);
        float t = time.Float();
        // Written as a negated comparison so that NaN fails too; the second test rejects infinity.
        if (!(t >= 0) || !std::isfinite(t)) {
            ctx.Error("time: expected a time of 0 or more, got " + time.Describe());
            continue;
        }
        MethodArgument arg;
        // A missing "arg" leaves the argument empty, just as an explicit null does.
        if (ContentValue a = j.Find("arg"); a.Exists() && !ReadArgument(a, arg)) {
            ctx.Error("arg: expected an integer, number, string or bool, got " + a.Describe());
            continue;
        }
        // Entries may be listed in any time order, since AddEvent sorts each one into place.
        AddEvent(t, method.String(), std::move(arg));
    }
}

void AnimationClip::WriteCurves(ContentWriter out) const {
    out.MakeArray();
    for (const Curve& c : m_curves) {
        ContentWriter entry = out.Append();
        entry.MakeObject();
        entry.Member("path").SetString(c.path);
        entry.Member("type").SetString(c.type);
        entry.Member("property").SetString(c.property);
        // Stepping that follows from a discrete property is not written, because AddBound sets it
        // again on reading: a curve on "active" gets no "step" member.
        const bool stepByProperty = c.binding.property && c.binding.property->discrete;
        if (c.step && !stepByProperty) entry.Member("step").SetBool(true);
        // One channel goes out as "curve", as for "localPosition.x" or "active"; "localScale" goes
        // out as a "curves" list of three.
        if (c.channels.size() == 1 &&
            (c.binding.channel >= 0 || !c.binding.property || c.binding.property->channels == 1)) {
            detail::WriteCurve(Unstepped(c.channels[0]), entry.Member("curve"));
        } else {
            ContentWriter list = entry.Member("curves");
            list.MakeArray();
            for (const AnimationCurve& k : c.channels) detail::WriteCurve(Unstepped(k), list.Append());
        }
    }
}

void AnimationClip::WriteEvents(ContentWriter out) const {
    out.MakeArray();
    for (const AnimEvent& e : m_events) {
        ContentWriter entry = out.Append();
        entry.MakeObject();
        entry.Member("time").SetFloat(e.time);
        entry.Member("method").SetString(e.method);
        // An empty argument is left out and reads back as empty.
        if (!std::holds_alternative<std::monostate>(e.arg)) WriteArgument(e.arg, entry.Member("arg"));
    }
}

// Length and loop are not copied here, as Reflect registers them as fields of their own. The
// copied bindings point at the same property table entries as the source's.
void AnimationClip::CopyFrom(const AnimationClip& other) {
    if (&other == this) return;
    m_curves = other.m_curves;
    m_events = other.m_events;
    m_lastKeyTime = other.m_lastKeyTime;
}

ENG_DEFINE_TYPE(AnimationClip, Asset)

}  // namespace eng
