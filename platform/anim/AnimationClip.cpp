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
    using ReadFn = void (AnimationClip::*)(const Json&, ReadContext&);
    using WriteFn = Json (AnimationClip::*)() const;
    ClipListField(std::string name, ReadFn read, WriteFn write)
        : FieldBase(std::move(name)), m_read(read), m_write(write) {}
    void Read(const Json& value, Object& target, ReadContext& ctx) const override {
        FieldScope scope(ctx, Name());
        (static_cast<AnimationClip&>(target).*m_read)(value, ctx);
    }
    void Write(const Object& source, Json& out, WriteContext&) const override {
        out = (static_cast<const AnimationClip&>(source).*m_write)();
    }
    void Copy(const Object& source, Object& target, const CloneContext&) const override {
        // Both lists go together; copying them twice is harmless.
        static_cast<AnimationClip&>(target).CopyFrom(static_cast<const AnimationClip&>(source));
    }

private:
    ReadFn m_read;
    WriteFn m_write;
};

AnimationCurve Stepped(const AnimationCurve& curve) {
    std::vector<Keyframe> keys = curve.Keys();
    for (Keyframe& k : keys) k.inTangent = k.outTangent = std::numeric_limits<float>::infinity();
    AnimationCurve out(std::move(keys));
    out.preWrapMode = curve.preWrapMode;
    out.postWrapMode = curve.postWrapMode;
    return out;
}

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

bool ReadArgument(const Json& j, MethodArgument& out) {
    if (j.is_null()) out = std::monostate{};
    else if (j.is_boolean()) out = j.get<bool>();
    else if (j.is_number_integer()) out = j.get<int>();
    else if (j.is_number()) out = j.get<float>();
    else if (j.is_string()) out = j.get<std::string>();
    else return false;
    return true;
}

Json WriteArgument(const MethodArgument& arg) {
    if (auto* b = std::get_if<bool>(&arg)) return *b;
    if (auto* i = std::get_if<int>(&arg)) return *i;
    if (auto* f = std::get_if<float>(&arg)) return detail::FloatJson(*f);
    if (auto* s = std::get_if<std::string>(&arg)) return *s;
    return nullptr;
}

}  // namespace

void AnimationClip::Reflect(TypeBuilder<AnimationClip>& t) {
    t.Field("length", &AnimationClip::m_length).Field("loop", &AnimationClip::m_loop);
    t.Type().AddField(
        std::make_unique<ClipListField>("curves", &AnimationClip::ReadCurves, &AnimationClip::WriteCurves));
    t.Type().AddField(
        std::make_unique<ClipListField>("events", &AnimationClip::ReadEvents, &AnimationClip::WriteEvents));
}

float AnimationClip::Length() const { return m_length >= 0 ? m_length : m_lastKeyTime; }

