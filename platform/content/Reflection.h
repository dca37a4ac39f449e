#pragma once
// Reflection tables: each engine type lists its edited fields once, and the same table reads
// content files, writes them back and copies objects on instantiation (relinking references).
//
//   class Hose : public eng::Component {
//       ENG_OBJECT_TYPE(Hose)
//   public:
//       static void Reflect(eng::TypeBuilder<Hose>& t) {     // public, static
//           t.Field("m_damage", &Hose::m_damage)               // any codec type below
//            .Field("m_nozzle", &Hose::m_nozzle)               // Ref<Transform>: "Body/Nozzle"
//            .Method("Spray", &Hose::Spray);                   // callable from an eng::Event
//       }
//       void Spray();
//   private:
//       float m_damage = 25;
//       eng::Ref<eng::Transform> m_nozzle;
//   };
//   ENG_DEFINE_TYPE(Hose, eng::Component)    // in Hose.cpp, at namespace scope
//
// The registered name is the type as spelled in the macro, and content files use that name:
// ENG_DEFINE_TYPE(PLCore::Bootstrap, eng::Component) at global scope registers
// "PLCore::Bootstrap". A type is copyable by Instantiate and creatable from files when it is
// default-constructible and not abstract.
//
// Plain records embedded by value reflect with a StructBuilder:
//   struct Clip { eng::Ref<AudioClip> clip; float volume = 1;
//                 static void Reflect(eng::StructBuilder<Clip>& s) {
//                     s.Field("audioClip", &Clip::clip).Field("volume", &Clip::volume); } };
// Enumerations read by name (or number): ENG_ENUM(ControllerState, IDLE, SUDDING, WASHING) at
// namespace scope next to the enum (or specialise eng::EnumTraits<E>::Names()).
//
// Field codecs: integers (range-checked), float, double, bool, std::string, enums, Vector2/3/4,
// Color ([r,g,b(,a)] in 0..1 or "#RRGGBB(AA)"), Quaternion (Euler degrees [x,y,z]), Rect
// ([x,y,w,h]), AnimationCurve, Event, reflected records, std::vector of any of these, and
// Ref<T>: to assets by resource path ("Levels/Level01"), to objects and components by object
// path (relative in templates, "/Root/Child" in scenes; "path#Type" or "path#Type[1]" picks a
// component). A codec for another type: specialise eng::Codec<V> with static
//   bool Read(ContentValue, V&, ReadContext&)   (report with ctx.Error, leave V as it was)
//   void Write(const V&, ContentWriter, WriteContext&)   (the writer starts null)
//   void Copy(const V&, V&, const CloneContext&)
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/content/AnimationCurve.h"
#include "platform/content/Asset.h"
#include "platform/content/ContentValue.h"
#include "platform/content/Contexts.h"
#include "platform/content/Event.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/TypeInfo.h"

