#pragma once
#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/core/Handle.h"

namespace eng {

class TypeInfo;

// Base of everything the engine owns and game code may refer to: scene objects, components and
// loaded assets. Not copyable; identity is the handle.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    virtual const std::string& Name() const { return m_name; }
    virtual void SetName(std::string name) { m_name = std::move(name); }

    static const TypeInfo& StaticType();
    virtual const TypeInfo& GetType() const { return StaticType(); }
    // The registered type name (for logs and content files).
    const std::string& TypeName() const;

    uint32_t HandleIndex() const { return m_handleIndex; }
    uint32_t HandleGeneration() const { return m_handleGeneration; }
    // True between Destroy() and the end-of-frame destruction: the object still exists but is going.
    bool IsDestroyPending() const { return m_destroyPending; }

protected:
    friend class World;
    std::string m_name;
    bool m_destroyPending = false;

private:
    uint32_t m_handleIndex = 0;
    uint32_t m_handleGeneration = 0;
};

// A weak reference that reads as none once its object is destroyed. An object destroyed during a
// frame still resolves until that frame's end, when the engine actually removes it.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const T* object) {  // NOLINT: implicit like a pointer
        if (object) {
            m_index = object->HandleIndex();
            m_generation = object->HandleGeneration();
        }
    }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : m_index(other.RawIndex()), m_generation(other.RawGeneration()) {}

    T* Get() const { return static_cast<T*>(HandleTable::Resolve(m_index, m_generation)); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    operator T*() const { return Get(); }  // NOLINT

    // Same referent (both none counts as equal), as comparing engine references does.
    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }

    // Was ever set (even if the referent is gone since).
    bool IsAssigned() const { return m_index != 0; }
    uint32_t RawIndex() const { return m_index; }
    uint32_t RawGeneration() const { return m_generation; }

    // Downcast with a type check (nullptr when the referent is not a U).
    template <class U>
    Ref<U> As() const {
        return Ref<U>(dynamic_cast<U*>(Get()));
    }

private:
    uint32_t m_index = 0;
    uint32_t m_generation = 0;
};

}  // namespace eng
