// Spline evaluation by length and pattern movement per frame, each against what a competent
// user would write by hand for the same job, measured in the same run. Heap allocations are
// counted at malloc.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bench/common/CountingAllocator.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "toolkit/PatternMovement.h"
#include "toolkit/Spline.h"

namespace {
using eng::Vector3;

constexpr int kSegments = 64;

std::vector<Vector3> WavyPoints(int segments) {
    std::vector<Vector3> p;
    for (int i = 0; i <= segments * 3; ++i) {
        const float x = static_cast<float>(i);
        // Uneven segment lengths, so the length mapping has work to do.
        p.emplace_back(x * (1.0f + 0.5f * std::sin(x * 0.37f)), 2.0f * std::sin(x * 0.21f), std::cos(x * 0.13f));
    }
    return p;
}

struct SplineWorld {
    eng::World world;
    PLGameplay::Spline* spline = nullptr;
    SplineWorld() {
        eng::World::SetCurrent(&world);
        eng::GameObject* o = world.CreateGameObject("Path");
        o->SetActive(false);
        spline = o->AddComponent<PLGameplay::Spline>();
        spline->Points() = WavyPoints(kSegments);
        spline->Modes().assign(kSegments + 1, PLGameplay::Spline::BezierControlPointMode::Free);
        spline->SetDistributedEvaluation(true);
        o->SetActive(true);
    }
};

void BM_SplinePointByLength(benchmark::State& state) {
    SplineWorld w;
    float t = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(w.spline->GetPoint(t));
        t += 0.000377f;
        if (t >= 1.0f) t -= 1.0f;
    }
    state.SetLabel("64 segments, distributed evaluation");
}
BENCHMARK(BM_SplinePointByLength);

// The same job written by hand: a running table of segment shares, a binary search in it and
// the cubic Bezier formula, with no component around it.
void BM_HandWrittenPointByLength(benchmark::State& state) {
    SplineWorld w;
    const std::vector<Vector3> p = w.spline->Points();
    std::vector<float> sums;
    float acc = 0.0f;
    for (float share : w.spline->SegmentDistribution()) sums.push_back(acc += share);
    const int n = kSegments;
    float t = 0.0f;
    for (auto _ : state) {
        const size_t k =
            std::min<size_t>(static_cast<size_t>(std::lower_bound(sums.begin(), sums.end(), t) - sums.begin()),
                             static_cast<size_t>(n - 1));
        const float prev = k ? sums[k - 1] : 0.0f;
        const float s = std::clamp((t - prev) / (sums[k] - prev), 0.0f, 1.0f);
        const float u = 1.0f - s;
        const size_t i = 3 * k;
        benchmark::DoNotOptimize(u * u * u * p[i] + 3.0f * u * u * s * p[i + 1] + 3.0f * u * s * s * p[i + 2] +
                                 s * s * s * p[i + 3]);
        t += 0.000377f;
        if (t >= 1.0f) t -= 1.0f;
    }
}
BENCHMARK(BM_HandWrittenPointByLength);

constexpr int kMovers = 1000;

// Frames of a world with 1,000 objects moving back and forth on endless position movements.
void BM_PatternMovementFrame(benchmark::State& state) {
    eng::World world;
    eng::World::SetCurrent(&world);
    const eng::AnimationCurve ease = eng::AnimationCurve::EaseInOut(0, 0, 1, 1);
    for (int i = 0; i < kMovers; ++i) {
        eng::GameObject* o = world.CreateGameObject("Mover");
        o->SetActive(false);
        auto* mv = o->AddComponent<PLGameplay::PatternMovement>();
        mv->SetPatternType(PLGameplay::PatternMovement::TYPE::POSITION);
        mv->SetInitial(Vector3(static_cast<float>(i), 0, 0));
        mv->SetEnd(Vector3(static_cast<float>(i), 2, 0));
        mv->SetDuration(0.5f + 0.001f * static_cast<float>(i));
        mv->SetLoops(-1);
        mv->SetPingpong(true);
        mv->SetCurve(ease);
        mv->SetPlayAtStart(true);
        o->SetActive(true);
    }
    for (int i = 0; i < 120; ++i) world.Step(1.0f / 60.0f);  // warm: started, passes ended and repeated
    const long long before = bench::Allocations();
    int64_t frames = 0;
    for (auto _ : state) {
        world.Step(1.0f / 60.0f);
        ++frames;
    }
    state.counters["allocations_per_frame"] =
        static_cast<double>(bench::Allocations() - before) / static_cast<double>(std::max<int64_t>(frames, 1));
    state.SetLabel("1,000 objects");
}
BENCHMARK(BM_PatternMovementFrame)->Unit(benchmark::kMicrosecond);

// The same motion written by hand: one loop over the 1,000 transforms in a world that steps the
// same frame around them (its components do nothing).
class HandMover final : public eng::Component {
public:
    std::vector<eng::Transform*>* movers = nullptr;
    std::vector<float>* durations = nullptr;
    eng::AnimationCurve curve = eng::AnimationCurve::EaseInOut(0, 0, 1, 1);
    float time = 0;
    void Update() override {
        time += eng::Time::DeltaTime();
        for (size_t i = 0; i < movers->size(); ++i) {
            const float d = (*durations)[i];
            float phase = std::fmod(time, 2.0f * d) / d;
            if (phase > 1.0f) phase = 2.0f - phase;
            const float f = std::clamp(curve.Evaluate(phase), 0.0f, 1.0f);
            (*movers)[i]->SetLocalPosition(Vector3(static_cast<float>(i), 2.0f * f, 0));
        }
    }
};

void BM_HandWrittenMovementFrame(benchmark::State& state) {
    eng::World world;
    eng::World::SetCurrent(&world);
    std::vector<eng::Transform*> movers;
    std::vector<float> durations;
    for (int i = 0; i < kMovers; ++i) {
        movers.push_back(&world.CreateGameObject("Mover")->GetTransform());
        durations.push_back(0.5f + 0.001f * static_cast<float>(i));
    }
    auto* driver = world.CreateGameObject("Driver")->AddComponent<HandMover>();
    driver->movers = &movers;
    driver->durations = &durations;
    for (int i = 0; i < 120; ++i) world.Step(1.0f / 60.0f);
    for (auto _ : state) world.Step(1.0f / 60.0f);
    state.SetLabel("1,000 transforms, one loop");
}
BENCHMARK(BM_HandWrittenMovementFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
