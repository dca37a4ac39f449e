#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"

namespace eng {

class World;

// A node of the scene: name, tag, layer, active flag, components (the first is always its
// Transform) and children in sibling order. Objects live in a world; objects without one
// (templates' prototypes, trees being built by the loader) get no lifecycle calls.
class GameObject final : public Object {
    ENG_OBJECT_TYPE(GameObject)
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;

    // An object outside any world; hand it to World::Adopt or keep it as a prototype.
    static std::unique_ptr<GameObject> CreateDetached(std::string name = "GameObject");

    Transform& GetTransform() const { return *m_transform; }
    World* GetWorld() const { return m_world; }

    const std::string& Tag() const { return m_tag; }
    void SetTag(std::string tag) { m_tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return m_tag == tag; }
    int Layer() const { return m_layer; }
    void SetLayer(int layer);

    bool ActiveSelf() const { return m_activeSelf; }
    bool ActiveInHierarchy() const { return m_activeInHierarchy; }
    void SetActive(bool active);

    bool SurvivesSceneChanges() const { return m_dontDestroyOnLoad; }

    // Adds a component. In a world and active, it is woken at once (Awake, OnEnable); otherwise
    // when the object first becomes active. wake=false defers even that (used by loaders that
    // fill fields first and then adopt the tree).
    Component* AddComponent(const TypeInfo& type);
    template <class T>
    T* AddComponent() {
        auto owned = std::make_unique<T>();
        T* raw = owned.get();
        Attach(std::move(owned));
        return raw;
    }
    Component* AttachComponent(std::unique_ptr<Component> component) { return Attach(std::move(component)); }

    template <class T>
    T* GetComponent() const {
        for (const auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyPending()) return t;
        return nullptr;
    }
    Component* GetComponent(const TypeInfo& type) const;
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (const auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyPending()) out.push_back(t);
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        GetComponents(out);
        return out;
    }
    // Depth-first from this object; inactive objects are skipped unless includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !m_activeInHierarchy && m_world) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (const auto& child : m_children)
            if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !m_activeInHierarchy && m_world) return;
        GetComponents(out);
        for (const auto& child : m_children) child->GetComponentsInChildren(out, includeInactive);
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o; o = o->m_parent)
            if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }

    // Appends a tree as this object's last child. In a world this is World::Adopt under this
    // object; outside one it only links them (loaders build templates' detached trees this way).
    GameObject* AddChild(std::unique_ptr<GameObject> child);

    const std::vector<std::unique_ptr<Component>>& Components() const { return m_components; }
    const std::vector<std::unique_ptr<GameObject>>& Children() const { return m_children; }
    GameObject* Parent() const { return m_parent; }
    // "Root/Child/Grandchild" from the world root (or the detached tree's root).
    std::string Path() const;

private:
    friend class Transform;
    friend class World;
    friend class Component;
    Component* Attach(std::unique_ptr<Component> component);
    void SetWorldRecursive(World* world);
    void RecomputeActive(bool parentActive, std::vector<GameObject*>* becameActive,
                         std::vector<GameObject*>* becameInactive);

    World* m_world = nullptr;
    GameObject* m_parent = nullptr;
    Transform* m_transform = nullptr;
    std::vector<std::unique_ptr<Component>> m_components;
    std::vector<std::unique_ptr<GameObject>> m_children;
    std::string m_tag = "Untagged";
    int m_layer = 0;
    bool m_activeSelf = true;
    bool m_activeInHierarchy = false;
    bool m_dontDestroyOnLoad = false;
};

template <class T>
T* Component::GetComponent() const {
    return m_gameObject ? m_gameObject->GetComponent<T>() : nullptr;
}

}  // namespace eng
