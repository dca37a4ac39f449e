#pragma once
// Runtime type records: one per engine object type, registered by name so content files can
// create components and data assets and read their edited fields. The field codecs live in
// platform/content/Reflection.h; here is only what the object model itself needs.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace eng {

class Object;
class Component;
class ContentValue;
class ContentWriter;
struct ReadContext;
struct WriteContext;
struct CloneContext;

class FieldBase {
public:
    explicit FieldBase(std::string name) : m_name(std::move(name)) {}
    virtual ~FieldBase() = default;
    const std::string& Name() const { return m_name; }
    // The value is the field's entry in a content file; the views are defined by the content
    // module (platform/content/ContentValue.h).
    virtual void Read(ContentValue value, Object& target, ReadContext& ctx) const = 0;
    virtual void Write(const Object& source, ContentWriter out, WriteContext& ctx) const = 0;
    virtual void Copy(const Object& source, Object& target, const CloneContext& ctx) const = 0;

private:
    std::string m_name;
};

// Argument of a bound method call authored in content (a press, an animation event).
using MethodArgument = std::variant<std::monostate, int, float, std::string, bool>;

struct MethodInfo {
    std::string name;
    std::function<void(Object&, const MethodArgument&)> invoke;
};

class TypeInfo {
public:
    TypeInfo(std::string name, const TypeInfo* base) : m_name(std::move(name)), m_base(base) {}

    const std::string& Name() const { return m_name; }
    const TypeInfo* Base() const { return m_base; }
    bool IsA(const TypeInfo& other) const;
    bool IsComponent() const;
    bool CanCreate() const { return static_cast<bool>(m_create); }
    std::unique_ptr<Object> Create() const;

    // Fields of this type and its bases, bases first.
    void CollectFields(std::vector<const FieldBase*>& out) const;
    const FieldBase* FindField(std::string_view name) const;
    const MethodInfo* FindMethod(std::string_view name) const;

    void SetFactory(std::function<std::unique_ptr<Object>()> create) { m_create = std::move(create); }
    void AddField(std::unique_ptr<FieldBase> field) { m_fields.push_back(std::move(field)); }
    void AddMethod(MethodInfo method) { m_methods.push_back(std::move(method)); }
    const std::vector<std::unique_ptr<FieldBase>>& OwnFields() const { return m_fields; }

private:
    std::string m_name;
    const TypeInfo* m_base;
    std::function<std::unique_ptr<Object>()> m_create;
    std::vector<std::unique_ptr<FieldBase>> m_fields;
    std::vector<MethodInfo> m_methods;
};

class TypeRegistry {
public:
    static void Add(const TypeInfo& type);
    static const TypeInfo* Find(std::string_view name);
    static const std::vector<const TypeInfo*>& All();
};

}  // namespace eng

// In a class body: declares the type record accessors (define them with ENG_DEFINE_TYPE from
// platform/content/Reflection.h, or by hand in the engine core).
#define ENG_OBJECT_TYPE(Type)                   \
public:                                         \
    static const ::eng::TypeInfo& StaticType(); \
    const ::eng::TypeInfo& GetType() const override { return StaticType(); }
