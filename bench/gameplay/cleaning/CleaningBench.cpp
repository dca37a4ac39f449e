// The cleaning loop's hot frames with 1,000 suds (and 250 and 4,000) on an object riding a
// spinning turntable:
//  - a washing frame: the hose's fan of 60 rays cast through the engine and damaging the suds it
//    reaches, plus the whole world step (turntable, suds, physics sync, every game component);
//  - what a competent Bullet user would write for the same turn and the same rays, measured in
//    the same run: the suds as children of one compound shape that is turned as a whole, and the
//    suds as static spheres with the rays turned into the turntable's frame instead; the naive
//    form (every sphere moved each frame) and the rays alone are listed too;
//  - a soaping frame (every sud regrown) and a washing frame in which suds burst;
//  - spawning a target with 1,000 stored placements from the pool.
// Every malloc, calloc and realloc is counted (Bullet allocates through malloc, not operator
// new); steady frames must make none. The ratios to the better baseline are printed at the end.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/common/BareBullet.h"
#include "bench/common/CountingAllocator.h"
#include "bench/common/RatioReporter.h"
#include "core/events/GameplayEvents.h"
#include "core/savedata/ProjectSaveData.h"
#include "core/savedata/SaveDataManager.h"
#include "core/savedata/Services.h"
#include "core/savedata/Umbrella.h"
#include "core/singletons/SceneSingleton.h"
#include "economy/UpgradeData.h"
#include "economy/UpgradeManager.h"
#include "gameplay/cleaning/CleaningTarget.h"
#include "gameplay/cleaning/HoseController.h"
#include "gameplay/cleaning/Rotator.h"
#include "gameplay/cleaning/Sud.h"
#include "gameplay/cleaning/SudsPool.h"
#include "gameplay/root/GameManager.h"
#include "gameplay/root/LocalGameSettings.h"
#include "platform/content/Contexts.h"
#include "platform/content/Resources.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/World.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/prefs/Preferences.h"
#include "tests/support/Fields.h"
#include "tests/support/GameServices.h"

namespace {

constexpr int kSuds = 1000;
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kBodyRadius = 2.0f;
constexpr float kSudSize = 0.35f;
const eng::Vector3 kCamera{0.0f, 0.0f, -10.0f};
const eng::Vector3 kAim{0.0f, 0.0f, -2.0f};

class NullHaptics : public PLCore::IHapticsService {
public:
    void Trigger(PLCore::HapticType) override { ++pulses; }
    void TriggerBurst(int, float, PLCore::HapticType, bool) override {}
    bool Supported() const override { return true; }
    bool Enabled() const override { return true; }
    void SetEnabled(bool) override {}
    int pulses = 0;
};

void ApplyFields(eng::Object& target, const nlohmann::json& fields) {
    const std::string why = testkit::SetFields(target, fields, true);
    if (!why.empty()) {
        std::fprintf(stderr, "%s: %s\n", target.GetType().Name().c_str(), why.c_str());
        std::abort();
    }
}

// 1,000 placements spread evenly over the body's sphere (a Fibonacci lattice).
std::vector<CleaningTarget::SoapBubblePosData> Placements(int count) {
    std::vector<CleaningTarget::SoapBubblePosData> out;
    const float golden = 3.14159265f * (3.0f - std::sqrt(5.0f));
    // More suds sit closer together at the same size, as a denser template would place them.
    const float size = kSudSize * std::sqrt(static_cast<float>(kSuds) / static_cast<float>(count));
    for (int i = 0; i < count; ++i) {
        const float y = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
        const float r = std::sqrt(1.0f - y * y);
        const float a = golden * static_cast<float>(i);
        out.emplace_back(eng::Vector3(r * std::cos(a), y, r * std::sin(a)) * (kBodyRadius + 0.05f), eng::Vector3(size));
    }
    return out;
}

struct Scene {
    testkit::GameServices services{std::string(LATHER_SOURCE_DIR) + "/content"};
    NullHaptics haptics;
    eng::PhysicsSystem physics;
    eng::World world;
    eng::LogCapture quiet;  // the scene has no level flow, which the target asks for once
    GameManager* root = nullptr;
    LocalGameSettings* settings = nullptr;
    SudsPool* pool = nullptr;
    eng::GameObject* turntable = nullptr;
    CleaningTarget* target = nullptr;
    HoseController* hose = nullptr;

