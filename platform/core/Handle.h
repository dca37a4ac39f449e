#pragma once
// Generation-checked handles. Every engine object takes a slot in one process-wide table; a
// reference stores (slot, generation) and resolves to nullptr once the object is gone, so game
// code holding a reference to something destroyed sees "none" instead of a dangling pointer.
#include <cstdint>
#include <vector>

namespace eng {

class Object;

class HandleTable {
public:
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
    };

    static uint32_t Acquire(Object* object, uint32_t& generation);
    static void Release(uint32_t index);
    static Object* Resolve(uint32_t index, uint32_t generation) {
        if (index == 0 || index >= Slots().size()) return nullptr;
        const Slot& slot = Slots()[index];
        return slot.generation == generation ? slot.object : nullptr;
    }
    static size_t LiveCount();

private:
    static std::vector<Slot>& Slots();
};

}  // namespace eng
