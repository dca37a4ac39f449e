/*
 * Answers questions about a type by walking its chain of base records, and keeps a registry that
 * maps names to records. Records are compared by address, so each type needs a single one.
 */
#include "platform/core/TypeInfo.h"

#include <map>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace eng {

bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->m_base)
        if (t == &other) return true;
    return false;
}

bool TypeInfo::IsComponent() const { return IsA(Component::StaticType()); }

// Returns null for a type without a factory.
std::unique_ptr<Object> TypeInfo::Create() const { return m_create ? m_create() : nullptr; }

void TypeInfo::CollectFields(std::vector<const FieldBase*>& out) const {
    if (m_base) m_base->CollectFields(out);
    for (const auto& f : m_fields) out.push_back(f.get());
}

const FieldBase* TypeInfo::FindField(std::string_view name) const {
    // Searches from this type towards its bases, so a field here hides a base field of the same
    // name.
    for (const TypeInfo* t = this; t; t = t->m_base)
        for (const auto& f : t->m_fields)
            if (f->Name() == name) return f.get();
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view name) const {
    for (const TypeInfo* t = this; t; t = t->m_base)
        for (const auto& m : t->m_methods)
            if (m.name == name) return &m;
    return nullptr;
}

namespace {
struct Registry {
    // std::less<> lets Find look up a string_view without building a string.
    std::map<std::string, const TypeInfo*, std::less<>> byName;
    std::vector<const TypeInfo*> all;
};
Registry& GetRegistry() {
    // Created on first use, so types can register during static initialization.
    static Registry registry;
    return registry;
}
}  // namespace

void TypeRegistry::Add(const TypeInfo& type) {
    Registry& r = GetRegistry();
    // The first record under a name wins; a duplicate enters neither container.
    if (r.byName.emplace(type.Name(), &type).second) r.all.push_back(&type);
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    Registry& r = GetRegistry();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

const std::vector<const TypeInfo*>& TypeRegistry::All() { return GetRegistry().all; }

}  // namespace eng