    template <class T>
    T* Make(eng::GameObject* object, const nlohmann::json& fields) {
        object->SetActive(false);
        T* component = object->AddComponent<T>();
        ApplyFields(*component, fields);
        object->SetActive(true);
        return component;
    }

    int suds = kSuds;

    explicit Scene(bool spawnTarget = true, int sudCount = kSuds, bool spin = true) : suds(sudCount) {
        PLCore::Umbrella::Instance().InitialiseHapticsUmbrella(&haptics);
        eng::World::SetCurrent(&world);
        world.AddSystem(&physics);

        eng::GameObject* rootObject = world.CreateGameObject("GameRoot");
        rootObject->SetActive(false);
        root = rootObject->AddComponent<GameManager>();
        ApplyFields(*root, {{"m_localGameSettings", "Settings/LocalGameSettings"}});
        root->DesignArena = true;  // skip the root's screens and upgrades
        rootObject->SetActive(true);
        root->DesignArena = false;
        settings = root->GetLocalGameSettings();
        // No coins: a coin is a new object by design, and this measures the suds and the rays.
        if (settings) settings->GiveCoinEveryX = std::int64_t(1) << 40;
        if (settings && !spin) settings->TurnTableSpeed = 0.0f;
        PLGameplay::UpgradeManager::Instance()->Register(
            "upgrade_spray", eng::Resources::Load<PLGameplay::UpgradeData>("Upgrades/upgrade_spray"));
        pool = Make<SudsPool>(world.CreateGameObject("SudsPool"), {{"m_sud", "Prefabs/Suds/Sud"}});

        turntable = world.CreateGameObject("Turntable");
        Make<Rotator>(turntable, nlohmann::json::object());

        eng::GameObject* body = world.CreateGameObject("HoseBody");
        body->GetTransform().SetPosition({0.0f, -2.0f, -8.0f});
        world.CreateGameObject("Marker");
        eng::GameObject* nozzle = world.CreateGameObject("Nozzle", &body->GetTransform());
        // 60 rays across the spray value's fan.
        const float radius = PLGameplay::UpgradeManager::Instance()->GetValue("upgrade_spray", -1);
        hose = Make<HoseController>(nozzle, {{"m_rayTransform", "/Marker"}, {"m_rayDistMulti", 2.0f * radius / 60.0f}});
        world.Step(kFrame);
        if (spawnTarget) {
            SpawnTarget();
            world.Step(kFrame);
        }
    }

    // The target object, set to wake: its set-up runs in the next frame.
    void SpawnTarget() {
        eng::GameObject* object = world.CreateGameObject("Target", &turntable->GetTransform());
        object->SetActive(false);
        eng::GameObject* bodyObject = world.CreateGameObject("Body", &object->GetTransform());
        bodyObject->SetTag("Target");
        bodyObject->GetTransform().SetLocalScale(eng::Vector3(2.0f * kBodyRadius));
        bodyObject->AddComponent<eng::SphereCollider>();
        world.CreateGameObject("Suds", &object->GetTransform());
        target = object->AddComponent<CleaningTarget>();
        ApplyFields(*target, {{"m_sudsParent", "/Turntable/Target/Suds"}});
        target->SoapBubbleData() = Placements(suds);
        object->SetActive(true);
    }

    // Back to the pool, target gone.
    void RemoveTarget() {
        eng::Transform* parent = target->SudsParent();
        while (parent->ChildCount() > 0) pool->OnSudDestroyed(parent->GetChild(0)->GetComponent<Sud>());
        world.Destroy(&target->GetGameObject());
        world.Step(kFrame);
        target = nullptr;
    }

