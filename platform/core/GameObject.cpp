/*
 * Builds and maintains the object tree: each node owns its components and children, and holds
 * plain pointers to its parent and world. Attaching and activating take two routes: outside a
 * world they only update links and flags, inside one they go through the World so that components
 * are woken or notified.
 */
#include "platform/core/GameObject.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace eng {

const TypeInfo& GameObject::StaticType() {
    static TypeInfo* info = [] {
        auto* t = new TypeInfo("GameObject", &Object::StaticType());
        TypeRegistry::Add(*t);
        return t;
    }();
    return *info;
}

// The transform is wired by hand and is its own m_transform. It goes in first, which the
// destructor relies on to remove it last.
GameObject::GameObject(std::string name) {
    m_name = std::move(name);
    auto transform = std::make_unique<Transform>();
    m_transform = transform.get();
    transform->m_gameObject = this;
    transform->m_transform = transform.get();
    m_components.push_back(std::move(transform));
}

GameObject::~GameObject() {
    // Children first, then components in reverse order of addition (the transform last).
    m_children.clear();
    while (!m_components.empty()) m_components.pop_back();
}

std::unique_ptr<GameObject> GameObject::CreateDetached(std::string name) {
    return std::make_unique<GameObject>(std::move(name));
}

Component* GameObject::Attach(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    raw->m_gameObject = this;
    raw->m_transform = m_transform;
    m_components.push_back(std::move(component));
    // Owner and transform are set before this, so Awake can already use them.
    if (m_world && m_activeInHierarchy) m_world->WakeComponent(*raw);
    return raw;
}

GameObject* GameObject::AddChild(std::unique_ptr<GameObject> child) {
    if (!child) return nullptr;
    if (m_world) return m_world->Adopt(std::move(child), m_transform, false);
    GameObject* raw = child.get();
    raw->m_parent = this;
    m_children.push_back(std::move(child));
    raw->m_transform->MarkDirty();
    return raw;
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    if (!type.IsComponent() || !type.CanCreate()) {
        Log::Error("AddComponent: '" + type.Name() + "' is not a component type that can be created");
        return nullptr;
    }
    // An object has one transform, so asking for another returns the existing one.
    if (&type == &Transform::StaticType()) return m_transform;
    std::unique_ptr<Object> created = type.Create();
    // The cast relies on the IsComponent check above.
    std::unique_ptr<Component> component(static_cast<Component*>(created.release()));
    return Attach(std::move(component));
}

// Returns the first match in order of addition; derived types match too.
Component* GameObject::GetComponent(const TypeInfo& type) const {
    for (const auto& c : m_components)
        if (!c->IsDestroyPending() && c->GetType().IsA(type)) return c.get();
    return nullptr;
}

void GameObject::SetLayer(int layer) {
    if (m_layer == layer) return;
    m_layer = layer;
    m_transform->NoteChange();
}

void GameObject::SetActive(bool active) {
    if (m_activeSelf == active) return;
    m_activeSelf = active;
    // Without a world only the flag is stored.
    if (!m_world) return;
    // A root has no parent to hold it back, so its parent counts as active.
    m_world->ApplyActiveChange(*this, m_parent ? m_parent->m_activeInHierarchy : true);
}

// Only collects the objects that changed and calls no hooks, so the tree can't be altered during
// the walk. If a parent turns inactive, a child with m_activeSelf true still gets now = false and
// is listed as well. The lists must not be null when a state changes.
void GameObject::RecomputeActive(bool parentActive, std::vector<GameObject*>* becameActive,
                                 std::vector<GameObject*>* becameInactive) {
    bool now = parentActive && m_activeSelf;
    if (now != m_activeInHierarchy) {
        m_activeInHierarchy = now;
        (now ? becameActive : becameInactive)->push_back(this);
    }
    for (const auto& child : m_children) child->RecomputeActive(now, becameActive, becameInactive);
}

void GameObject::SetWorldRecursive(World* world) {
    m_world = world;
    for (const auto& child : m_children) child->SetWorldRecursive(world);
}

// Recurses up to the root: "Hose" under "GameRoot" gives "GameRoot/Hose", without a leading slash.
std::string GameObject::Path() const {
    if (!m_parent) return m_name;
    return m_parent->Path() + "/" + m_name;
}

}  // namespace eng
