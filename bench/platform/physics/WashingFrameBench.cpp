// One washing frame: 1,000 sphere colliders under a turning parent (the suds on the object on
// the turntable), the parent turned, then a fan of 60 rays cast against the suds' layer. Once
// through the engine's components and Physics::Raycast, once on a bare Bullet world that moves
// 1,000 collision objects and casts the same rays (with Bullet's default broadphase, and with
// pairs found per step as the engine does); the ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <btBulletCollisionCommon.h>

#include "platform/core/Engine.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSystem.h"

namespace {

constexpr int kSuds = 1000;
constexpr int kRays = 60;
constexpr int kLayer = 8;
constexpr float kTurnDegrees = 1.0f;

struct Layout {
    std::vector<glm::vec3> local;  // sud positions in the parent's space
    std::vector<float> radius;
    glm::vec3 camera{0.0f, 1.5f, -8.0f};
    std::vector<glm::vec3> directions;  // the fan, left to right across the object
};

const Layout& TheLayout() {
    static const Layout layout = [] {
        Layout l;
        std::mt19937 rng(77);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f), size(0.12f, 0.25f);
        while (int(l.local.size()) < kSuds) {
            glm::vec3 p(unit(rng), unit(rng), unit(rng));
            const float len = glm::length(p);
            if (len < 0.1f || len > 1.0f) continue;
            l.local.push_back(p / len * 2.0f);  // on a sphere of radius 2
            l.radius.push_back(size(rng));
        }
        for (int i = 0; i < kRays; ++i) {
            const float a = -2.2f + 4.4f * float(i) / float(kRays - 1);
            l.directions.push_back(glm::normalize(glm::vec3(a, 0.3f, 0.0f) - l.camera));
        }
        return l;
    }();
    return layout;
}

void BM_WashingFrameComponents(benchmark::State& state) {
    const Layout& l = TheLayout();
    eng::PhysicsSystem physics;
    eng::World world;
    world.AddSystem(&physics);
    eng::World::SetCurrent(&world);
    eng::GameObject* target = world.CreateGameObject("Target");
    for (int i = 0; i < kSuds; ++i) {
        eng::GameObject* sud = world.CreateGameObject("Sud", &target->GetTransform());
        sud->SetLayer(kLayer);
        sud->GetTransform().SetLocalPosition(l.local[size_t(i)]);
        sud->AddComponent<eng::SphereCollider>()->SetRadius(l.radius[size_t(i)]);
    }
    float angle = 0.0f;
    int hits = 0;
    for (auto _ : state) {
        angle += kTurnDegrees;
        target->GetTransform().SetLocalRotation(eng::Quat::Euler(0.0f, angle, 0.0f));
        hits = 0;
        for (const glm::vec3& d : l.directions) {
            eng::RaycastHit hit;
            if (eng::Physics::Raycast(l.camera, d, hit, 50.0f, 1 << kLayer)) ++hits;
            benchmark::DoNotOptimize(hit.point);
        }
    }
    state.counters["hits"] = hits;
    world.RemoveSystem(&physics);
}

// The same with the hose's effect: every sud a ray hits shrinks (a new scale for its collider
// before the next ray), and one that gets too small grows back to full size.
void BM_WashingFrameComponentsShrinking(benchmark::State& state) {
    const Layout& l = TheLayout();
    eng::PhysicsSystem physics;
    eng::World world;
    world.AddSystem(&physics);
    eng::World::SetCurrent(&world);
    eng::GameObject* target = world.CreateGameObject("Target");
    for (int i = 0; i < kSuds; ++i) {
        eng::GameObject* sud = world.CreateGameObject("Sud", &target->GetTransform());
        sud->SetLayer(kLayer);
        sud->GetTransform().SetLocalPosition(l.local[size_t(i)]);
        sud->AddComponent<eng::SphereCollider>()->SetRadius(l.radius[size_t(i)]);
    }
    float angle = 0.0f;
    int hits = 0;
    for (auto _ : state) {
        angle += kTurnDegrees;
        target->GetTransform().SetLocalRotation(eng::Quat::Euler(0.0f, angle, 0.0f));
        hits = 0;
        for (const glm::vec3& d : l.directions) {
            eng::RaycastHit hit;
            if (!eng::Physics::Raycast(l.camera, d, hit, 50.0f, 1 << kLayer)) continue;
            ++hits;
            eng::Transform& t = hit.transform->GetTransform();
            const float s = t.LocalScale().x * 0.9f;
            t.SetLocalScale(eng::Vector3(s < 0.3f ? 1.0f : s));
        }
    }
    state.counters["hits"] = hits;
    world.RemoveSystem(&physics);
}