    void FinishSoaping() {
        target->GrowBubbles(1.0f);
        GameplayEvents::SendFinisedSoapingEvent();
        hose->EnableHose(true);
    }

    // Suds that shrink and burst no more: their health never falls near zero.
    void Harden() {
        eng::Transform* parent = target->SudsParent();
        for (int i = 0; i < parent->ChildCount(); ++i)
            parent->GetChild(i)->GetComponent<Sud>()->m_currentHealth = 1e12f;
    }

    void WashFrame() {
        hose->UpdateHose(kAim, kCamera);
        world.Step(kFrame);
    }

    ~Scene() { testkit::GameServices::Empty(world, kFrame); }
};

void ReportAllocations(benchmark::State& state, long long allocations, const char* label) {
    const double perFrame = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] = benchmark::Counter(perFrame);
    std::printf("%s: %lld allocations over %lld frames (%.3f per frame)\n", label, allocations,
                static_cast<long long>(state.iterations()), perFrame);
}

void WashingFrame(benchmark::State& state, bool spin) {
    Scene scene(true, static_cast<int>(state.range(0)), spin);
    scene.FinishSoaping();
    scene.Harden();
    for (int i = 0; i < 120; ++i) scene.WashFrame();
    const long long before = bench::Allocations();
    for (auto _ : state) scene.WashFrame();
    ReportAllocations(state, bench::Allocations() - before, "washing frame");
    state.counters["rays"] = scene.hose->LastRayCount();
    state.counters["suds"] = scene.target->GetNumSuds();
}

void BM_WashingFrame(benchmark::State& state) { WashingFrame(state, true); }
void BM_WashingFrameStatic(benchmark::State& state) { WashingFrame(state, false); }

// Suds actually shrink and burst (back to the pool, reported to the target).
void BM_WashingFrameWithBursts(benchmark::State& state) {
    Scene scene;
    scene.FinishSoaping();
    for (int i = 0; i < 30; ++i) scene.WashFrame();
    const int sudsBefore = scene.target->GetNumSuds();
    const long long before = bench::Allocations();
    for (auto _ : state) {
        if (scene.target->IsClean()) {
            state.SkipWithError("the object came clean; the fan covers too much of it");
            break;
        }
        scene.WashFrame();
    }
    ReportAllocations(state, bench::Allocations() - before, "washing frame with bursts");
    state.counters["burst"] = sudsBefore - scene.target->GetNumSuds();
}

void BM_SoapingFrame(benchmark::State& state) {
    Scene scene;
    float ratio = 0.0f;
    for (int i = 0; i < 60; ++i) {
        scene.target->GrowBubbles(ratio += 0.001f);
        scene.world.Step(kFrame);
    }
    const long long before = bench::Allocations();
    for (auto _ : state) {
        ratio = ratio >= 1.0f ? 0.0f : ratio + 0.001f;
        scene.target->GrowBubbles(ratio);
        scene.world.Step(kFrame);
    }
    ReportAllocations(state, bench::Allocations() - before, "soaping frame");
}

// From the target waking to its 1,000 suds placed, shrunk and in physics (one frame).
void BM_SpawnTarget(benchmark::State& state) {
    Scene scene(false);
    for (auto _ : state) {
        scene.SpawnTarget();
        scene.world.Step(kFrame);
        state.PauseTiming();
        if (scene.target->GetNumSuds() != scene.suds) state.SkipWithError("not every sud was placed");
        scene.RemoveTarget();
        state.ResumeTiming();
    }
}

// The same spheres and the same 60 rays, directly on Bullet, in the forms a Bullet user would
// choose between.
enum class BulletForm { Naive, Compound, RaysInTurntableFrame };

