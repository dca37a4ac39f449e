// The loop's own cost per frame with many active objects, and its heap allocations.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/common/CountingAllocator.h"
#include "platform/core/Engine.h"

namespace {

// Update is a single multiply and add on the component's own fields, which keeps the hook's share
// of the frame small.
struct Spinner : eng::Component {
    float angle = 0.0f, speed = 1.0f;
    void Update() override { angle += speed * eng::Time::DeltaTime(); }
};

struct Empty : eng::Component {};

// Gives each object one component of type C. The step at the end keeps first-frame work out of the
// callers' timed loops.
template <class C>
void FillWorld(eng::World& world, int count) {
    for (int i = 0; i < count; ++i) world.CreateGameObject("Object")->AddComponent<C>();
    world.Step(1.0f / 60.0f);  // wake and start everything
}

void BM_Frame2000Objects(benchmark::State& state) {
    eng::World world;
    FillWorld<Spinner>(world, 2000);
    // Ten more frames let buffers reach their working size before allocations are counted.
    for (int i = 0; i < 10; ++i) world.Step(1.0f / 60.0f);
    // Allocations() is a running total, so only differences mean something: 600 more over 200
    // frames is reported as 3 per frame.
    long long before = bench::Allocations();
    long long frames = 0;
    for (auto _ : state) {
        world.Step(1.0f / 60.0f);
        ++frames;
    }
    // Taken before state.counters is touched, because adding a counter can allocate too.
    long long allocs = bench::Allocations() - before;
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
}
BENCHMARK(BM_Frame2000Objects)->Unit(benchmark::kMicrosecond);

void BM_Frame2000EmptyComponents(benchmark::State& state) {
    // The same loop with components whose hooks do nothing: the loop's overhead alone.
    eng::World world;
    FillWorld<Empty>(world, 2000);
    for (auto _ : state) world.Step(1.0f / 60.0f);
}
BENCHMARK(BM_Frame2000EmptyComponents)->Unit(benchmark::kMicrosecond);

// Never finishes: each resume adds one and suspends until the next frame. It holds a raw pointer,
// so the Spinner must outlive the routine.
eng::Routine Ticker(Spinner* s) {
    for (;;) {
        s->angle += 1.0f;
        co_await eng::NextFrame{};
    }
}

void BM_Frame500Routines(benchmark::State& state) {
    eng::World world;
    FillWorld<Spinner>(world, 500);
    // Each routine is started on the Spinner it changes. Update still runs, so a timed frame holds
    // 500 updates as well as 500 resumes.
    for (Spinner* s : world.FindObjectsOfType<Spinner>()) s->StartRoutine(Ticker(s));
    // The routines get one frame before counting starts, which leaves their first-frame work out
    // of the figure.
    world.Step(1.0f / 60.0f);
    long long before = bench::Allocations();
    long long frames = 0;
    for (auto _ : state) {
        world.Step(1.0f / 60.0f);
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench::Allocations() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_Frame500Routines)->Unit(benchmark::kMicrosecond);

void BM_ToggleActiveAndReparent(benchmark::State& state) {
    // Pools park and hand out objects by deactivating and reparenting them.
    eng::World world;
    eng::GameObject* parkA = world.CreateGameObject("ParkA");
    eng::GameObject* parkB = world.CreateGameObject("ParkB");
    std::vector<eng::GameObject*> objects;
    for (int i = 0; i < 100; ++i) {
        objects.push_back(world.CreateGameObject("Pooled", &parkA->GetTransform()));
        objects.back()->AddComponent<Spinner>();
    }
    // Each object ends a cycle as it began, active and under ParkA, so every round does the same
    // work. The first move happens while it is inactive and the second while it is active, with
    // both values of SetParent's last argument.
    auto cycle = [&] {
        for (eng::GameObject* o : objects) {
            o->SetActive(false);
            o->GetTransform().SetParent(&parkB->GetTransform(), true);
            o->SetActive(true);
            o->GetTransform().SetParent(&parkA->GetTransform(), false);
        }
    };
    // One uncounted cycle lets child lists and other buffers grow first.
    cycle();
    long long before = bench::Allocations();
    long long rounds = 0;
    for (auto _ : state) {
        cycle();
        ++rounds;
    }
    state.counters["allocs_per_round"] =
        static_cast<double>(bench::Allocations() - before) / static_cast<double>(rounds);
}
BENCHMARK(BM_ToggleActiveAndReparent)->Unit(benchmark::kMicrosecond);

}  // namespace

// Supplies main for the benchmarks here and in files linked with it. A file with its own main,
// such as RaycastBench.cpp, needs a separate program.
BENCHMARK_MAIN();