namespace eng {

template <class V>
struct Codec;

namespace detail {
// A number as messages show it: the shortest text that reads back ("0.1", "1e+30", "nan").
std::string ShortNumber(float value);
// A number as a float; false (and an error) when it lies outside the float range.
bool ReadFloat(ContentValue j, float& out, ReadContext& ctx);
bool ReadInteger(ContentValue j, int64_t min, uint64_t max, int64_t& outSigned, uint64_t& outUnsigned, bool isSigned,
                 ReadContext& ctx);
bool ReadFloats(ContentValue j, float* out, size_t n, ReadContext& ctx);
bool ReadColor(ContentValue j, Color& out, ReadContext& ctx);
void WriteFloats(const float* v, size_t n, ContentWriter out);
// Reports "expected <what>, got <the value>".
void ReportExpected(ContentValue j, const char* what, ReadContext& ctx);
// Loads the asset a field names, reporting through ctx; nullptr when it can't.
Asset* LoadAssetForField(const std::string& path, const TypeInfo& type, ReadContext& ctx);
// The string a reference to `component` is written as ("" when it can't be).
std::string ComponentPath(const Component& component, bool firstOfFieldType, WriteContext& ctx);
void ReadEventCall(ContentValue j, Event::Call& call, ReadContext& ctx);
void WriteEventCall(const Event::Call& call, ContentWriter out, WriteContext& ctx);
bool ReadCurve(ContentValue j, AnimationCurve& out, ReadContext& ctx);
void WriteCurve(const AnimationCurve& curve, ContentWriter out);
// Reports every member of the object `j` whose key is not among `known`.
void ReportUnknownKeys(ContentValue j, const std::vector<std::string>& known, ReadContext& ctx);
}  // namespace detail

// ---- scalars ----

template <class V>
    requires(std::is_integral_v<V> && !std::is_same_v<V, bool>)
struct Codec<V> {
    static bool Read(ContentValue j, V& out, ReadContext& ctx) {
        int64_t s = 0;
        uint64_t u = 0;
        if (!detail::ReadInteger(j, static_cast<int64_t>(std::numeric_limits<V>::min()),
                                 static_cast<uint64_t>(std::numeric_limits<V>::max()), s, u, std::is_signed_v<V>, ctx))
            return false;
        out = std::is_signed_v<V> ? static_cast<V>(s) : static_cast<V>(u);
        return true;
    }
    static void Write(const V& v, ContentWriter out, WriteContext&) {
        if constexpr (std::is_signed_v<V>) out.SetInteger(static_cast<int64_t>(v));
        else out.SetUnsigned(static_cast<uint64_t>(v));
    }
    static void Copy(const V& src, V& dst, const CloneContext&) { dst = src; }
};

template <class V>
    requires std::is_floating_point_v<V>
struct Codec<V> {
    static bool Read(ContentValue j, V& out, ReadContext& ctx) {
        if constexpr (std::is_same_v<V, float>) {
            return detail::ReadFloat(j, out, ctx);
        } else {
            if (!j.IsNumber()) {
                detail::ReportExpected(j, "a number", ctx);
                return false;
            }
            out = static_cast<V>(j.Number());
            return true;
        }
    }
    static void Write(const V& v, ContentWriter out, WriteContext&) {
        if constexpr (std::is_same_v<V, float>) out.SetFloat(v);
        else out.SetNumber(static_cast<double>(v));
    }
    static void Copy(const V& src, V& dst, const CloneContext&) { dst = src; }
};

template <>
struct Codec<bool> {
    static bool Read(ContentValue j, bool& out, ReadContext& ctx) {
        if (!j.IsBool()) {
            detail::ReportExpected(j, "true or false", ctx);
            return false;
        }
        out = j.Bool();
        return true;
    }
    static void Write(const bool& v, ContentWriter out, WriteContext&) { out.SetBool(v); }
    static void Copy(const bool& src, bool& dst, const CloneContext&) { dst = src; }
};

template <>
struct Codec<std::string> {
    static bool Read(ContentValue j, std::string& out, ReadContext& ctx) {
        if (!j.IsString()) {
            detail::ReportExpected(j, "a string", ctx);
            return false;
        }
        out = j.String();
        return true;
    }
    static void Write(const std::string& v, ContentWriter out, WriteContext&) { out.SetString(v); }
    static void Copy(const std::string& src, std::string& dst, const CloneContext&) { dst = src; }
};

// ---- enumerations ----

struct EnumEntry {
    std::string name;
    int64_t value;
};
using EnumNames = std::vector<EnumEntry>;

namespace detail {
EnumNames ParseEnumNames(const char* list, const int64_t* values, size_t count);
bool ReadEnum(ContentValue j, const EnumNames& names, int64_t& out, ReadContext& ctx);
void WriteEnum(const EnumNames& names, int64_t value, ContentWriter out);
}  // namespace detail

// Names of an enumeration's values. The default finds the table ENG_ENUM made.
template <class E>
struct EnumTraits {
    static const EnumNames& Names() { return EngEnumNames(static_cast<E*>(nullptr)); }
};

template <class V>
    requires std::is_enum_v<V>
struct Codec<V> {
    static bool Read(ContentValue j, V& out, ReadContext& ctx) {
        int64_t raw = 0;
        if (!detail::ReadEnum(j, EnumTraits<V>::Names(), raw, ctx)) return false;
        out = static_cast<V>(raw);
        return true;
    }
    static void Write(const V& v, ContentWriter out, WriteContext&) {
        detail::WriteEnum(EnumTraits<V>::Names(), static_cast<int64_t>(v), out);
    }
    static void Copy(const V& src, V& dst, const CloneContext&) { dst = src; }
};

// ---- value types ----

template <int N>
struct VectorCodec {
    using V = glm::vec<N, float, glm::defaultp>;
    static bool Read(ContentValue j, V& out, ReadContext& ctx) {
        float f[N];
        if (!detail::ReadFloats(j, f, N, ctx)) return false;
        for (int i = 0; i < N; ++i) out[i] = f[i];
        return true;
    }
    static void Write(const V& v, ContentWriter out, WriteContext&) {
        float f[N];
        for (int i = 0; i < N; ++i) f[i] = v[i];
        detail::WriteFloats(f, N, out);
    }
    static void Copy(const V& src, V& dst, const CloneContext&) { dst = src; }
};
template <>
struct Codec<Vector2> : VectorCodec<2> {};
template <>
struct Codec<Vector3> : VectorCodec<3> {};
template <>
struct Codec<Vector4> : VectorCodec<4> {};

template <>
struct Codec<Color> {
    static bool Read(ContentValue j, Color& out, ReadContext& ctx) { return detail::ReadColor(j, out, ctx); }
    static void Write(const Color& c, ContentWriter out, WriteContext&) {
        float f[4] = {c.r, c.g, c.b, c.a};
        detail::WriteFloats(f, 4, out);
    }
    static void Copy(const Color& src, Color& dst, const CloneContext&) { dst = src; }
};

// Rotations are authored as Euler angles in degrees.
template <>
struct Codec<Quaternion> {
    static bool Read(ContentValue j, Quaternion& out, ReadContext& ctx);
    static void Write(const Quaternion& q, ContentWriter out, WriteContext&);
    static void Copy(const Quaternion& src, Quaternion& dst, const CloneContext&) { dst = src; }
};

template <>
struct Codec<Rect> {
    static bool Read(ContentValue j, Rect& out, ReadContext& ctx) {
        float f[4];
        if (!detail::ReadFloats(j, f, 4, ctx)) return false;
        out = {f[0], f[1], f[2], f[3]};
        return true;
    }
    static void Write(const Rect& r, ContentWriter out, WriteContext&) {
        float f[4] = {r.x, r.y, r.width, r.height};
        detail::WriteFloats(f, 4, out);
    }
    static void Copy(const Rect& src, Rect& dst, const CloneContext&) { dst = src; }
};

template <>
struct Codec<AnimationCurve> {
    static bool Read(ContentValue j, AnimationCurve& out, ReadContext& ctx) { return detail::ReadCurve(j, out, ctx); }
    static void Write(const AnimationCurve& c, ContentWriter out, WriteContext&) { detail::WriteCurve(c, out); }
    static void Copy(const AnimationCurve& src, AnimationCurve& dst, const CloneContext&) { dst = src; }
};

// ---- lists ----

template <class T>
struct Codec<std::vector<T>> {
    static bool Read(ContentValue j, std::vector<T>& out, ReadContext& ctx) {
        if (!j.IsArray()) {
            detail::ReportExpected(j, "a list", ctx);
            return false;
        }
        // Elements are read in place: deferred references keep pointing at them.
        const size_t size = j.Size();
        out.clear();
        out.resize(size);
        for (size_t i = 0; i < size; ++i) {
            FieldScope scope(ctx, i);
            if constexpr (std::is_same_v<T, bool>) {
                bool b = false;
                if (Codec<bool>::Read(j[i], b, ctx)) out[i] = b;
            } else {
                Codec<T>::Read(j[i], out[i], ctx);
            }
        }
        return true;
    }
    static void Write(const std::vector<T>& v, ContentWriter out, WriteContext& ctx) {
        out.MakeArray();
        for (size_t i = 0; i < v.size(); ++i) {
            if constexpr (std::is_same_v<T, bool>) out.Append().SetBool(static_cast<bool>(v[i]));
            else Codec<T>::Write(v[i], out.Append(), ctx);
        }
    }
    static void Copy(const std::vector<T>& src, std::vector<T>& dst, const CloneContext& ctx) {
        if constexpr (std::is_same_v<T, bool>) {
            dst = src;
        } else {
            dst.resize(src.size());
            for (size_t i = 0; i < src.size(); ++i) Codec<T>::Copy(src[i], dst[i], ctx);
        }
    }
};

// ---- references ----

template <class T>
struct Codec<Ref<T>> {
    static_assert(std::is_base_of_v<Asset, T> || std::is_base_of_v<Component, T> || std::is_same_v<T, GameObject>,
                  "Ref fields refer to assets, game objects or components");