struct BulletScene {
    bench::BareBullet bullet;
    BulletForm form;
    btCollisionObject* turned = nullptr;  // the compound
    std::vector<eng::Vector3> local;      // positions relative to the turntable
    std::vector<btVector3> ends;
    btVector3 from;
    float angle = 0.0f;
    int mask = -1;

    BulletScene(Scene& scene, BulletForm bulletForm) : form(bulletForm) {
        mask = eng::LayerMask::GetMask({"Sud", "SudsAndWaterCollision"});
        std::vector<float> radii;
        local.push_back(eng::Vec3::zero);
        radii.push_back(kBodyRadius);
        eng::Transform* parent = scene.target->SudsParent();
        const eng::Quaternion unturn = glm::inverse(scene.turntable->GetTransform().Rotation());
        for (int i = 0; i < parent->ChildCount(); ++i) {
            eng::Transform* sud = parent->GetChild(i);
            local.push_back(unturn * sud->Position());
            radii.push_back(0.5f * sud->LossyScale().x);
            if (radii.back() <= 0.0f) throw std::logic_error("a baseline sud has no size");
        }
        if (form == BulletForm::Compound) turned = bullet.AddSphereCompound(local, radii, mask);
        else bullet.AddSpheres(local, radii, mask);
        bullet.Settle();
        // The hose's own rays: camera to the fan segment around the aim point.
        const float radius = scene.hose->Radius();
        const float spacing = 2.0f * radius / 60.0f;
        from = bench::ToBt(kCamera);
        for (float a = -radius; a < radius; a += spacing) {
            const eng::Vector3 d = eng::Vec3::Normalized(kAim + eng::Vector3(a, 0.0f, 0.0f) - kCamera);
            ends.push_back(bench::ToBt(kCamera + d * HoseController::MAX_RAY_DIST));
        }
    }

    // One frame: the turntable turns, then the fan is cast.
    int Frame() {
        angle += 0.4f * 3.14159265f / 180.0f;
        const btTransform turn(btQuaternion(btVector3(0, 1, 0), angle));
        switch (form) {
            case BulletForm::Naive:
                // Every sphere turned with the turntable, each its own object.
                for (size_t i = 0; i < bullet.objects.size(); ++i) {
                    bullet.objects[i]->setWorldTransform(
                        turn * btTransform(btQuaternion::getIdentity(), bench::ToBt(local[i])));
                    bullet.world.updateSingleAabb(bullet.objects[i].get());
                }
                return bullet.CastClosest(from, ends, mask);
            case BulletForm::Compound:
                // One object turned as a whole; its children never move within it.
                turned->setWorldTransform(turn);
                bullet.world.updateSingleAabb(turned);
                return bullet.CastClosest(from, ends, mask);
            case BulletForm::RaysInTurntableFrame:
                // Nothing moves: the rays are turned the other way instead.
                return bullet.CastClosest(from, ends, mask, turn.inverse());
        }
        return 0;
    }
};

void BulletFrames(benchmark::State& state, BulletForm form) {
    Scene scene(true, static_cast<int>(state.range(0)));
    // The suds at the size our washing frame meets them: a target starts with every sud shrunk.
    scene.FinishSoaping();
    BulletScene bullet(scene, form);
    int hits = 0;
    for (auto _ : state) hits = bullet.Frame();
    state.counters["rays"] = static_cast<double>(bullet.ends.size());
    state.counters["hits"] = hits;
}

