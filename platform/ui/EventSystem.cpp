#include "platform/ui/EventSystem.h"

namespace eng {
namespace {
EventSystem* g_current = nullptr;
}

const TypeInfo& Selectable::StaticType() {
    static TypeInfo* info = [] {
        auto* t = new TypeInfo("Selectable", &Component::StaticType());
        TypeRegistry::Add(*t);
        return t;
    }();
    return *info;
}

EventSystem::~EventSystem() {
    if (g_current == this) g_current = nullptr;
}
EventSystem* EventSystem::Current() { return g_current; }
void EventSystem::SetCurrent(EventSystem* system) { g_current = system; }

}  // namespace eng