bool AnimationClip::AddBound(Curve curve, std::string& why) {
    if (!AnimationProperties::Resolve(curve.type, curve.property, curve.binding, why)) return false;
    const int wanted = curve.binding.channel >= 0 ? 1 : curve.binding.property->channels;
    if (static_cast<int>(curve.channels.size()) != wanted) {
        why = "'" + curve.property + "' needs " + std::to_string(wanted) + " curve" + (wanted == 1 ? "" : "s") +
              ", got " + std::to_string(curve.channels.size());
        return false;
    }
    curve.firstChannel = std::max(curve.binding.channel, 0);
    if (curve.binding.property->discrete) curve.step = true;
    for (AnimationCurve& c : curve.channels) {
        if (curve.step) c = Stepped(c);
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
    AnimEvent e{std::max(time, 0.0f), std::move(method), std::move(arg)};
    m_lastKeyTime = std::max(m_lastKeyTime, e.time);
    auto at = std::upper_bound(m_events.begin(), m_events.end(), e.time,
                               [](float t, const AnimEvent& x) { return t < x.time; });
    m_events.insert(at, std::move(e));
}

void AnimationClip::ReadCurves(const Json& value, ReadContext& ctx) {
    if (!value.is_array()) {
        ctx.Error("expected a list of curves, got " + detail::Describe(value));
        return;
    }
    m_curves.clear();
    for (size_t i = 0; i < value.size(); ++i) {
        FieldScope scope(ctx, i);
        const Json& j = value[i];
        if (!j.is_object()) {
            ctx.Error("expected a curve {\"path\", \"type\", \"property\", \"curve\"}, got " + detail::Describe(j));
            continue;
        }
        detail::ReportUnknownKeys(j, {"path", "type", "property", "curve", "curves", "step"}, ctx);
        Curve c;
        auto path = j.find("path");
        auto type = j.find("type");
        auto property = j.find("property");
        if ((path != j.end() && !path->is_string()) || type == j.end() || !type->is_string() || property == j.end() ||
            !property->is_string()) {
            ctx.Error("a curve needs a \"type\" and a \"property\" name (and a \"path\" string if any), got " +
                      detail::Describe(j));
            continue;
        }
        c.path = path == j.end() ? std::string() : path->get<std::string>();
        c.type = type->get<std::string>();
        c.property = property->get<std::string>();
        if (auto step = j.find("step"); step != j.end()) {
            if (step->is_boolean()) c.step = step->get<bool>();
            else ctx.Error("step: expected true or false, got " + detail::Describe(*step));
        }
        auto one = j.find("curve");
        auto many = j.find("curves");
        bool ok = true;
        if (one != j.end() && many == j.end()) {
            FieldScope curveScope(ctx, "curve");
            c.channels.emplace_back();
            ok = detail::ReadCurve(*one, c.channels.back(), ctx);
        } else if (many != j.end() && one == j.end() && many->is_array()) {
            FieldScope curveScope(ctx, "curves");
            for (size_t k = 0; k < many->size() && ok; ++k) {
                FieldScope channelScope(ctx, k);
                c.channels.emplace_back();
                ok = detail::ReadCurve((*many)[k], c.channels.back(), ctx);
            }
        } else {
            ctx.Error("a curve needs either \"curve\" (one channel) or a list \"curves\" (one per channel)");
            continue;
        }
        if (!ok) continue;
        std::string why;
        const std::string where = c.path.empty() ? std::string("the animator's object") : "'" + c.path + "'";
        if (!AddBound(std::move(c), why)) ctx.Error(why + " (curve on " + where + "; left out)");
    }
}

void AnimationClip::ReadEvents(const Json& value, ReadContext& ctx) {
    if (!value.is_array()) {
        ctx.Error("expected a list of events, got " + detail::Describe(value));
        return;
    }
    m_events.clear();
    for (size_t i = 0; i < value.size(); ++i) {
        FieldScope scope(ctx, i);
        const Json& j = value[i];
        auto time = j.is_object() ? j.find("time") : j.end();
        auto method = j.is_object() ? j.find("method") : j.end();
        if (!j.is_object() || time == j.end() || !time->is_number() || method == j.end() || !method->is_string() ||
            method->get<std::string>().empty()) {
            ctx.Error("expected an event {\"time\", \"method\"(, \"arg\")}, got " + detail::Describe(j));
            continue;
        }
        detail::ReportUnknownKeys(j, {"time", "method", "arg"}, ctx);
        float t = time->get<float>();
        if (!(t >= 0) || !std::isfinite(t)) {
            ctx.Error("time: expected a time of 0 or more, got " + detail::Describe(*time));
            continue;
        }
        MethodArgument arg;
        if (auto a = j.find("arg"); a != j.end() && !ReadArgument(*a, arg)) {
            ctx.Error("arg: expected an integer, number, string or bool, got " + detail::Describe(*a));
            continue;
        }
        AddEvent(t, method->get<std::string>(), std::move(arg));
    }
}

Json AnimationClip::WriteCurves() const {
    Json out = Json::array();
    for (const Curve& c : m_curves) {
        Json entry = {{"path", c.path}, {"type", c.type}, {"property", c.property}};
        const bool stepByProperty = c.binding.property && c.binding.property->discrete;
        if (c.step && !stepByProperty) entry["step"] = true;
        if (c.channels.size() == 1 &&
            (c.binding.channel >= 0 || !c.binding.property || c.binding.property->channels == 1)) {
            entry["curve"] = detail::WriteCurve(Unstepped(c.channels[0]));
        } else {
            Json list = Json::array();
            for (const AnimationCurve& k : c.channels) list.push_back(detail::WriteCurve(Unstepped(k)));
            entry["curves"] = std::move(list);
        }
        out.push_back(std::move(entry));
    }
    return out;
}

Json AnimationClip::WriteEvents() const {
    Json out = Json::array();
    for (const AnimEvent& e : m_events) {
        Json entry = {{"time", detail::FloatJson(e.time)}, {"method", e.method}};
        if (!std::holds_alternative<std::monostate>(e.arg)) entry["arg"] = WriteArgument(e.arg);
        out.push_back(std::move(entry));
    }
    return out;
}

void AnimationClip::CopyFrom(const AnimationClip& other) {
    if (&other == this) return;
    m_curves = other.m_curves;
    m_events = other.m_events;
    m_lastKeyTime = other.m_lastKeyTime;
}

ENG_DEFINE_TYPE(AnimationClip, Asset)

}  // namespace eng
