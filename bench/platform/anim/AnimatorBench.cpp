// Cost of evaluating animators each frame, and the heap allocations a steady-state frame makes
// (the counter allocs_per_frame must stay 0).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/common/CountingAllocator.h"
#include "platform/anim/AnimationSystem.h"
#include "platform/anim/Animator.h"
#include "platform/content/Reflection.h"
#include "platform/core/Engine.h"

namespace {

class Glow : public eng::Component {
    ENG_OBJECT_TYPE(Glow)
public:
    static void Reflect(eng::TypeBuilder<Glow>& t) { t.Method("Pulse", &Glow::Pulse); }
    void Pulse() { ++pulses; }
    eng::Color color = eng::Color::White();
    int pulses = 0;
};

}  // namespace

ENG_DEFINE_TYPE(Glow, eng::Component)

namespace {

const bool g_glowColor = [] {
    eng::AnimationProperties::Register(
        "Glow", "color", 4,
        [](eng::Component& c, const float* v) {
            static_cast<Glow&>(c).color = {v[0], v[1], v[2], v[3]};
        },
        [](const eng::Component& c, float* v) {
            const eng::Color& k = static_cast<const Glow&>(c).color;
            v[0] = k.r, v[1] = k.g, v[2] = k.b, v[3] = k.a;
        });
    return true;
}();

// N objects, each with an animator looping a clip that moves, turns (one Euler channel),
// fades a colour's alpha and sends an event every pass; optionally it also switches a child
// on and off (twice a pass).
struct Scene {
    eng::AnimationSystem system;
    eng::World world;
    eng::AnimationClip clip;
    eng::AnimatorController controller;

    Scene(int count, bool toggleChild) {
        world.AddSystem(&system);
        clip.SetLength(1);
        clip.SetLoop(true);
        std::string why;
        using eng::AnimationCurve;
        clip.AddCurve("", "Transform", "localPosition",
                      {AnimationCurve::EaseInOut(0, 0, 1, 5), AnimationCurve::Linear(0, 1, 1, 2),
                       AnimationCurve({{0, 0, 0, 0}, {0.5f, 3, 0, 0}, {1, 0, 0, 0}})},
                      why);
        clip.AddCurve("", "Transform", "localEulerAngles.y", {AnimationCurve::Linear(0, 0, 1, 360)}, why);
        clip.AddCurve("", "Glow", "color.a", {AnimationCurve::Linear(0, 0, 1, 1)}, why);
        if (toggleChild) clip.AddCurve("Child", "GameObject", "active", {AnimationCurve({{0, 1}, {0.5f, 0}})}, why);
        clip.AddEvent(0.5f, "Pulse");
        controller.AddState("Loop", &clip);
        for (int i = 0; i < count; ++i) {
            eng::GameObject* o = world.CreateGameObject("Animated");
            world.CreateGameObject("Child", &o->GetTransform());
            o->AddComponent<Glow>();
            o->AddComponent<eng::Animator>()->SetController(&controller);
        }
        for (int i = 0; i < 120; ++i) world.Step(1.0f / 60);  // past every first-time cost
    }
};

// range(1): 1 when the clip also toggles a child. Activating an object is the engine core's
// work (it collects the objects that changed), and its allocations show up here too.
void BM_AnimationSystemUpdate(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)), state.range(1) != 0);
    scene.world.Step(1.0f / 60);  // sets the frame time OnUpdate advances by
    const long long before = bench::Allocations();
    for (auto _ : state) scene.system.OnUpdate(scene.world);
    const long long allocations = bench::Allocations() - before;
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(allocations) / state.iterations());
    state.counters["animators"] = static_cast<double>(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnimationSystemUpdate)->Args({1, 0})->Args({100, 0})->Args({1000, 0})->Args({100, 1});

void BM_WorldFrameWithAnimators(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)), false);
    const long long before = bench::Allocations();
    for (auto _ : state) scene.world.Step(1.0f / 60);
    const long long allocations = bench::Allocations() - before;
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(allocations) / state.iterations());
}
BENCHMARK(BM_WorldFrameWithAnimators)->Arg(100);

}  // namespace
