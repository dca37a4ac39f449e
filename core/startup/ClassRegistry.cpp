/*
 * Keeps one program-wide map from class name to factory; Register fills it, often during static
 * initialisation, and Create looks a name up and runs its factory.
 */
#include "core/startup/ClassRegistry.h"

#include <map>

namespace PLCore {

namespace {
// Built on first use, so registrations from other files' static initialisers find it ready.
// std::less<> allows lookup by string_view without building a string.
std::map<std::string, ClassRegistry::Factory, std::less<>>& Factories() {
    static std::map<std::string, ClassRegistry::Factory, std::less<>> factories;
    return factories;
}
}  // namespace

bool ClassRegistry::Register(std::string name, Factory factory) {
    if (!factory) return false;
    // emplace leaves an existing entry alone, so the first registration of a name wins.
    return Factories().emplace(std::move(name), std::move(factory)).second;
}

ClassRegistry::Factory ClassRegistry::Unregister(std::string_view name) {
    auto it = Factories().find(name);
    if (it == Factories().end()) return {};
    Factory factory = std::move(it->second);
    Factories().erase(it);
    return factory;
}

bool ClassRegistry::Has(std::string_view name) { return Factories().find(name) != Factories().end(); }

std::shared_ptr<void> ClassRegistry::Create(std::string_view name) {
    auto it = Factories().find(name);
    return it == Factories().end() ? nullptr : it->second();
}

}  // namespace PLCore
