#pragma once
// The enabled components of one kind, kept by the components themselves as they are enabled
// and disabled, so the frame builder never searches the scene.
#include <vector>

namespace eng {

template <class T>
class ActiveSet {
public:
    void Add(T* item, int& slot) {
        if (slot >= 0) return;
        slot = static_cast<int>(m_items.size());
        m_items.push_back(item);
        m_slots.push_back(&slot);
    }
    // Swaps the last entry into the hole: order is the order of enabling until something leaves.
    void Remove(int& slot) {
        if (slot < 0) return;
        const size_t i = static_cast<size_t>(slot);
        const size_t last = m_items.size() - 1;
        if (i != last) {
            m_items[i] = m_items[last];
            m_slots[i] = m_slots[last];
            *m_slots[i] = static_cast<int>(i);
        }
        m_items.pop_back();
        m_slots.pop_back();
        slot = -1;
    }
    const std::vector<T*>& Items() const { return m_items; }

private:
    std::vector<T*> m_items;
    std::vector<int*> m_slots;
};

}  // namespace eng
