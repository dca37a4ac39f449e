/*
 * Supplies the parts of the scene singletons that need no template: engine type registration,
 * readable type names and the list of resets run between tests.
 */
#include "core/singletons/SceneSingleton.h"

namespace PLCore {

const eng::TypeInfo& BaseBehaviour::StaticType() {
    static eng::TypeInfo* info = [] {
        auto* t = new eng::TypeInfo("PLCore::BaseBehaviour", &eng::Component::StaticType());
        eng::TypeRegistry::Add(*t);
        return t;
    }();
    return *info;
}

namespace detail {
std::string QualifiedTypeName(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // A failed demangle falls back to the raw type name; freeing null is harmless.
    std::string out = status == 0 && name ? name : type.name();
    std::free(name);
    return out;
}

namespace {
std::vector<void (*)()>& Resets() {
    // Built on first use, so registration works whatever the static initialisation order.
    static std::vector<void (*)()> resets;
    return resets;
}
}  // namespace

void RegisterSingletonReset(void (*reset)()) { Resets().push_back(reset); }
}  // namespace detail

void ResetAllSingletonsForTests() {
    for (auto reset : detail::Resets()) reset();
}

}  // namespace PLCore
