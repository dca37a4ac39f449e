// One washing frame of the engine alone: 1,000 sphere colliders under a turning parent (the suds
// on the object on the turntable), the parent turned, then a fan of 60 rays cast against the
// suds' layer through the components and Physics::Raycast. Beside it, in the same run, what a
// competent Bullet user would write for the same turn and rays: the spheres as children of one
// compound turned as a whole, and the spheres standing still with the rays turned into the
// parent's frame instead; the naive form (every sphere moved each frame) is listed too. The
// game's own washing frame, with every game component, is in bench/gameplay/cleaning.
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

enum class BulletForm { Compound, RaysInParentFrame, Naive };

void WashingFrameBullet(benchmark::State& state, BulletForm form) {
    const Layout& l = TheLayout();
    bench::BareBullet bullet;
    btCollisionObject* turned = nullptr;
    if (form == BulletForm::Compound) turned = bullet.AddSphereCompound(l.local, l.radius, 1 << kLayer);
    else bullet.AddSpheres(l.local, l.radius, 1 << kLayer);
    bullet.Settle();
    std::vector<btVector3> ends;
    for (const glm::vec3& d : l.directions) ends.push_back(bench::ToBt(l.camera + d * 50.0f));
    const btVector3 from = bench::ToBt(l.camera);
    float angle = 0.0f;
    int hits = 0;
    for (auto _ : state) {
        angle += kTurnDegrees;
        const btTransform parent(btQuaternion(btVector3(0, 1, 0), btScalar(angle * eng::Mathf::Deg2Rad)));
        switch (form) {
            case BulletForm::Compound:
                // One object turned as a whole; its children never move within it.
                turned->setWorldTransform(parent);
                bullet.world.updateSingleAabb(turned);
                hits = bullet.CastClosest(from, ends, 1 << kLayer);
                break;
            case BulletForm::RaysInParentFrame:
                // Nothing moves: the rays are turned the other way instead.
                hits = bullet.CastClosest(from, ends, 1 << kLayer, parent.inverse());
                break;
            case BulletForm::Naive:
                for (size_t i = 0; i < bullet.objects.size(); ++i) {
                    bullet.objects[i]->setWorldTransform(
                        parent * btTransform(btQuaternion::getIdentity(), bench::ToBt(l.local[i])));
                    bullet.world.updateSingleAabb(bullet.objects[i].get());
                }
                hits = bullet.CastClosest(from, ends, 1 << kLayer);
                break;
        }
    }
    state.counters["hits"] = hits;
}

void BM_WashingFrameBulletCompound(benchmark::State& state) { WashingFrameBullet(state, BulletForm::Compound); }
void BM_WashingFrameBulletRaysInParentFrame(benchmark::State& state) {
    WashingFrameBullet(state, BulletForm::RaysInParentFrame);
}
void BM_WashingFrameBulletNaive(benchmark::State& state) { WashingFrameBullet(state, BulletForm::Naive); }

}  // namespace

BENCHMARK(BM_WashingFrameBulletCompound)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WashingFrameBulletRaysInParentFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WashingFrameBulletNaive)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WashingFrameComponents)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WashingFrameComponentsShrinking)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoapingFrameComponents)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintBeside("washing frame, engine components, 1,000 spheres", "BM_WashingFrameComponents",
                         {{"Bullet compound", "BM_WashingFrameBulletCompound"},
                          {"Bullet rays in the parent's frame", "BM_WashingFrameBulletRaysInParentFrame"}});
    reporter.PrintBeside("washing frame, engine components, 1,000 spheres, beside the naive form",
                         "BM_WashingFrameComponents", {{"Bullet moving every sphere", "BM_WashingFrameBulletNaive"}});
    benchmark::Shutdown();
    return 0;
}
