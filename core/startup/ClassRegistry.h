#pragma once
// Constructible classes by name. C++ cannot find a class from its name at run time, so code
// that wants to be found registers a factory under the name it is looked up by:
//
//   PLCORE_REGISTER_CLASS(UnversionedClass)        // in UnversionedClass.cpp, namespace scope
//   auto instance = PLCore::ClassRegistry::Create("UnversionedClass");   // none if absent
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace PLCore {

class ClassRegistry {
public:
    using Factory = std::function<std::shared_ptr<void>()>;

    // False (and nothing changes) when the name is taken.
    static bool Register(std::string name, Factory factory);
    template <class T>
    static bool Register(std::string name) {
        return Register(std::move(name), [] { return std::static_pointer_cast<void>(std::make_shared<T>()); });
    }
    // Returns the factory that was registered (empty when none was).
    static Factory Unregister(std::string_view name);
    static bool Has(std::string_view name);
    // A new instance, or none when nothing is registered under the name.
    static std::shared_ptr<void> Create(std::string_view name);
};

}  // namespace PLCore

#define PLCORE_REGISTER_CLASS_CONCAT2(a, b) a##b
#define PLCORE_REGISTER_CLASS_CONCAT(a, b) PLCORE_REGISTER_CLASS_CONCAT2(a, b)
#define PLCORE_REGISTER_CLASS(Type)                                                                       \
    [[maybe_unused]] static const bool PLCORE_REGISTER_CLASS_CONCAT(plcore_class_registered_, __LINE__) = \
        ::PLCore::ClassRegistry::Register<Type>(#Type);