// A soaping frame: every sud grows a little (each collider gets a new scale), then the
// changes are pushed, as the next query or step would.
void BM_SoapingFrameComponents(benchmark::State& state) {
    const Layout& l = TheLayout();
    eng::PhysicsSystem physics;
    eng::World world;
    world.AddSystem(&physics);
    eng::World::SetCurrent(&world);
    eng::GameObject* target = world.CreateGameObject("Target");
    std::vector<eng::Transform*> suds;
    for (int i = 0; i < kSuds; ++i) {
        eng::GameObject* sud = world.CreateGameObject("Sud", &target->GetTransform());
        sud->SetLayer(kLayer);
        sud->GetTransform().SetLocalPosition(l.local[size_t(i)]);
        sud->AddComponent<eng::SphereCollider>()->SetRadius(l.radius[size_t(i)]);
        suds.push_back(&sud->GetTransform());
    }
    float grown = 0.0f;
    for (auto _ : state) {
        grown = grown >= 1.0f ? 0.01f : grown + 0.01f;
        for (eng::Transform* t : suds) t->SetLocalScale(eng::Vector3(grown));
        eng::Physics::SyncTransforms();
    }
    world.RemoveSystem(&physics);
}

// Bare Bullet; with `deferred` its broadphase finds pairs at the next step instead of at every
// move, as the engine's world is set up, which shows the engine's own overhead.
void WashingFrameBullet(benchmark::State& state, bool deferred) {
    const Layout& l = TheLayout();
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    broadphase.m_deferedcollide = deferred;
    btCollisionWorld world(&dispatcher, &broadphase, &config);
    world.setForceUpdateAllAabbs(false);
    std::vector<std::unique_ptr<btSphereShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    for (int i = 0; i < kSuds; ++i) {
        shapes.push_back(std::make_unique<btSphereShape>(l.radius[size_t(i)]));
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shapes.back().get());
        const glm::vec3& p = l.local[size_t(i)];
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
        world.addCollisionObject(o.get(), 1 << kLayer, -1);
        objects.push_back(std::move(o));
    }
    const btVector3 from(l.camera.x, l.camera.y, l.camera.z);
    float angle = 0.0f;
    int hits = 0;
    for (auto _ : state) {
        angle += kTurnDegrees;
        const btTransform parent(btQuaternion(btVector3(0, 1, 0), btScalar(angle * eng::Mathf::Deg2Rad)));
        for (int i = 0; i < kSuds; ++i) {
            const glm::vec3& p = l.local[size_t(i)];
            objects[size_t(i)]->setWorldTransform(parent *
                                                  btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            world.updateSingleAabb(objects[size_t(i)].get());
        }
        hits = 0;
        for (const glm::vec3& d : l.directions) {
            const glm::vec3 end = l.camera + d * 50.0f;
            const btVector3 to(end.x, end.y, end.z);
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            cb.m_collisionFilterGroup = -1;
            cb.m_collisionFilterMask = 1 << kLayer;
            world.rayTest(from, to, cb);
            if (cb.hasHit()) ++hits;
            benchmark::DoNotOptimize(cb.m_hitPointWorld);
        }
    }
    state.counters["hits"] = hits;
    for (auto& o : objects) world.removeCollisionObject(o.get());
}

void BM_WashingFrameBullet(benchmark::State& state) { WashingFrameBullet(state, false); }
void BM_WashingFrameBulletDeferredPairs(benchmark::State& state) { WashingFrameBullet(state, true); }

// Remembers each benchmark's time per iteration so the ratio can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

BENCHMARK(BM_WashingFrameBullet)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WashingFrameBulletDeferredPairs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WashingFrameComponents)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WashingFrameComponentsShrinking)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoapingFrameComponents)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto components = reporter.times.find("BM_WashingFrameComponents");
    for (const char* name : {"BM_WashingFrameBullet", "BM_WashingFrameBulletDeferredPairs"}) {
        const auto bullet = reporter.times.find(name);
        if (bullet != reporter.times.end() && components != reporter.times.end() && bullet->second > 0)
            std::printf("washing frame: components %.1f us, %s %.1f us, ratio %.2f\n", components->second, name + 3,
                        bullet->second, components->second / bullet->second);
    }
    benchmark::Shutdown();
    return 0;
}