    static bool Read(ContentValue j, Ref<T>& out, ReadContext& ctx) {
        if (j.IsNull()) {
            out = nullptr;
            return true;
        }
        if (!j.IsString()) {
            detail::ReportExpected(j, "a path or null", ctx);
            return false;
        }
        std::string path = j.String();
        if constexpr (std::is_base_of_v<Asset, T>) {
            Asset* asset = detail::LoadAssetForField(path, T::StaticType(), ctx);
            out = static_cast<T*>(asset);
            return asset != nullptr;
        } else {
            Ref<T>* slot = &out;
            *slot = nullptr;
            ctx.Defer([slot, path](ReadContext& c) { *slot = Resolve(path, c); });
            return true;
        }
    }

    static T* Resolve(const std::string& path, ReadContext& ctx) {
        std::string why;
        if constexpr (std::is_same_v<T, GameObject>) {
            GameObject* o = ctx.ResolveObject(path, why);
            if (!o) ctx.Error(why);
            return o;
        } else if constexpr (std::is_same_v<T, Transform>) {
            GameObject* o = ctx.ResolveObject(path, why);
            if (!o) ctx.Error(why);
            return o ? &o->GetTransform() : nullptr;
        } else {
            Component* c = ctx.ResolveComponent(
                path,
                [](const Component& x) {
                    // A cast to Component itself always succeeds (and g++ warns about the check).
                    if constexpr (std::is_same_v<T, Component>) return true;
                    else return dynamic_cast<const T*>(&x) != nullptr;
                },
                &T::StaticType(), why);
            if (!c) ctx.Error(why);
            return dynamic_cast<T*>(c);
        }
    }