// A soaping frame on bare Bullet: the suds as children of one compound, every sphere regrown to
// the frame's ratio, the compound's child tree and bounds kept right for the rays that follow.
void BM_BulletSoapingCompound(benchmark::State& state) {
    Scene scene;
    scene.FinishSoaping();
    const int mask = eng::LayerMask::GetMask({"Sud", "SudsAndWaterCollision"});
    std::vector<eng::Vector3> centres;
    std::vector<float> full;
    eng::Transform* parent = scene.target->SudsParent();
    for (int i = 0; i < parent->ChildCount(); ++i) {
        centres.push_back(parent->GetChild(i)->Position());
        full.push_back(0.5f * parent->GetChild(i)->LossyScale().x);
    }
    bench::BareBullet bullet;
    btCollisionObject* object = bullet.AddSphereCompound(centres, full, mask);
    bullet.Settle();
    float ratio = 0.06f;
    for (auto _ : state) {
        ratio = ratio >= 1.0f ? 0.0f : ratio + 0.001f;
        btCompoundShape& compound = *bullet.compound;
        for (int i = 0; i < compound.getNumChildShapes(); ++i) {
            static_cast<btSphereShape*>(compound.getChildShape(i))->setUnscaledRadius(full[size_t(i)] * ratio);
            compound.updateChildTransform(i, compound.getChildTransform(i), false);
        }
        compound.recalculateLocalAabb();
        bullet.world.updateSingleAabb(object);
        benchmark::ClobberMemory();
    }
    state.counters["suds"] = static_cast<double>(centres.size());
}

// The analytic bound for the fan's work: every ray of a flat fan lies in one plane through the
// camera, so only suds whose spheres cross that plane can be hit. Cull by the plane (turned into
// the turntable's frame, so the suds never move); each sud left cuts a disc from the plane, seen
// from the camera across an angle, and only the rays within that angle are tested against it.
// No engine, no Bullet. `moving`: the turntable turns each frame.
void WashingBound(benchmark::State& state, bool moving) {
    Scene scene(true, static_cast<int>(state.range(0)));
    scene.FinishSoaping();
    std::vector<glm::vec4> suds;  // centre in the turntable's frame, radius
    eng::Transform* parent = scene.target->SudsParent();
    const eng::Quaternion unturn = glm::inverse(scene.turntable->GetTransform().Rotation());
    for (int i = 0; i < parent->ChildCount(); ++i) {
        eng::Transform* sud = parent->GetChild(i);
        suds.emplace_back(unturn * sud->Position(), 0.5f * sud->LossyScale().x);
    }
    suds.emplace_back(eng::Vec3::zero, kBodyRadius);  // the body hides what lies behind it
    const float radius = scene.hose->Radius();
    const float spacing = 2.0f * radius / 60.0f;
    std::vector<eng::Vector3> directions;
    for (float a = -radius; a < radius; a += spacing)
        directions.push_back(eng::Vec3::Normalized(kAim + eng::Vector3(a, 0.0f, 0.0f) - kCamera));
    // The fan's plane and each ray's angle in it (the fan is cast in order, so they ascend).
    const eng::Vector3 u0 = directions.front();
    const eng::Vector3 n0 = eng::Vec3::Normalized(glm::cross(u0, directions.back()));
    const eng::Vector3 v0 = glm::cross(n0, u0);
    std::vector<float> angles;
    for (const eng::Vector3& d : directions) angles.push_back(std::atan2(glm::dot(d, v0), glm::dot(d, u0)));
    std::vector<float> best(directions.size());
    std::vector<int> nearest(directions.size());
    float angle = 0.0f;
    int hits = 0, candidates = 0;
    for (auto _ : state) {
        if (moving) angle += 0.4f * 3.14159265f / 180.0f;
        const eng::Quaternion into = glm::angleAxis(-angle, eng::Vector3(0, 1, 0));
        const eng::Vector3 o = into * kCamera, n = into * n0, u = into * u0, v = into * v0;
        std::fill(best.begin(), best.end(), HoseController::MAX_RAY_DIST);
        std::fill(nearest.begin(), nearest.end(), -1);
        candidates = 0;
        for (size_t i = 0; i < suds.size(); ++i) {
            const eng::Vector3 m = eng::Vector3(suds[i]) - o;
            const float h = glm::dot(n, m), r = suds[i].w;
            if (std::abs(h) >= r) continue;
            ++candidates;
            const float x = glm::dot(m, u), y = glm::dot(m, v);
            const float disc2 = r * r - h * h, l2 = x * x + y * y;
            size_t lo = 0, hi = angles.size();
            if (l2 > disc2) {
                const float mid = std::atan2(y, x), half = std::asin(std::sqrt(disc2 / l2));
                lo = size_t(std::lower_bound(angles.begin(), angles.end(), mid - half) - angles.begin());
                hi = size_t(std::upper_bound(angles.begin(), angles.end(), mid + half) - angles.begin());
            }
            const eng::Vector3 c = eng::Vector3(suds[i]);
            for (size_t k = lo; k < hi; ++k) {
                const eng::Vector3 d = into * directions[k];
                const eng::Vector3 w = o - c;
                const float b = glm::dot(w, d);
                const float q = b * b - (glm::dot(w, w) - r * r);
                if (q < 0.0f) continue;
                const float t = -b - std::sqrt(q);
                if (t >= 0.0f && t < best[k]) {
                    best[k] = t;
                    nearest[k] = int(i);
                }
            }
        }
        hits = 0;
        for (int k : nearest) hits += k >= 0 && size_t(k) + 1 < suds.size() ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.counters["candidates"] = candidates;
    state.counters["sud_hits"] = hits;
}

void BM_WashingBoundStatic(benchmark::State& state) { WashingBound(state, false); }
void BM_WashingBoundMoving(benchmark::State& state) { WashingBound(state, true); }

void BM_BulletCompound(benchmark::State& state) { BulletFrames(state, BulletForm::Compound); }
void BM_BulletRaysInTurntableFrame(benchmark::State& state) { BulletFrames(state, BulletForm::RaysInTurntableFrame); }
void BM_BulletNaiveSpin(benchmark::State& state) { BulletFrames(state, BulletForm::Naive); }

}  // namespace

