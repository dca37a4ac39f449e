// Bullet's memory, recycled. Bullet allocates scratch arrays inside its step (the soft-body
// solver makes and frees two arrays per rope per step), so a steady frame would reach malloc
// every step. Every block Bullet asks for goes through here instead: blocks come in power-of-
// two sizes and go back to a free list of their size when Bullet frees them, so once the game
// has reached its working set Bullet's allocations no longer reach the heap. Memory is kept at
// its peak and never returned.
//
// It is installed while the program starts, before any Bullet object exists: a block must be
// freed by the allocator that made it.
#include <LinearMath/btAlignedAllocator.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

namespace eng {
namespace {

constexpr int kClasses = 13;  // 32 bytes .. 128 KiB
constexpr std::size_t kSmallest = 32;
constexpr std::size_t kHeader = 16;            // keeps the block 16-byte aligned
constexpr std::uint32_t kLarge = 0xFFFFFFFFu;  // too big to keep: straight to the heap

struct FreeBlock {
    FreeBlock* next;
};

struct Pools {
    std::mutex mutex;
    FreeBlock* free[kClasses] = {};
};

Pools& ThePools() {
    static Pools* pools = new Pools();  // never destroyed: Bullet objects may outlive statics
    return *pools;
}

int ClassOf(std::size_t size) {
    std::size_t capacity = kSmallest;
    for (int c = 0; c < kClasses; ++c, capacity <<= 1)
        if (size <= capacity) return c;
    return -1;
}

void* Allocate(std::size_t size) {
    const int c = ClassOf(size);
    if (c >= 0) {
        Pools& pools = ThePools();
        std::lock_guard<std::mutex> lock(pools.mutex);
        if (FreeBlock* b = pools.free[c]) {
            pools.free[c] = b->next;
            return b;
        }
    }
    const std::size_t payload = c >= 0 ? (kSmallest << c) : size;
    auto* raw = static_cast<unsigned char*>(std::malloc(payload + kHeader));
    if (!raw) return nullptr;
    *reinterpret_cast<std::uint32_t*>(raw) = c >= 0 ? std::uint32_t(c) : kLarge;
    return raw + kHeader;
}

void Release(void* p) {
    if (!p) return;
    auto* block = static_cast<unsigned char*>(p);
    const std::uint32_t c = *reinterpret_cast<std::uint32_t*>(block - kHeader);
    if (c == kLarge) {
        std::free(block - kHeader);
        return;
    }
    Pools& pools = ThePools();
    std::lock_guard<std::mutex> lock(pools.mutex);
    auto* b = static_cast<FreeBlock*>(p);
    b->next = pools.free[c];
    pools.free[c] = b;
}

struct Install {
    Install() {
        ThePools();
        btAlignedAllocSetCustom(&Allocate, &Release);
    }
};
const Install g_install;

}  // namespace

// Referenced by the world so that this file's installer is linked into every program that has
// a physics world.
void UseRecycledBulletMemory() { (void)&g_install; }

}  // namespace eng
