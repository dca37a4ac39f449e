// Cost of a gameplay event send, and proof that a send allocates nothing: every global
// operator new of the process is counted.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/events/GameplayEvents.h"

namespace {
std::atomic<long long> g_allocations{0};
}

// This file replaces the global allocator with malloc/free; the compiler cannot see that the
// replaced operator new is malloc underneath and warns about the pairing.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

struct Listener {
    int hits = 0;
    void OnEvent() { ++hits; }
};

std::vector<Listener> g_listeners(10);

void SubscribeTen() {
    GameplayEvents::GameStarted.Clear();
    for (Listener& l : g_listeners) GameplayEvents::GameStarted.Subscribe<&Listener::OnEvent>(&l);
}

void BM_SendToTenSubscribers(benchmark::State& state) {
    SubscribeTen();
    const long long before = g_allocations.load();
    for (auto _ : state) {
        GameplayEvents::SendGameStartedEvent();
        benchmark::ClobberMemory();
    }
    const long long allocations = g_allocations.load() - before;
    state.counters["allocs_per_send"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    GameplayEvents::GameStarted.Clear();
}
BENCHMARK(BM_SendToTenSubscribers);

void BM_SendWithoutSubscribers(benchmark::State& state) {
    GameplayEvents::LevelComplete.Clear();
    for (auto _ : state) GameplayEvents::SendLevelCompleteEvent();
}
BENCHMARK(BM_SendWithoutSubscribers);

void BM_SubscribeUnsubscribe(benchmark::State& state) {
    SubscribeTen();
    Listener extra;
    for (auto _ : state) {
        GameplayEvents::GameStarted.Subscribe<&Listener::OnEvent>(&extra);
        GameplayEvents::GameStarted.Unsubscribe<&Listener::OnEvent>(&extra);
    }
    GameplayEvents::GameStarted.Clear();
}
BENCHMARK(BM_SubscribeUnsubscribe);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // The headline figure, counted outside the benchmark loop as well.
    SubscribeTen();
    const long long before = g_allocations.load();
    constexpr int SENDS = 100000;
    for (int i = 0; i < SENDS; ++i) GameplayEvents::SendGameStartedEvent();
    const long long allocations = g_allocations.load() - before;
    std::printf("heap allocations during %d sends to 10 subscribers: %lld (hits per listener: %d)\n", SENDS,
                allocations, g_listeners[0].hits);
    GameplayEvents::GameStarted.Clear();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
