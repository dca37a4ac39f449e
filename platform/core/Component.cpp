/*
 * Forwards a component's requests to its object and, through that object, to the world, which
 * keeps the pass lists and runs the routines. GetWorld is the shared gate: with no object or no
 * world, calls that need a world do nothing or return an empty result.
 */
#include "platform/core/Component.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace eng {

const TypeInfo& Component::StaticType() {
    // Built and registered once, on the first call; later calls return the same descriptor.
    static TypeInfo* info = [] {
        auto* t = new TypeInfo("Component", &Object::StaticType());
        TypeRegistry::Add(*t);
        return t;
    }();
    return *info;
}

Component::Component() = default;
Component::~Component() = default;

World* Component::GetWorld() const { return m_gameObject ? m_gameObject->GetWorld() : nullptr; }

const std::string& Component::Name() const {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string none;
    return m_gameObject ? m_gameObject->Name() : none;
}
void Component::SetName(std::string name) {
    if (m_gameObject) m_gameObject->SetName(std::move(name));
}
const std::string& Component::Tag() const { return m_gameObject->Tag(); }
bool Component::CompareTag(std::string_view tag) const { return m_gameObject->CompareTag(tag); }

void Component::SetEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    // Stored before the world is told; without a world, only this flag changes.
    m_enabled = enabled;
    if (World* w = GetWorld()) w->SetComponentEnabled(*this, enabled);
}

void Component::FixedUpdate() {
    if (World* w = GetWorld()) w->LeavePass(*this, World::kFixedUpdatePass);
}
void Component::Update() { StopUpdates(); }

void Component::StopUpdates() {
    if (World* w = GetWorld()) w->LeavePass(*this, World::kUpdatePass);
}
void Component::LateUpdate() {
    if (World* w = GetWorld()) w->LeavePass(*this, World::kLateUpdatePass);
}

bool Component::IsActiveAndEnabled() const {
    // Enabled alone is not enough: this stays false until the component is awake.
    return m_enabled && m_awake && m_gameObject && m_gameObject->ActiveInHierarchy();
}

RoutineHandle Component::StartRoutine(Routine routine) {
    World* w = GetWorld();
    // Without a world the routine is dropped and a default handle returned.
    if (!w) return {};
    return w->StartRoutine(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
    if (World* w = GetWorld()) w->StopRoutine(handle);
}

void Component::StopAllRoutines() {
    if (World* w = GetWorld()) w->StopAllRoutines(*this);
}

}  // namespace eng
