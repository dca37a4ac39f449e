// 60 ray casts into 1,000 static spheres and a terrain mesh, once through PhysicsWorld and once
// on a bare Bullet world holding the same shapes, measured in the same run and printed side by
// side; and the cost of one step of a level-like scene.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <btBulletCollisionCommon.h>

#include "bench/common/BareBullet.h"
#include "bench/common/RatioReporter.h"
#include "platform/physics/PhysicsWorld.h"

namespace {

// The heading printed in main spells out the sphere and ray counts, so change that text together
// with these constants.
constexpr int kSpheres = 1000;
constexpr int kRays = 60;
constexpr int kGrid = 32;  // terrain quads per side
constexpr float kExtent = 20.0f;

// Plain data with no engine or Bullet objects in it, so both sides build their worlds from the
// same numbers.
struct Scene {
    std::vector<glm::vec3> spheres;
    std::vector<float> radii;
    std::vector<glm::vec3> vertices;
    std::vector<uint32_t> indices;
    // Outside everything: spheres have centres no further than z = -20 and tops no higher than y =
    // 6.6, so no ray starts inside one.
    glm::vec3 origin{0.0f, 15.0f, -30.0f};
    std::vector<glm::vec3> directions;
};

// Built on the first call and kept for the whole program, so references to it stay valid and all
// benchmarks share one layout. The fixed seed repeats that layout from run to run with the same
// standard library.
const Scene& TheScene() {
    static const Scene scene = [] {
        Scene s;
        std::mt19937 rng(1234);
        std::uniform_real_distribution<float> xz(-kExtent, kExtent), y(0.5f, 6.0f), r(0.2f, 0.6f);
        for (int i = 0; i < kSpheres; ++i) {
            s.spheres.push_back({xz(rng), y(rng), xz(rng)});
            s.radii.push_back(r(rng));
        }
        // One more vertex than quads on each side, hence the <=: 33 x 33 = 1,089 vertices for 32 x
        // 32 quads.
        for (int z = 0; z <= kGrid; ++z)
            for (int x = 0; x <= kGrid; ++x) {
                // Maps 0..32 onto -20..20 in steps of 1.25, so index 16 lands on 0.
                const float fx = -kExtent + 2.0f * kExtent * float(x) / kGrid;
                const float fz = -kExtent + 2.0f * kExtent * float(z) / kGrid;
                s.vertices.push_back({fx, 0.3f * std::sin(fx * 0.5f) * std::cos(fz * 0.5f), fz});
            }
        for (int z = 0; z < kGrid; ++z)
            for (int x = 0; x < kGrid; ++x) {
                // A row holds kGrid + 1 vertices, so the next row is 33 further on: the quad at x
                // = 2, z = 1 has a = 35, b = 36, c = 68, d = 69. Both triangles share the edge b-c
                // and wind the same way, with normals pointing up.
                const uint32_t a = uint32_t(z * (kGrid + 1) + x), b = a + 1, c = a + kGrid + 1, d = c + 1;
                s.indices.insert(s.indices.end(), {a, c, b, b, c, d});
            }
        for (int i = 0; i < kRays; ++i) {
            // Aims at a point at height 0 within the terrain's square, so the rays slope down
            // through the spheres towards the ground.
            const glm::vec3 target(xz(rng), 0.0f, xz(rng));
            s.directions.push_back(glm::normalize(target - s.origin));
        }
        return s;
    }();
    return scene;
}

void BM_PhysicsWorldRaycasts(benchmark::State& state) {
    const Scene& s = TheScene();
    eng::PhysicsWorld world;
    for (int i = 0; i < kSpheres; ++i) {
        eng::ColliderDesc d = eng::ColliderDesc::Sphere(s.radii[size_t(i)]);
        d.layer = 1;
        eng::Pose p;
        p.position = s.spheres[size_t(i)];
        world.CreateCollider(d, p);
    }
    eng::ColliderDesc terrain = eng::ColliderDesc::Mesh(s.vertices, s.indices);
    terrain.layer = 2;
    world.CreateCollider(terrain, eng::Pose{});
    // One bit per layer number: layers 1 and 2 give 6. The Bullet version passes the same bits as
    // its collision groups.
    const uint32_t mask = (1u << 1) | (1u << 2);
    int hits = 0;
    for (auto _ : state) {
        // Reset each round, so the counter shows the hits of one fan, from 0 to 60, and not a
        // total that grows with the iterations.
        hits = 0;
        for (const glm::vec3& dir : s.directions) {
            // The farthest possible target is about 56 units from the origin, so a length of 100
            // reaches the ground on every ray.
            const auto hit = world.Raycast(s.origin, dir, 100.0f, mask);
            hits += hit.has_value() ? 1 : 0;
            benchmark::DoNotOptimize(hit);
        }
    }
    state.counters["hits"] = hits;
}

void BM_DirectBulletRaycasts(benchmark::State& state) {
    const Scene& s = TheScene();
    // The mesh's arrays outlive the world that reads them.
    std::vector<btScalar> verts;
    // Copied into tightly packed btScalar values, because Bullet can be built with float or
    // double; the stride given to the mesh relies on this packing.
    for (const glm::vec3& v : s.vertices) verts.insert(verts.end(), {v.x, v.y, v.z});
    std::vector<int> idx(s.indices.begin(), s.indices.end());
    btTriangleIndexVertexArray mesh(int(idx.size() / 3), idx.data(), 3 * sizeof(int), int(s.vertices.size()),
                                    verts.data(), 3 * sizeof(btScalar));
    bench::BareBullet bullet;
    bullet.AddSpheres(s.spheres, s.radii, 1 << 1);
    // The mesh stays where its vertices are, as it does with the default pose on the engine's
    // side. The flag asks Bullet for its compressed bounding-box tree.
    bullet.Add(std::make_unique<btBvhTriangleMeshShape>(&mesh, true), btTransform::getIdentity(), 1 << 2);
    bullet.Settle();
    std::vector<btVector3> ends;
    // Bullet casts between two points, so each end is the origin plus 100 times the direction, the
    // same ray as on the engine's side. Converting them here keeps that work out of the timed
    // loop.
    for (const glm::vec3& dir : s.directions) ends.push_back(bench::ToBt(s.origin + dir * 100.0f));
    const int mask = (1 << 1) | (1 << 2);
    int hits = 0;
    for (auto _ : state) hits = bullet.CastClosest(bench::ToBt(s.origin), ends, mask);
    // Compare this with the engine's hits: a clear difference means the two are not doing the same
    // work, and then their times cannot be compared.
    state.counters["hits"] = hits;
}

// One fixed step of a scene like a level's: 1,000 static spheres that follow a turning object
// (each moved every step), the terrain mesh, 20 dynamic balls, and the events drained.
void BM_StepWithMovingStatics(benchmark::State& state) {
    const Scene& s = TheScene();
    eng::PhysicsWorld world;
    std::vector<eng::ColliderHandle> followers;
    for (int i = 0; i < kSpheres; ++i) {
        eng::Pose p;
        p.position = s.spheres[size_t(i)];
        followers.push_back(world.CreateCollider(eng::ColliderDesc::Sphere(s.radii[size_t(i)]), p));
    }
    world.CreateCollider(eng::ColliderDesc::Mesh(s.vertices, s.indices), eng::Pose{});
    for (int i = 0; i < 20; ++i) {
        eng::Pose p;
        // Five columns by four rows at height 8: ball 7 starts at x = 0, z = -2. With a radius of
        // 0.4 the lowest point is 7.6, above the highest sphere top, so the balls start clear and
        // fall.
        p.position = {float(i % 5) * 2.0f - 4.0f, 8.0f, float(i / 5) * 2.0f - 4.0f};
        const eng::BodyHandle b = world.CreateBody(eng::BodyDesc{}, p);
        world.CreateCollider(eng::ColliderDesc::Sphere(0.4f), p, b);
    }
    float angle = 0.0f;
    size_t events = 0;
    for (auto _ : state) {
        angle += 0.01f;
        const glm::quat turn = glm::angleAxis(angle, glm::vec3(0, 1, 0));
        for (int i = 0; i < kSpheres; ++i) {
            eng::Pose p;
            // Turns the original position by the whole angle instead of moving the last pose a
            // little, so rounding errors do not build up. At 20 units from the axis, one step
            // moves a sphere about 0.2.
            p.position = turn * s.spheres[size_t(i)];
            world.SetColliderPose(followers[size_t(i)], p);
        }
        world.Step(0.02f);
        // Emptying the queue is part of the timed step and keeps events from piling up over the
        // iterations.
        eng::ContactEvent e;
        while (world.PollEvent(e)) ++events;
    }
    // The total divided by the steps taken, so it is an average and can be a fraction.
    state.counters["events/step"] = benchmark::Counter(double(events) / double(state.iterations()));
}

}  // namespace

BENCHMARK(BM_DirectBulletRaycasts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsWorldRaycasts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepWithMovingStatics)->Unit(benchmark::kMicrosecond);

// Written out instead of using BENCHMARK_MAIN because the run needs its own reporter, which is
// asked for the comparison afterwards.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Finds results by benchmark name, so these strings have to match the registered functions. It
    // must follow the run, which is what fills the reporter.
    reporter.PrintBeside("60 rays, 1,000 static spheres and a mesh", "BM_PhysicsWorldRaycasts",
                         {{"Bullet", "BM_DirectBulletRaycasts"}});
    benchmark::Shutdown();
    return 0;
}
