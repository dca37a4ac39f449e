#include "core/pool/Pool.h"

#include "platform/content/Prefab.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace PLGameplay {

Pool::Pool(bool dynamicSize, eng::Component* templateComponent, int initialSize, eng::Transform* defaultParent)
    : m_template(templateComponent), m_dynamicSize(dynamicSize), m_defaultParent(defaultParent) {
    if (!templateComponent) {
        eng::Log::Error("Pool: no template component; the pool stays empty");
        return;
    }
    if (initialSize > 0) m_elements.reserve(static_cast<std::size_t>(initialSize));
    for (int i = 0; i < initialSize; ++i) {
        eng::Component* copy = MakeCopy();
        if (!copy) break;
        copy->GetTransform().SetParent(m_defaultParent.Get(), false);
        copy->GetGameObject().SetActive(false);
        Enqueue(copy);
    }
}

eng::Component* Pool::MakeCopy() {
    eng::Component* original = m_template.Get();
    if (!original) {
        eng::Log::Error("Pool: the template component is gone; no copy made");
        return nullptr;
    }
    eng::Component* copy = eng::Instantiate(*original);
    if (!copy) return nullptr;
    // A copy of a live object would be called "<name>(Clone)"; pooled elements keep the name.
    copy->GetGameObject().SetName(original->GetGameObject().Name());
    copy->GetTransform().SetPositionAndRotation(original->GetTransform().Position(),
                                                original->GetTransform().Rotation());
    return copy;
}

eng::Component* Pool::TakeElement() {
    // An idle element destroyed behind the pool's back (its object removed with a scene, say)
    // reads as none; skip it instead of handing out nothing while live ones wait.
    while (m_count > 0) {
        if (eng::Component* element = Dequeue()) return element;
    }
    if (!m_dynamicSize) return nullptr;
    eng::Component* copy = MakeCopy();
    return copy;
}

void Pool::HandOut(eng::Component& element, eng::Transform* newParent, bool worldPositionStays) {
    if (!newParent) newParent = m_defaultParent.Get();
    // Always reparent, even when `element` already sits under `newParent`: a fresh copy is a
    // root until here.
    element.GetTransform().SetParent(newParent, worldPositionStays);
    element.GetGameObject().SetActive(true);
}

void Pool::ReturnElement(eng::Component* component) {
    if (!component) {
        eng::Log::Error("Pool: ReturnElement was given none");
        return;
    }
    component->GetTransform().SetParent(m_defaultParent.Get(), true);
    Enqueue(component);
    component->GetGameObject().SetActive(false);
}

void Pool::Clear() {
    while (m_count > 0) {
        if (eng::Component* element = Dequeue()) eng::Destroy(&element->GetGameObject());
    }
}

void Pool::Enqueue(eng::Component* element) {
    if (m_count == m_elements.size()) {
        // Full: unroll the ring into a larger one, oldest first.
        std::vector<eng::Ref<eng::Component>> grown;
        grown.reserve(m_elements.empty() ? 8 : m_elements.size() * 2);
        for (std::size_t i = 0; i < m_count; ++i) grown.push_back(m_elements[(m_head + i) % m_elements.size()]);
        grown.resize(grown.capacity());
        m_elements.swap(grown);
        m_head = 0;
    }
    m_elements[(m_head + m_count) % m_elements.size()] = eng::Ref<eng::Component>(element);
    ++m_count;
}

eng::Component* Pool::Dequeue() {
    eng::Component* element = m_elements[m_head].Get();
    m_elements[m_head] = nullptr;
    m_head = (m_head + 1) % m_elements.size();
    --m_count;
    return element;
}

}  // namespace PLGameplay