    static void Write(const Ref<T>& ref, ContentWriter out, WriteContext& ctx) {
        T* target = ref.Get();
        if (!target) return out.SetNull();
        std::string path;
        if constexpr (std::is_base_of_v<Asset, T>) {
            if (ctx.referencedAssets) ctx.referencedAssets->insert(target);
            path = target->ResourcePath();
            if (path.empty()) ctx.error = "the asset '" + target->Name() + "' has no resource path";
        } else if constexpr (std::is_same_v<T, GameObject>) {
            path = ctx.PathOf(*target);
        } else if constexpr (std::is_same_v<T, Transform>) {
            path = ctx.PathOf(target->GetGameObject());
        } else {
            bool first = target->GetGameObject().template GetComponent<T>() == target;
            path = detail::ComponentPath(*target, first, ctx);
        }
        if (path.empty()) return out.SetNull();
        out.SetString(std::move(path));
    }

    static void Copy(const Ref<T>& src, Ref<T>& dst, const CloneContext& ctx) { dst = ctx.Remap(src.Get()); }
};

template <>
struct Codec<Event> {
    static bool Read(ContentValue j, Event& out, ReadContext& ctx);
    static void Write(const Event& e, ContentWriter out, WriteContext& ctx);
    // Bound calls are copied and relinked; run-time listeners belong to the original.
    static void Copy(const Event& src, Event& dst, const CloneContext& ctx);
};

// ---- records ----

template <class R>
class StructBuilder;

template <class R>
concept ReflectedStruct = requires(StructBuilder<R>& b) {
    R::Reflect(b);
};

namespace detail {
template <class R>
struct MemberBase {
    explicit MemberBase(std::string n) : name(std::move(n)) {}
    virtual ~MemberBase() = default;
    virtual void Read(ContentValue j, R& r, ReadContext& ctx) const = 0;
    virtual void Write(const R& r, ContentWriter out, WriteContext& ctx) const = 0;
    virtual void Copy(const R& src, R& dst, const CloneContext& ctx) const = 0;
    std::string name;
};

template <class R, class V>
struct Member final : MemberBase<R> {
    Member(std::string n, V R::*p) : MemberBase<R>(std::move(n)), ptr(p) {}
    void Read(ContentValue j, R& r, ReadContext& ctx) const override { Codec<V>::Read(j, r.*ptr, ctx); }
    void Write(const R& r, ContentWriter out, WriteContext& ctx) const override { Codec<V>::Write(r.*ptr, out, ctx); }
    void Copy(const R& src, R& dst, const CloneContext& ctx) const override { Codec<V>::Copy(src.*ptr, dst.*ptr, ctx); }
    V R::*ptr;
};

template <class R>
struct StructInfo {
    std::vector<std::unique_ptr<MemberBase<R>>> members;
    static const StructInfo& Get();
};
}  // namespace detail

template <class R>
class StructBuilder {
public:
    explicit StructBuilder(detail::StructInfo<R>& info) : m_info(info) {}
    template <class V>
    StructBuilder& Field(std::string name, V R::*member) {
        m_info.members.push_back(std::make_unique<detail::Member<R, V>>(std::move(name), member));
        return *this;
    }

private:
    detail::StructInfo<R>& m_info;
};

template <class R>
const detail::StructInfo<R>& detail::StructInfo<R>::Get() {
    static const StructInfo info = [] {
        StructInfo i;
        StructBuilder<R> b(i);
        R::Reflect(b);
        return i;
    }();
    return info;
}

template <class R>
    requires ReflectedStruct<R>
struct Codec<R> {
    static bool Read(ContentValue j, R& out, ReadContext& ctx) {
        if (!j.IsObject()) {
            detail::ReportExpected(j, "an object", ctx);
            return false;
        }
        const auto& info = detail::StructInfo<R>::Get();
        std::vector<std::string> known;
        for (const auto& m : info.members) {
            known.push_back(m->name);
            ContentValue member = j.Find(m->name);
            if (!member.Exists()) continue;
            FieldScope scope(ctx, m->name);
            m->Read(member, out, ctx);
        }
        detail::ReportUnknownKeys(j, known, ctx);
        return true;
    }
    static void Write(const R& r, ContentWriter out, WriteContext& ctx) {
        out.MakeObject();
        for (const auto& m : detail::StructInfo<R>::Get().members) m->Write(r, out.Member(m->name), ctx);
    }
    static void Copy(const R& src, R& dst, const CloneContext& ctx) {
        for (const auto& m : detail::StructInfo<R>::Get().members) m->Copy(src, dst, ctx);
    }
};

// ---- fields and methods of engine types ----

template <class C, class V>
class Field final : public FieldBase {
public:
    Field(std::string name, V C::*member) : FieldBase(std::move(name)), m_member(member) {}
    // Reads one value (the field's entry in the file's "fields" object).
    void Read(ContentValue value, Object& target, ReadContext& ctx) const override {
        FieldScope scope(ctx, Name());
        Codec<V>::Read(value, static_cast<C&>(target).*m_member, ctx);
    }
    // Writes the field's value into `out` (the entry, not the whole "fields" object).
    void Write(const Object& source, ContentWriter out, WriteContext& ctx) const override {
        out.SetNull();
        Codec<V>::Write(static_cast<const C&>(source).*m_member, out, ctx);
    }
    void Copy(const Object& source, Object& target, const CloneContext& ctx) const override {
        Codec<V>::Copy(static_cast<const C&>(source).*m_member, static_cast<C&>(target).*m_member, ctx);
    }

private:
    V C::*m_member;
};

namespace detail {
// Converts a bound call's argument to a parameter; false (and a log line) when it can't.
template <class A>
bool ArgAs(const MethodArgument& arg, std::decay_t<A>& out, const std::string& method);
void LogBadArgument(const std::string& method, const char* expected);

template <class A>
bool ArgAs(const MethodArgument& arg, std::decay_t<A>& out, const std::string& method) {
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, bool>) {
        if (auto* b = std::get_if<bool>(&arg)) return out = *b, true;
        LogBadArgument(method, "true or false");
    } else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) {
        if (auto* i = std::get_if<int>(&arg)) return out = static_cast<D>(*i), true;
        LogBadArgument(method, "an integer");
    } else if constexpr (std::is_floating_point_v<D>) {
        if (auto* f = std::get_if<float>(&arg)) return out = static_cast<D>(*f), true;
        if (auto* i = std::get_if<int>(&arg)) return out = static_cast<D>(*i), true;
        LogBadArgument(method, "a number");
    } else if constexpr (std::is_same_v<D, std::string>) {
        if (auto* s = std::get_if<std::string>(&arg)) return out = *s, true;
        LogBadArgument(method, "a string");
    } else {
        static_assert(sizeof(D) == 0, "bound methods take no argument or one int, float, bool or string");
    }
    return false;
}
}  // namespace detail

