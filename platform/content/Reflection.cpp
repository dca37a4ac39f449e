/*
 * Turns parsed JSON into field values and back, and resolves the paths by which content refers to
 * objects and components. Readers take a view and a ReadContext, report problems through Error and
 * return false when the value can't be used; writers fill a node through a ContentWriter.
 * References work in two steps: reading an event call only queues a fixup, and RunDeferred must
 * run once the tree is built to bind the target. Paths written by PathOf and ComponentPath follow
 * the rules that ResolveObject and ResolveComponent read, so change both sides together.
 */
#include "platform/content/Reflection.h"

#include "platform/content/ContentJson.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "platform/core/Log.h"
#include "platform/core/NumberText.h"
#include "platform/core/World.h"

namespace eng {

// ---- contexts ----

void ReadContext::Error(std::string_view what) {
    // The count goes up with each report, whatever the reader returns, so a loader can tell a read
    // with problems from one without. Empty parts leave no stray ": " in the line.
    ++errors;
    std::string line;
    for (const std::string* part : {&file, &object, &field}) {
        if (part->empty()) continue;
        line += *part;
        line += ": ";
    }
    line += what;
    Log::Error(line);
}

void ReadContext::Defer(std::function<void(ReadContext&)> fixup) {
    // Object and field are copied here because both will have moved on by the time the fixup runs;
    // without them its errors would name the wrong place.
    m_pending.push_back({object, field, std::move(fixup)});
}

void ReadContext::RunDeferred() {
    // The queue is swapped into a local first, so a fixup that defers again appends to the empty
    // member and doesn't disturb this loop. Such late entries wait for the next RunDeferred.
    std::vector<Pending> pending;
    pending.swap(m_pending);
    std::string savedObject = object, savedField = field;
    for (Pending& p : pending) {
        object = p.object;
        field = p.field;
        p.fixup(*this);
    }
    // Put back what the fixups overwrote, so a caller still in the middle of an object reports its
    // own place.
    object = savedObject;
    field = savedField;
}

namespace {
// An empty rest means the start object itself; that is how a root is named by the paths of both
// modes.
GameObject* FindBelow(GameObject& from, std::string_view rest) {
    if (rest.empty()) return &from;
    Transform* t = from.GetTransform().Find(rest);
    return t ? &t->GetGameObject() : nullptr;
}
}  // namespace

GameObject* ReadContext::ResolveObject(std::string_view path, std::string& why) const {
    std::string quoted = "'" + std::string(path) + "'";
    switch (mode) {
        case PathMode::None: why = "a data asset cannot refer to scene objects (" + quoted + ")"; return nullptr;
        case PathMode::Relative: {
            if (!root) {
                why = "no template root to resolve " + quoted;
                return nullptr;
            }
            if (!path.empty() && path[0] == '/') {
                why = quoted + " is absolute; a template names its objects relative to its root";
                return nullptr;
            }
            // Leading "./" parts are dropped one by one: "././Body" becomes "Body", and both "."
            // and "./." end up empty, which names the root.
            std::string_view rest = path;
            while (rest.substr(0, 2) == "./") rest.remove_prefix(2);
            if (rest == ".") rest = {};
            if (GameObject* o = FindBelow(*root, rest)) return o;
            why = "no object at " + quoted + " in the template";
            return nullptr;
        }
        case PathMode::Absolute: {
            // The leading slash is optional, so "/Arena/Door" and "Arena/Door" name the same
            // object; "/" alone is refused because a scene has no single root.
            std::string_view rest = path;
            if (!rest.empty() && rest[0] == '/') rest.remove_prefix(1);
            if (rest.empty()) {
                why = "an empty object path";
                return nullptr;
            }
            // "/Arena/Door/Handle" gives first "Arena" and below "Door/Handle". Without a second
            // slash `below` is empty and the root itself is meant.
            size_t slash = rest.find('/');
            std::string_view first = rest.substr(0, slash);
            std::string_view below = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
            // Roots being loaded win over those already in the world. Roots may share a name, so
            // one that lacks the rest of the path doesn't end the search; the next of that name is
            // tried.
            for (GameObject* r : sceneRoots)
                if (r->Name() == first)
                    if (GameObject* o = FindBelow(*r, below)) return o;
            // Objects already in the world come second, leaving out roots on their way to being
            // destroyed, as a reference to one would soon go dead.
            if (world)
                for (const auto& r : world->Roots())
                    if (r->Name() == first && !r->IsDestroyPending())
                        if (GameObject* o = FindBelow(*r, below)) return o;
            why = "no object at " + quoted + " in the scene";
            return nullptr;
        }
    }
    return nullptr;
}

Component* ReadContext::ResolveComponent(std::string_view reference,
                                         const std::function<bool(const Component&)>& accepts, const TypeInfo* required,
                                         std::string& why) const {
    // Without a '#', find gives npos and the whole reference is the object path.
    size_t hash = reference.find('#');
    std::string_view objectPath = reference.substr(0, hash);
    GameObject* o = ResolveObject(objectPath, why);
    if (!o) return nullptr;
    std::string quoted = "'" + std::string(objectPath) + "'";
    // With no type named, component order decides: the first one that `accepts` is taken.
    // Reordering an object's components can therefore change what such a reference means.
    if (hash == std::string_view::npos) {
        for (const auto& c : o->Components())
            if (accepts(*c)) return c.get();
        why = quoted + " has no " + (required ? required->Name() : std::string("matching")) + " component";
        return nullptr;
    }
    // For "Arm#Counter[1]" this part is "Counter[1]": the type becomes "Counter" and the index 1,
    // the second match. Without brackets the index stays 0, the first match.
    std::string_view typePart = reference.substr(hash + 1);
    size_t index = 0;
    if (size_t bracket = typePart.find('['); bracket != std::string_view::npos) {
        std::string_view number = typePart.substr(bracket + 1);
        if (number.empty() || number.back() != ']') {
            why = "bad component index in '" + std::string(reference) + "'";
            return nullptr;
        }
        number.remove_suffix(1);
        index = 0;
        if (number.empty()) {
            why = "bad component index in '" + std::string(reference) + "'";
            return nullptr;
        }
        for (char ch : number) {
            // The limit is tested before each further digit, so an accepted index is at most 10009
            // (1000, then a 9) and the multiplication below can't overflow, however long the
            // number is.
            if (!std::isdigit(static_cast<unsigned char>(ch)) || index > 1000) {
                why = "bad component index in '" + std::string(reference) + "'";
                return nullptr;
            }
            index = index * 10 + static_cast<size_t>(ch - '0');
        }
        typePart = typePart.substr(0, bracket);
    }
    const TypeInfo* type = TypeRegistry::Find(typePart);
    if (!type) {
        why = "unknown component type '" + std::string(typePart) + "' in '" + std::string(reference) + "'";
        return nullptr;
    }
    // Checked before looking at the object, so a wrong type is reported as such and not as a
    // component that is missing.
    if (required && !type->IsA(*required)) {
        why = "'" + type->Name() + "' is not a " + required->Name();
        return nullptr;
    }
    // Derived types count as matches too. Only the match at `index` is offered to `accepts`; if it
    // is turned down the search ends, because taking a later one would bind something the
    // reference didn't name.
    size_t seen = 0;
    for (const auto& c : o->Components()) {
        if (!c->GetType().IsA(*type)) continue;
        if (seen++ == index) {
            if (accepts(*c)) return c.get();
            break;
        }
    }
    why = quoted + " has no component '" + std::string(reference.substr(hash + 1)) + "'";
    return nullptr;
}

// The length is kept before anything is added, so the destructor can cut the path back to it. No
// dot goes before the first name: "m_clips", then "m_clips[2]", then "m_clips[2].volume".
FieldScope::FieldScope(ReadContext& ctx, std::string_view name) : m_ctx(ctx), m_length(ctx.field.size()) {
    if (!ctx.field.empty()) ctx.field += '.';
    ctx.field += name;
}

FieldScope::FieldScope(ReadContext& ctx, size_t index) : m_ctx(ctx), m_length(ctx.field.size()) {
    ctx.field += "[" + std::to_string(index) + "]";
}

// Cutting back to the old length only works when scopes end in the reverse order of their making,
// as local variables do.
FieldScope::~FieldScope() { m_ctx.field.resize(m_length); }

// An empty result means failure, with the reason in `error`; the template root is therefore
// written ".", not "", although reading takes both.
std::string WriteContext::PathOf(const GameObject& object) const {
    if (mode == PathMode::Absolute) return "/" + object.Path();
    if (mode != PathMode::Relative || !root) {
        error = "'" + object.Name() + "' is a scene object; it can't be written here";
        return "";
    }
    if (&object == root) return ".";
    std::string path;
    // Climbs from the object to the root, putting each name in front: for Hand under Arm under the
    // root the path grows from "Hand" to "Arm/Hand". Running out of parents means the object isn't
    // below this root.
    for (const GameObject* o = &object; o; o = o->Parent()) {
        if (o == root) return path;
        path = path.empty() ? o->Name() : o->Name() + "/" + path;
    }
    error = "'" + object.Path() + "' lies outside the template";
    return "";
}

// ---- codec helpers ----

namespace detail {

// Keeps its own list of nodes to visit, so a very deep document costs heap and not call stack.
// Scalars are counted without being queued: [1, [2]] gives 3, one level for each array and one for
// the 2.
size_t DocumentDepth(const Json& value) {
    size_t deepest = 0;
    std::vector<std::pair<const Json*, size_t>> pending{{&value, 1}};
    while (!pending.empty()) {
        auto [j, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        if (!j->is_structured()) continue;
        for (const Json& child : *j) {
            if (child.is_structured()) pending.emplace_back(&child, depth + 1);
            else deepest = std::max(deepest, depth + 1);
        }
    }
    return deepest;
}

bool ParseDocument(const std::string& text, const std::string& file, Json& out, std::string& why) {
    try {
        out = Json::parse(text);
    } catch (const Json::parse_error& e) {
        size_t line = 1, column = 1;
        for (size_t i = 0; i + 1 < e.byte && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        std::string message = e.what();
        // The library's own prefix repeats the position, so the message is cut to start at "syntax
        // error"; if that text isn't found the message stays whole.
        if (size_t at = message.find("syntax error"); at != std::string::npos) message = message.substr(at);
        why = file + ": invalid JSON at line " + std::to_string(line) + ", column " + std::to_string(column) +
              " (byte " + std::to_string(e.byte) + "): " + message;
        return false;
    } catch (const Json::exception& e) {
        // Every other kind the parser throws (a number beyond the double range is out_of_range).
        std::string message = e.what();
        // Drops the bracketed exception id the library puts in front, leaving only the sentence
        // that follows it.
        if (size_t at = message.find("] "); message.rfind("[json.exception.", 0) == 0 && at != std::string::npos)
            message = message.substr(at + 2);
        why = file + ": invalid JSON: " + message;
        return false;
    }
    // The depth has to be checked before anything walks the document by recursion. `out` is reset
    // to null so a caller that overlooks the result holds nothing deep.
    if (DocumentDepth(out) > kMaxDocumentDepth) {
        out = Json();
        why = file + ": arrays and objects nest deeper than " + std::to_string(kMaxDocumentDepth) +
              " levels; the file is refused";
        return false;
    }
    return true;
}

std::string ShortNumber(float value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buf[40];
    // The end of the text comes from the returned pointer; the buffer isn't read as a terminated
    // string.
    auto result = FormatShortest(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

bool ReadFloat(ContentValue value, float& out, ReadContext& ctx) {
    const Json& j = JsonOf(value);
    if (!j.is_number()) {
        ctx.Error("expected a number, got " + Describe(j));
        return false;
    }
    // Compared as a double, because converting a double beyond the float range is undefined. 1e39
    // is refused here, while 0.1 is in range and just rounds to the nearest float.
    const double d = j.get<double>();
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
        ctx.Error(Describe(j) + " is out of range for a float");
        return false;
    }
    out = static_cast<float>(d);
    return true;
}

std::string Describe(const Json& value) {
    // Text that is not UTF-8 is shown with replacement characters rather than refused.
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    // A text of more than 40 bytes becomes its first 37 and three dots, so quoting a large array
    // can't flood a message.
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return text;
}

bool ReadInteger(ContentValue value, int64_t min, uint64_t max, int64_t& outSigned, uint64_t& outUnsigned,
                 bool isSigned, ReadContext& ctx) {
    const Json& j = JsonOf(value);
    auto outOfRange = [&] {
        ctx.Error(Describe(j) + " is out of range (" + std::to_string(min) + ".." + std::to_string(max) + ")");
        return false;
    };
    // Must come before the signed test, since is_number_integer is true for unsigned values as
    // well; read as signed, one above the int64_t range would turn negative.
    if (j.is_number_unsigned()) {
        uint64_t u = j.get<uint64_t>();
        if (u > max) return outOfRange();
        outUnsigned = u;
        outSigned = static_cast<int64_t>(u);
        return true;
    }
    if (j.is_number_integer()) {
        int64_t s = j.get<int64_t>();
        // The cast is made only for values of zero or more; -1 cast to unsigned would be huge and
        // fail the upper bound instead of being judged against `min`.
        if (s < min || (s >= 0 && static_cast<uint64_t>(s) > max)) return outOfRange();
        outSigned = s;
        outUnsigned = static_cast<uint64_t>(s);
        return true;
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        // 3.0 is an integer written by a tool that knows only numbers; 2.5 is not.
        if (std::isfinite(d) && d == std::trunc(d)) {
            if (d < static_cast<double>(min) || d > static_cast<double>(max) || (!isSigned && d < 0))
                return outOfRange();
            outSigned = static_cast<int64_t>(d);
            // A negative double has no defined conversion to unsigned, so the unsigned result is 0
            // then; for -3.0 only `outSigned` holds the value.
            outUnsigned = d < 0 ? 0 : static_cast<uint64_t>(d);
            return true;
        }
    }
    ctx.Error("expected an integer, got " + Describe(j));
    return false;
}

bool ReadFloats(ContentValue value, float* out, size_t n, ReadContext& ctx) {
    const Json& j = JsonOf(value);
    // Length and kinds are checked for the whole list before the first write. Range is checked
    // number by number below, so after a false the leading elements of `out` may already be
    // changed.
    bool ok = j.is_array() && j.size() == n;
    if (ok)
        for (const auto& e : j) ok = ok && e.is_number();
    if (!ok) {
        ctx.Error("expected a list of " + std::to_string(n) + " numbers, got " + Describe(j));
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (std::fabs(j[i].get<double>()) > static_cast<double>(std::numeric_limits<float>::max())) {
            ctx.Error(Describe(j[i]) + " is out of range for a float");
            return false;
        }
        out[i] = j[i].get<float>();
    }
    return true;
}

// Goes through text to lose the float's noise: 0.1f widened directly would be written
// 0.10000000149011612, while its shortest text "0.1" read as a double is written 0.1 and still
// reads back to the same float.
Json FloatJson(float v) {
    if (!std::isfinite(v)) return v;  // becomes null, as JSON has no such numbers
    char buf[32];
    auto result = FormatShortest(buf, buf + sizeof buf, v);
    *result.ptr = '\0';
    return std::strtod(buf, nullptr);
}

void WriteFloats(const float* v, size_t n, ContentWriter writer) {
    Json& out = JsonOf(writer);
    out = Json::array();
    for (size_t i = 0; i < n; ++i) out.push_back(FloatJson(v[i]));
}

void ReportExpected(ContentValue j, const char* what, ReadContext& ctx) {
    ctx.Error("expected " + std::string(what) + ", got " + Describe(JsonOf(j)));
}

bool ReadColor(ContentValue value, Color& out, ReadContext& ctx) {
    const Json& j = JsonOf(value);
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        // Length and digits are checked first because std::stoi throws on text without a hex
        // digit.
        bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#';
        for (size_t i = 1; ok && i < s.size(); ++i) ok = std::isxdigit(static_cast<unsigned char>(s[i])) != 0;
        if (!ok) {
            ctx.Error("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got " + Describe(j));
            return false;
        }
        // Each pair of digits is one channel from 0 to 255 scaled to 0..1: "#FF8000" gives 1,
        // 128/255 (about 0.502) and 0, with alpha 1 because no fourth pair is there.
        auto channel = [&](size_t at) { return static_cast<float>(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.0f; };
        out = Color(channel(1), channel(3), channel(5), s.size() == 9 ? channel(7) : 1.0f);
        return true;
    }
    bool ok = j.is_array() && (j.size() == 3 || j.size() == 4);
    if (ok)
        for (const auto& e : j) ok = ok && e.is_number();
    if (!ok) {
        ctx.Error("expected a colour [r, g, b] or [r, g, b, a] or \"#RRGGBB\", got " + Describe(j));
        return false;
    }
    // List entries are taken as they stand, neither divided by 255 nor held to 0..1; a missing
    // fourth entry means alpha 1.
    out = Color(j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() == 4 ? j[3].get<float>() : 1.0f);
    return true;
}

// Pairs names with values by position: "Clamp, Loop" with values {0, 1} gives Clamp = 0 and Loop =
// 1. White space is dropped, and names beyond `count` are ignored so `values` isn't read past its
// end.
EnumNames ParseEnumNames(const char* list, const int64_t* values, size_t count) {
    EnumNames names;
    std::string current;
    auto flush = [&] {
        if (names.size() < count) names.push_back({current, values[names.size()]});
        current.clear();
    };
    for (const char* p = list; *p; ++p) {
        if (*p == ',') flush();
        else if (!std::isspace(static_cast<unsigned char>(*p))) current += *p;
    }
    // The last name has no comma after it, so it is added here.
    flush();
    return names;
}

bool ReadEnum(ContentValue value, const EnumNames& names, int64_t& out, ReadContext& ctx) {
    const Json& j = JsonOf(value);
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        for (const auto& e : names)
            if (e.name == s) {
                out = e.value;
                return true;
            }
        std::string valid;
        for (const auto& e : names) valid += (valid.empty() ? "" : ", ") + e.name;
        ctx.Error("unknown value " + Describe(j) + " (valid: " + valid + ")");
        return false;
    }
    // An integer is taken even when no name has that value. A caller that needs a listed value
    // must check it, as ReadWrap does.
    if (j.is_number_integer()) {
        out = j.get<int64_t>();
        return true;
    }
    ctx.Error("expected a name or an integer, got " + Describe(j));
    return false;
}

void WriteEnum(const EnumNames& names, int64_t value, ContentWriter out) {
    // When two names share a value the first listed is written. A value without a name is written
    // as its integer, which ReadEnum takes back.
    for (const auto& e : names)
        if (e.value == value) return out.SetString(e.name);
    out.SetInteger(value);
}

void ReportUnknownKeys(ContentValue j, const std::vector<std::string>& known, ReadContext& ctx) {
    ReportUnknownKeys(JsonOf(j), known, ctx);
}

void ReportUnknownKeys(const Json& j, const std::vector<std::string>& known, ReadContext& ctx) {
    // Expects an object; null has no entries and reports nothing, but key() throws on the elements
    // of an array.
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool found = false;
        for (const auto& k : known) found = found || k == it.key();
        if (!found) ctx.Error("unknown field '" + it.key() + "'");
    }
}

std::string ComponentPath(const Component& component, bool firstOfFieldType, WriteContext& ctx) {
    std::string path = ctx.PathOf(component.GetGameObject());
    // When the component is the first that fits the field, the object's path is enough, since
    // ResolveComponent takes the first accepted one. An empty path is passed on as the failure it
    // stands for.
    if (path.empty() || firstOfFieldType) return path;
    const TypeInfo& type = component.GetType();
    // Counts the earlier components of this type or one derived from it, just as ResolveComponent
    // counts them. The second Counter on Arm becomes "Arm#Counter[1]"; the first is "Arm#Counter",
    // without an index.
    size_t index = 0;
    for (const auto& c : component.GetGameObject().Components()) {
        if (c.get() == &component) break;
        if (c->GetType().IsA(type)) ++index;
    }
    path += "#" + type.Name();
    if (index > 0) path += "[" + std::to_string(index) + "]";
    return path;
}

std::string CleanTypeName(const char* spelled) {
    // White space goes first, so a leading "::" is found at position 0 even after a space: "
    // ::eng::Foo" becomes "eng::Foo".
    std::string name;
    for (const char* p = spelled; *p; ++p)
        if (!std::isspace(static_cast<unsigned char>(*p))) name += *p;
    if (name.rfind("::", 0) == 0) name.erase(0, 2);
    return name;
}

void LogBadArgument(const std::string& method, const char* expected) {
    Log::Error("bound call of " + method + ": the argument is not " + std::string(expected));
}

// ---- curves ----

namespace {
bool ReadWrap(const Json& j, WrapMode& out, ReadContext& ctx) {
    static const EnumNames names = {{"Clamp", 0}, {"Loop", 1}, {"PingPong", 2}};
    int64_t v = 0;
    if (!ReadEnum(ViewOf(j), names, v, ctx)) return false;
    // ReadEnum lets unlisted integers through, so the range is checked before the cast; otherwise
    // 7 would become a WrapMode that no case handles.
    if (v < 0 || v > 2) {
        ctx.Error("unknown wrap mode " + Describe(j) + " (valid: Clamp, Loop, PingPong)");
        return false;
    }
    out = static_cast<WrapMode>(v);
    return true;
}
const char* WrapName(WrapMode m) {
    switch (m) {
        case WrapMode::Clamp: return "Clamp";
        case WrapMode::Loop: return "Loop";
        case WrapMode::PingPong: return "PingPong";
    }
    return "Clamp";
}
}  // namespace

bool ReadCurve(ContentValue value, AnimationCurve& out, ReadContext& ctx) {
    const Json& j = JsonOf(value);
    // Takes two forms: a bare list of keys, with Clamp on both sides, or an object with "keys" and
    // optional wrap modes.
    const Json* keys = &j;
    WrapMode pre = WrapMode::Clamp, post = WrapMode::Clamp;
    if (j.is_object()) {
        auto it = j.find("keys");
        if (it == j.end()) {
            ctx.Error("expected a curve {\"keys\": [[t, v, in, out], ...]}, got " + Describe(j));
            return false;
        }
        keys = &*it;
        // A wrong wrap mode is reported but doesn't refuse the curve: ReadWrap leaves `pre` alone,
        // so it stays Clamp and the keys are still read.
        if (auto w = j.find("preWrapMode"); w != j.end()) {
            FieldScope scope(ctx, "preWrapMode");
            ReadWrap(*w, pre, ctx);
        }
        if (auto w = j.find("postWrapMode"); w != j.end()) {
            FieldScope scope(ctx, "postWrapMode");
            ReadWrap(*w, post, ctx);
        }
    }
    if (!keys->is_array()) {
        ctx.Error("expected a curve [[t, v, in, out], ...], got " + Describe(j));
        return false;
    }
    // Keys are gathered aside and `out` is assigned only at the end, so a bad key leaves the old
    // curve untouched.
    std::vector<Keyframe> frames;
    for (size_t i = 0; i < keys->size(); ++i) {
        const Json& k = (*keys)[i];
        bool ok = k.is_array() && (k.size() == 2 || k.size() == 4);
        if (ok)
            for (const auto& e : k) ok = ok && e.is_number();
        if (!ok) {
            FieldScope scope(ctx, i);
            ctx.Error("expected a key [time, value] or [time, value, inTangent, outTangent], got " + Describe(k));
            return false;
        }
        Keyframe f;
        f.time = k[0].get<float>();
        f.value = k[1].get<float>();
        // A key of two numbers keeps the zero tangents of a new Keyframe, so the curve is flat
        // there.
        if (k.size() == 4) {
            f.inTangent = k[2].get<float>();
            f.outTangent = k[3].get<float>();
        }
        frames.push_back(f);
    }
    out = AnimationCurve(std::move(frames));
    out.preWrapMode = pre;
    out.postWrapMode = post;
    return true;
}

namespace {
Json CurveJson(const AnimationCurve& curve) {
    Json keys = Json::array();
    for (const Keyframe& k : curve.Keys())
        keys.push_back({FloatJson(k.time), FloatJson(k.value), FloatJson(k.inTangent), FloatJson(k.outTangent)});
    // The short form is enough here, as ReadCurve gives a bare list Clamp on both sides.
    if (curve.preWrapMode == WrapMode::Clamp && curve.postWrapMode == WrapMode::Clamp) return keys;
    // The library makes this an object because each entry is a pair that starts with a string; the
    // lists of four numbers above become arrays.
    return {
        {"keys", keys}, {"preWrapMode", WrapName(curve.preWrapMode)}, {"postWrapMode", WrapName(curve.postWrapMode)}};
}
}  // namespace

void WriteCurve(const AnimationCurve& curve, ContentWriter out) { JsonOf(out) = CurveJson(curve); }

// ---- events ----

void ReadEventCall(ContentValue value, Event::Call& call, ReadContext& ctx) {
    const Json& j = JsonOf(value);
    if (!j.is_object()) {
        ctx.Error("expected a call {\"target\", \"method\", \"arg\"}, got " + Describe(j));
        return;
    }
    auto target = j.find("target");
    auto method = j.find("method");
    if (target == j.end() || !target->is_string() || method == j.end() || !method->is_string()) {
        ctx.Error("a call needs a \"target\" path and a \"method\" name, got " + Describe(j));
        return;
    }
    call.method = method->get<std::string>();
    // A missing or null "arg" leaves the argument as the call came in. The integer test precedes
    // the general one, which is true for integers too: 3 is kept as an int, 3.0 as a float.
    if (auto arg = j.find("arg"); arg != j.end() && !arg->is_null()) {
        if (arg->is_boolean()) call.arg = arg->get<bool>();
        else if (arg->is_number_integer()) call.arg = arg->get<int>();
        else if (arg->is_number()) call.arg = arg->get<float>();
        else if (arg->is_string()) call.arg = arg->get<std::string>();
        else ctx.Error("arg: expected an integer, number, string or bool, got " + Describe(*arg));
    }
    std::string reference = target->get<std::string>();
    // The fixup keeps a plain pointer to the call, so the call must stay at its address until
    // RunDeferred. Codec<Event>::Read sizes its list once for this reason; growing the list before
    // the fixups run would leave the pointer dangling.
    Event::Call* slot = &call;
    ctx.Defer([slot, reference](ReadContext& c) {
        std::string why;
        const std::string name = slot->method;
        // Accepts only a component whose type has the method, so a bare object path finds the
        // right one among several components without naming its type.
        Component* found = c.ResolveComponent(
            reference, [&](const Component& x) { return x.GetType().FindMethod(name) != nullptr; }, nullptr, why);
        if (!found) {
            // Say whether the object or the method is what's missing.
            std::string ignored;
            if (c.ResolveObject(reference.substr(0, reference.find('#')), ignored))
                why = "no method '" + name + "' on a component of '" + reference + "'";
            c.Error(why);
            return;
        }
        slot->target = found;
    });
}

void WriteEventCall(const Event::Call& call, ContentWriter writer, WriteContext& ctx) {
    Json& out = JsonOf(writer);
    out = Json::object();
    Component* target = call.target.Get();
    std::string path;
    if (target) {
        path = ctx.PathOf(target->GetGameObject());
        if (!path.empty()) {
            // Name the type when another component of the object also has the method.
            bool first = true;
            for (const auto& c : target->GetGameObject().Components()) {
                // Stops at the target, because a component after it can't be picked before it when
                // the path is read; only an earlier one with the same method makes the type name
                // necessary.
                if (c.get() == target) break;
                if (c->GetType().FindMethod(call.method)) first = false;
            }
            if (!first) path = ComponentPath(*target, false, ctx);
        }
    }
    // No path means there is no target or PathOf couldn't name it. Null is written, since an empty
    // string would name the root when read in a template.
    out["target"] = path.empty() ? Json(nullptr) : Json(path);
    out["method"] = call.method;
    // A call without an argument holds std::monostate and gets no "arg" key at all.
    std::visit(
        [&](const auto& v) {
            using A = std::decay_t<decltype(v)>;
            if constexpr (!std::is_same_v<A, std::monostate>) out["arg"] = v;
        },
        call.arg);
}

}  // namespace detail

bool Codec<Quaternion>::Read(ContentValue value, Quaternion& out, ReadContext& ctx) {
    const Json& j = JsonOf(value);
    float f[3];
    bool ok = j.is_array() && j.size() == 3;
    if (ok)
        for (const auto& e : j) ok = ok && e.is_number();
    if (!ok) {
        ctx.Error("expected Euler angles [x, y, z] in degrees, got " + detail::Describe(j));
        return false;
    }
    for (size_t i = 0; i < 3; ++i) f[i] = j[i].get<float>();
    out = Quat::Euler(f[0], f[1], f[2]);
    return true;
}

void Codec<Quaternion>::Write(const Quaternion& q, ContentWriter out, WriteContext&) {
    Vector3 e = Quat::EulerAngles(q);
    float f[3];
    for (int i = 0; i < 3; ++i) {
        // Round away the float noise of the conversion so files stay readable and stable.
        float v = std::round(e[i] * 1e4f) / 1e4f;
        // Done after rounding, which can itself reach 360: 359.99997 rounds to 360 and is written
        // 0, so one direction doesn't get two spellings.
        if (v >= 360.0f) v -= 360.0f;
        // Negative zero compares equal to zero and is replaced, so a tiny negative angle such as
        // -0.00001 isn't written "-0.0".
        f[i] = v == 0.0f ? 0.0f : v;
    }
    detail::WriteFloats(f, 3, out);
}

bool Codec<Event>::Read(ContentValue value, Event& out, ReadContext& ctx) {
    const Json& j = JsonOf(value);
    if (j.is_null()) {
        out.calls.clear();
        return true;
    }
    if (!j.is_array()) {
        ctx.Error("expected a list of calls, got " + detail::Describe(j));
        return false;
    }
    // Clearing before resizing gives every entry a fresh Call, with nothing left from an earlier
    // read. The size is final before the loop because the fixups point at the elements. A
    // malformed call is reported but keeps its place in the list, and the read still succeeds.
    out.calls.clear();
    out.calls.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        FieldScope scope(ctx, i);
        detail::ReadEventCall(ViewOf(j[i]), out.calls[i], ctx);
    }
    return true;
}

void Codec<Event>::Write(const Event& e, ContentWriter out, WriteContext& ctx) {
    out.MakeArray();
    for (const auto& call : e.calls) detail::WriteEventCall(call, out.Append(), ctx);
}

void Codec<Event>::Copy(const Event& src, Event& dst, const CloneContext& ctx) {
    // Only authored calls are copied; `dst` keeps its own run-time listeners. The map must already
    // hold the whole copied tree, because a target not found in it is taken for an outside object
    // and stays bound to the original.
    dst.calls = src.calls;
    for (auto& call : dst.calls) call.target = ctx.Remap(call.target.Get());
}

}  // namespace eng
