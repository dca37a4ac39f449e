#pragma once
// Ready-made copies of one template component, reused instead of created and destroyed (the
// suds appear and burst by the hundred). Idle elements wait deactivated under a default parent
// and are handed out least-recently-returned first; a dynamic pool makes a new copy when it runs
// dry, a fixed one yields none.
//
//   PLGameplay::Pool pool(true, sudTemplate, 64, &GetTransform());
//   Sud* sud = pool.GetElement<Sud>(target, false);   // active, under `target`
//   ...
//   pool.ReturnElement(sud);                           // deactivated, back under the pool
//
// The pool does not track handed-out elements: each must come back exactly once. After the
// initial fill, handing out and returning make no copies and no allocations of the pool's own
// (the idle queue is a ring that only grows when more elements than ever before are idle).
#include <cstddef>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"

namespace PLGameplay {

class Pool {
public:
    // Copies `templateComponent` `initialSize` times (none for 0 or less). The template may be a
    // template's prototype or a live object; copies carry its object's name.
    Pool(bool dynamicSize, eng::Component* templateComponent, int initialSize, eng::Transform* defaultParent);
    ~Pool() = default;
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // Under the default parent, keeping the world transform.
    template <class T>
    T* GetElement() {
        return GetElement<T>(m_defaultParent.Get(), true);
    }
    // Hands out one element under `newParent` (none: the default parent), activated, so its
    // OnEnable has run when this returns. None when a fixed pool is empty or the element is not a T.
    template <class T>
    T* GetElement(eng::Transform* newParent, bool worldPositionStays) {
        eng::Component* element = TakeElement();
        T* typed = element ? dynamic_cast<T*>(element) : nullptr;
        if (element && !typed) {
            // Taken from the queue but of another type: it stays idle rather than being lost.
            Enqueue(element);
            return nullptr;
        }
        if (typed) HandOut(*typed, newParent, worldPositionStays);
        return typed;
    }
    // Takes an element back: under the default parent (world transform kept), idle, deactivated.
    void ReturnElement(eng::Component* component);
    // Destroys every idle element (at the end of the frame). Handed-out ones are not affected.
    void Clear();

    std::size_t IdleCount() const { return m_count; }
    bool DynamicSize() const { return m_dynamicSize; }
    eng::Component* Template() const { return m_template.Get(); }
    eng::Transform* DefaultParent() const { return m_defaultParent.Get(); }

private:
    // The oldest idle element still alive, or a new copy for a dynamic pool, or none.
    eng::Component* TakeElement();
    void HandOut(eng::Component& element, eng::Transform* newParent, bool worldPositionStays);
    // A copy of the template as a root at the template's world position and rotation, named
    // like the template.
    eng::Component* MakeCopy();
    void Enqueue(eng::Component* element);
    eng::Component* Dequeue();

    // m_elements is a ring: m_count entries from m_head, wrapping.
    std::vector<eng::Ref<eng::Component>> m_elements;
    std::size_t m_head = 0;
    std::size_t m_count = 0;
    eng::Ref<eng::Component> m_template;
    bool m_dynamicSize = false;
    eng::Ref<eng::Transform> m_defaultParent;
};

}  // namespace PLGameplay