namespace detail {
template <class... A>
struct FirstArg {
    using type = void;
};
template <class A>
struct FirstArg<A> {
    using type = std::decay_t<A>;
};
}  // namespace detail

template <class C>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& type) : m_type(type) {}

    template <class V, class Owner>
    requires std::is_base_of_v<Owner, C> TypeBuilder& Field(std::string name, V Owner::*member) {
        m_type.AddField(std::make_unique<eng::Field<C, V>>(std::move(name), static_cast<V C::*>(member)));
        return *this;
    }

    template <class R, class Owner, class... A>
    requires std::is_base_of_v<Owner, C> TypeBuilder& Method(std::string name, R (Owner::*fn)(A...)) {
        return AddMethod<A...>(std::move(name), [fn](C& c, auto&&... a) { (c.*fn)(a...); });
    }
    template <class R, class Owner, class... A>
    requires std::is_base_of_v<Owner, C> TypeBuilder& Method(std::string name, R (Owner::*fn)(A...) const) {
        return AddMethod<A...>(std::move(name), [fn](C& c, auto&&... a) { (c.*fn)(a...); });
    }

    TypeInfo& Type() { return m_type; }

private:
    template <class... A, class Call>
    TypeBuilder& AddMethod(std::string name, Call call) {
        static_assert(sizeof...(A) <= 1, "bound methods take at most one argument");
        MethodInfo info;
        info.name = name;
        if constexpr (sizeof...(A) == 0) {
            info.invoke = [call](Object& o, const MethodArgument&) { call(static_cast<C&>(o)); };
        } else {
            info.invoke = [call, name](Object& o, const MethodArgument& arg) {
                using P = typename detail::FirstArg<A...>::type;
                P value{};
                if (detail::ArgAs<P>(arg, value, name)) call(static_cast<C&>(o), value);
            };
        }
        m_type.AddMethod(std::move(info));
        return *this;
    }

    TypeInfo& m_type;
};

