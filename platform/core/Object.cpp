/*
 * Keeps the process-wide slot table and ties each Object's lifetime to one slot: the constructor
 * acquires it and the destructor releases it. Freed slots are reused through a free list, and the
 * generation bump on release stops older references from resolving to the new occupant.
 */
#include "platform/core/Object.h"

#include "platform/core/TypeInfo.h"

namespace eng {

std::vector<HandleTable::Slot>& HandleTable::Slots() {
    // Slot 0 is reserved so a zeroed reference never resolves.
    static std::vector<Slot> slots(1);
    return slots;
}

namespace {
std::vector<uint32_t>& FreeList() {
    static std::vector<uint32_t> free;
    return free;
}
size_t g_live = 0;
}  // namespace

uint32_t HandleTable::Acquire(Object* object, uint32_t& generation) {
    auto& slots = Slots();
    auto& free = FreeList();
    uint32_t index;
    if (!free.empty()) {
        index = free.back();
        free.pop_back();
    } else {
        index = static_cast<uint32_t>(slots.size());
        slots.emplace_back();
    }
    slots[index].object = object;
    // The bump already happened in Release: a new slot hands out generation 1, and its next
    // occupant gets 2.
    generation = slots[index].generation;
    ++g_live;
    return index;
}

void HandleTable::Release(uint32_t index) {
    auto& slots = Slots();
    if (index == 0 || index >= slots.size()) return;
    slots[index].object = nullptr;
    // Skip generation 0 on wrap so a default reference can never match.
    if (++slots[index].generation == 0) slots[index].generation = 1;
    FreeList().push_back(index);
    --g_live;
}

size_t HandleTable::LiveCount() { return g_live; }

Object::Object() { m_handleIndex = HandleTable::Acquire(this, m_handleGeneration); }
// Runs after derived destructors, so references still resolve while those execute.
Object::~Object() { HandleTable::Release(m_handleIndex); }

const TypeInfo& Object::StaticType() {
    // Built and registered once, on the first call, and never freed, so returned references stay
    // valid during shutdown.
    static TypeInfo* info = [] {
        auto* t = new TypeInfo("Object", nullptr);
        TypeRegistry::Add(*t);
        return t;
    }();
    return *info;
}

const std::string& Object::TypeName() const { return GetType().Name(); }

}  // namespace eng
