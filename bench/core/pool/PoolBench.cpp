// Cost of handing out and returning pooled elements in steady use, and how many heap
// allocations that makes: every global operator new of the process is counted.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench/common/CountingAllocator.h"
#include "core/pool/Pool.h"
#include "platform/content/Reflection.h"
#include "platform/core/Engine.h"

namespace {

class BenchSud : public eng::Component {
    ENG_OBJECT_TYPE(BenchSud)
public:
    void OnEnable() override { ++enables; }
    int enables = 0;
};

}  // namespace

ENG_DEFINE_TYPE(BenchSud, eng::Component)

namespace {

struct Scene {
    eng::World world;
    std::unique_ptr<eng::GameObject> prototype = eng::GameObject::CreateDetached("Sud");
    BenchSud* sud = prototype->AddComponent<BenchSud>();
    eng::GameObject* poolRoot = nullptr;
    eng::GameObject* target = nullptr;
    Scene() {
        eng::World::SetCurrent(&world);
        poolRoot = world.CreateGameObject("SudsPool");
        target = world.CreateGameObject("Target");
    }
    ~Scene() { eng::World::SetCurrent(nullptr); }
};

void Report(benchmark::State& state, long long allocations, const char* label) {
    const double perOp = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["allocs_per_iteration"] = benchmark::Counter(perOp);
    std::printf("%s: %lld allocations over %lld iterations (%.3f per iteration)\n", label, allocations,
                static_cast<long long>(state.iterations()), perOp);
}

// One element out under another parent and back, as a sud spawns and bursts.
void BM_GetAndReturnOne(benchmark::State& state) {
    Scene scene;
    PLGameplay::Pool pool(false, scene.sud, 64, &scene.poolRoot->GetTransform());
    // Warm up: every vector involved reaches its steady capacity.
    for (int i = 0; i < 256; ++i) pool.ReturnElement(pool.GetElement<BenchSud>(&scene.target->GetTransform(), false));
    const long long before = bench::Allocations();
    for (auto _ : state) {
        BenchSud* element = pool.GetElement<BenchSud>(&scene.target->GetTransform(), false);
        benchmark::DoNotOptimize(element);
        pool.ReturnElement(element);
    }
    Report(state, bench::Allocations() - before, "get+return one");
}
BENCHMARK(BM_GetAndReturnOne);

// The engine's share of the above: reparenting and activating one object there and back, with
// no pool involved. get+return minus this is what the pool itself costs.
void BM_EngineReparentAndToggle(benchmark::State& state) {
    Scene scene;
    PLGameplay::Pool pool(false, scene.sud, 64, &scene.poolRoot->GetTransform());
    BenchSud* element = pool.GetElement<BenchSud>();
    element->GetGameObject().SetActive(false);
    for (int i = 0; i < 256; ++i) {
        element->GetTransform().SetParent(&scene.target->GetTransform(), false);
        element->GetGameObject().SetActive(true);
        element->GetTransform().SetParent(&scene.poolRoot->GetTransform(), true);
        element->GetGameObject().SetActive(false);
    }
    const long long before = bench::Allocations();
    for (auto _ : state) {
        element->GetTransform().SetParent(&scene.target->GetTransform(), false);
        element->GetGameObject().SetActive(true);
        element->GetTransform().SetParent(&scene.poolRoot->GetTransform(), true);
        element->GetGameObject().SetActive(false);
    }
    Report(state, bench::Allocations() - before, "engine reparent+toggle");
}
BENCHMARK(BM_EngineReparentAndToggle);

// A level's worth of suds out at once, then all back.
void BM_GetAndReturnBatch(benchmark::State& state) {
    const int batch = static_cast<int>(state.range(0));
    Scene scene;
    PLGameplay::Pool pool(true, scene.sud, batch, &scene.poolRoot->GetTransform());
    std::vector<BenchSud*> out;
    out.reserve(static_cast<size_t>(batch));
    auto cycle = [&] {
        for (int i = 0; i < batch; ++i) out.push_back(pool.GetElement<BenchSud>(&scene.target->GetTransform(), false));
        for (BenchSud* e : out) pool.ReturnElement(e);
        out.clear();
    };
    cycle();
    cycle();
    const long long before = bench::Allocations();
    for (auto _ : state) cycle();
    Report(state, bench::Allocations() - before, "batch get+return");
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_GetAndReturnBatch)->Arg(200);

}  // namespace