namespace detail {
std::string CleanTypeName(const char* spelled);

template <class T, class Base>
TypeInfo* MakeTypeInfo(const char* spelled) {
    static_assert(std::is_base_of_v<Base, T>, "ENG_DEFINE_TYPE: Base must be a base of Type");
    auto* info = new TypeInfo(CleanTypeName(spelled), &Base::StaticType());
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        info->SetFactory([] { return std::unique_ptr<Object>(new T()); });
    if constexpr (requires(TypeBuilder<T> & b) { T::Reflect(b); }) {
        TypeBuilder<T> builder(*info);
        T::Reflect(builder);
    }
    TypeRegistry::Add(*info);
    return info;
}
}  // namespace detail

}  // namespace eng

#define ENG_CONTENT_CONCAT2(a, b) a##b
#define ENG_CONTENT_CONCAT(a, b) ENG_CONTENT_CONCAT2(a, b)

// Defines Type::StaticType() and registers the type by its spelled name at start-up.
#define ENG_DEFINE_TYPE(Type, Base)                                                            \
    const ::eng::TypeInfo& Type::StaticType() {                                                \
        static ::eng::TypeInfo* const info = ::eng::detail::MakeTypeInfo<Type, Base>(#Type);   \
        return *info;                                                                          \
    }                                                                                          \
    [[maybe_unused]] static const bool ENG_CONTENT_CONCAT(eng_type_registered_, __COUNTER__) = \
        (Type::StaticType(), true);

// Names an enumeration's values for content files; list every value, in any order.
#define ENG_ENUM(Type, ...)                                                              \
    [[maybe_unused]] inline const ::eng::EnumNames& EngEnumNames(Type*) {                \
        static const ::eng::EnumNames names = [] {                                       \
            using enum Type;                                                             \
            const Type values[] = {__VA_ARGS__};                                         \
            constexpr size_t count = sizeof(values) / sizeof(values[0]);                 \
            int64_t raw[count];                                                          \
            for (size_t i = 0; i < count; ++i) raw[i] = static_cast<int64_t>(values[i]); \
            return ::eng::detail::ParseEnumNames(#__VA_ARGS__, raw, count);              \
        }();                                                                             \
        return names;                                                                    \
    }