BENCHMARK(BM_BulletCompound)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletRaysInTurntableFrame)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletNaiveSpin)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WashingBoundStatic)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WashingBoundMoving)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WashingFrame)->Arg(250)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WashingFrameStatic)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WashingFrameWithBursts)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_SoapingFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletSoapingCompound)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpawnTarget)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double perSud[3] = {0, 0, 0};
    const int counts[3] = {250, 1000, 4000};
    for (int i = 0; i < 3; ++i) {
        const std::string n = "/" + std::to_string(counts[i]);
        reporter.PrintBeside("washing frame, " + std::to_string(counts[i]) + " suds", "BM_WashingFrame" + n,
                             {{"Bullet compound", "BM_BulletCompound" + n},
                              {"Bullet rays in the turntable's frame", "BM_BulletRaysInTurntableFrame" + n}});
        perSud[i] = reporter.Time("BM_WashingFrame" + n) / counts[i];
    }
    if (perSud[0] > 0 && perSud[1] > 0 && perSud[2] > 0)
        std::printf("washing frame cost per sud: %.3f us at 250, %.3f us at 1,000, %.3f us at 4,000\n", perSud[0],
                    perSud[1], perSud[2]);
    for (const char* n : {"/1000", "/4000", "/16000"}) {
        reporter.PrintBeside(std::string("washing frame against the bound, static, ") + (n + 1) + " suds",
                             std::string("BM_WashingFrameStatic") + n,
                             {{"analytic bound", std::string("BM_WashingBoundStatic") + n}});
        reporter.PrintBeside(std::string("washing frame against the bound, moving, ") + (n + 1) + " suds",
                             std::string("BM_WashingFrame") + n,
                             {{"analytic bound", std::string("BM_WashingBoundMoving") + n}});
    }
    reporter.PrintBeside("soaping frame, 1000 suds", "BM_SoapingFrame",
                         {{"Bullet compound regrown", "BM_BulletSoapingCompound"}});
    reporter.PrintBeside("washing frame, 1000 suds, beside the naive form", "BM_WashingFrame/1000",
                         {{"Bullet moving every sphere", "BM_BulletNaiveSpin/1000"}});
    benchmark::Shutdown();
    return 0;
}
