// The render system's frame building from components (null renderer, no GL): 1,000 suds
// sharing a mesh and a material, a few other meshes, a rope line and a water spray, with the
// heap allocations each steady frame makes.
#include <benchmark/benchmark.h>

#include "bench/common/CountingAllocator.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Light.h"
#include "platform/graphics/LineRenderer.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/ParticleSystem.h"
#include "platform/graphics/RenderSystem.h"

namespace {

// Builds the scene and runs it to a steady state in the constructor, so a benchmark can start
// timing at once. Members are destroyed in reverse order, so render goes before world.
struct LevelScene {
    eng::World world;
    eng::RenderSystem render;
    eng::MaterialAsset suds{eng::ShaderKind::Bubble, eng::Color(0.9f, 0.94f, 1.0f, 0.55f)};
    eng::MaterialAsset lit{eng::ShaderKind::Lit};

    explicit LevelScene(int sudCount) {
        eng::World::SetCurrent(&world);
        // The world gets a pointer to a member of this struct, which the destructor has to take
        // back. From here on world.Step also drives the render system.
        world.AddSystem(&render);
        eng::GameObject* cam = world.CreateGameObject("Main Camera");
        cam->SetTag("MainCamera");
        cam->AddComponent<eng::Camera>();
        cam->GetTransform().SetPosition({0, 5.6f, -10.5f});
        cam->GetTransform().LookAt(eng::Vector3(0, 1.5f, 0));
        world.CreateGameObject("Sun")->AddComponent<eng::Light>();
        const char* meshes[] = {"plane", "cylinder", "roundedBox", "capsule", "torus"};
        // Each name serves both as the object's name and as the key of the built-in mesh.
        for (const char* m : meshes) {
            auto* r = world.CreateGameObject(m)->AddComponent<eng::MeshRenderer>();
            r->SetMesh(eng::MeshAsset::BuiltIn(m));
            r->SetSharedMaterial(&lit);
            r->GetMaterial()->SetColor(eng::Color(1, 0.6f, 0.6f));
        }
        eng::GameObject* parent = world.CreateGameObject("Suds");
        for (int i = 0; i < sudCount; ++i) {
            eng::GameObject* o = world.CreateGameObject("Sud", &parent->GetTransform());
            // Rows of 40, spaced 0.05 apart: sud 85 is column 5 of row 2, at x = -0.75 and y =
            // 0.1. A thousand suds make 25 rows reaching y = 1.2, close to the point the camera
            // looks at.
            o->GetTransform().SetLocalPosition({(i % 40) * 0.05f - 1.0f, (i / 40) * 0.05f, 0});
            o->GetTransform().SetLocalScale(eng::Vector3(0.15f));
            auto* r = o->AddComponent<eng::MeshRenderer>();
            // Every sud gets the same mesh and the same material, and its colour is left alone,
            // unlike the renderers above. Giving suds their own materials would change what the
            // draw_calls and instances counters measure.
            r->SetMesh(eng::MeshAsset::BuiltIn("sphere"));
            r->SetSharedMaterial(&suds);
        }
        auto* line = world.CreateGameObject("Rope")->AddComponent<eng::LineRenderer>();
        std::vector<eng::Vector3> points;
        for (int i = 0; i < 24; ++i) points.push_back({0.1f * i, 0.05f * i, 0});
        line->SetPositions(points);
        auto* spray = world.CreateGameObject("Water")->AddComponent<eng::ParticleSystem>();
        // 200 particles a second living 0.6 s settle at about 120 alive. The 120 warm-up steps
        // cover 2 s, over three lifetimes, so births and deaths balance by the time a benchmark
        // starts.
        spray->SetEmissionRate(200.0f);
        spray->SetStartLifetime(0.6f);
        // Reach the steady state: particles at their running count, every buffer at full size.
        for (int i = 0; i < 120; ++i) world.Step(1.0f / 60.0f);
    }
    // Runs before any member is destroyed, so the world lets go of the render system while both
    // still exist.
    ~LevelScene() { world.RemoveSystem(&render); }
};

// Calls Render directly and never steps the world, so every iteration builds the same frozen scene
// and simulation stays out of the time.
void BM_BuildFrameFromComponents(benchmark::State& state) {
    LevelScene scene(static_cast<int>(state.range(0)));
    long long allocations = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        // Counting around the one call leaves out whatever the benchmark library allocates between
        // iterations.
        const long long before = bench::Allocations();
        scene.render.Render(scene.world);
        allocations += bench::Allocations() - before;
        ++frames;
    }
    // These are the figures of the last Render, not sums; as the scene does not change, one frame
    // stands for all.
    const eng::FrameStats& s = scene.render.Stats();
    state.counters["draw_calls"] = s.drawCalls;
    state.counters["instances"] = s.instances;
    // With no iterations run, the counter reports 0 instead of dividing by zero.
    state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
}
// The argument arrives as range(0) and becomes the number of suds.
BENCHMARK(BM_BuildFrameFromComponents)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A whole world frame (updates, particle simulation and rendering) for the same scene.
void BM_WorldFrame(benchmark::State& state) {
    LevelScene scene(static_cast<int>(state.range(0)));
    long long allocations = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const long long before = bench::Allocations();
        // Unlike the benchmark above, time advances here, so particles are born and die during the
        // measurement. Without the constructor's warm-up, early frames would have fewer particles
        // and growing buffers.
        scene.world.Step(1.0f / 60.0f);
        allocations += bench::Allocations() - before;
        ++frames;
    }
    state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
}
BENCHMARK(BM_WorldFrame)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
