// The small utilities: camera fitting (also on a resize), scene shortcuts, delayed
// self-destruction, trigger and call relays, the parent search, random points, the overlap test
// and the start-up of the platform SDKs.
#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "platform/content/Resources.h"
#include "platform/content/SceneManager.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Random.h"
#include "platform/core/Transform.h"
#include "platform/graphics/Camera.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/services/PlatformSdks.h"
#include "tests/toolkit/ToolkitFixture.h"
#include "toolkit/Utilities.h"

namespace {
namespace fs = std::filesystem;
using eng::Vector3;
using toolkittest::ExpectNear;

// Exercises small helpers around the engine: camera letterboxing, timed destruction, event relays,
// parent search, random points, overlap tests, scene loading and SDK start-up. Simple cases share
// a plain world, while collisions, scenes and SDKs have fixtures with a physics system, temporary
// content on disk or recording SDKs. The scene and SDK fixtures replace process-wide state and
// restore or clear it at the end, so that later tests do not inherit it. Effects that need frames,
// such as a resize, a destruction or a trigger entry, are checked after stepping the world.
class UtilitiesTest : public toolkittest::WorldTest {};

// The expected values correspond to a reference aspect of about 0.561. A 1080 x 2340 screen has
// 0.4615, so the height shrinks to 0.4615 / 0.561 = 0.823 and y = (1 - 0.823) / 2 = 0.089 centres
// it. Screens wider than the reference shrink the width in the same way and leave the height at 1.
TEST_F(UtilitiesTest, CameraAutoFitLetterboxesToTheReferenceAspect) {
    struct Case {
        int width, height;
        eng::Rect expected;
    } cases[] = {
        {1080, 1920, {0.00136f, 0, 0.99728f, 1}},  // a little wider than the reference
        {1080, 2340, {0, 0.08863f, 1, 0.82275f}},  // taller: bands above and below
        {1920, 1080, {0.34223f, 0, 0.31555f, 1}},  // a landscape window
        {0, 0, {0, 0, 1, 1}},                      // no screen yet
    };
    // A screen of zero size has no aspect to divide by, so that case has to yield the full
    // viewport instead of NaN.
    for (const Case& c : cases) {
        const eng::Rect r = CameraAutoFit::FitViewport(static_cast<float>(c.width), static_cast<float>(c.height));
        EXPECT_NEAR(r.x, c.expected.x, 1e-4f) << c.width << "x" << c.height;
        EXPECT_NEAR(r.y, c.expected.y, 1e-4f) << c.width << "x" << c.height;
        EXPECT_NEAR(r.width, c.expected.width, 1e-4f) << c.width << "x" << c.height;
        EXPECT_NEAR(r.height, c.expected.height, 1e-4f) << c.width << "x" << c.height;
    }
    // On a camera: before the first frame, and again when the window is resized.
    world.Input().screenWidth = 1080;
    world.Input().screenHeight = 2340;
    eng::GameObject* o = Make("Main Camera");
    auto* camera = o->AddComponent<eng::Camera>();
    o->AddComponent<CameraAutoFit>();
    Step();
    EXPECT_NEAR(camera->GetRect().height, 0.82275f, 1e-4f);
    // Only the input state changes here and nothing calls the component, so it has to notice the
    // new size by itself during the next step.
    world.Input().screenWidth = 1920;
    world.Input().screenHeight = 1080;
    Step();
    EXPECT_NEAR(camera->GetRect().width, 0.31555f, 1e-4f);
    EXPECT_NEAR(camera->GetRect().height, 1.0f, 1e-6f);
}

// Counts the frames after which the object still exists. For 0.25 s it survives the frames ending
// at 0.1 and 0.2 and goes in the one that reaches 0.3, which makes two. Zero and negative times
// end in the very first frame.
TEST_F(UtilitiesTest, KillMePleaseDestroysAfterItsTime) {
    struct Case {
        float killTime;
        int framesAlive;  // at 0.1 s frames: gone at the end of the frame the time is up in
    } cases[] = {{0, 0}, {0.5f, 4}, {0.25f, 2}, {-1, 0}};
    for (const Case& c : cases) {
        eng::GameObject* o = Make("Coin");
        o->SetActive(false);
        o->AddComponent<KillMePlease>()->SetKillTime(c.killTime);
        o->SetActive(true);
        // The reference turns false once the object is destroyed, which a raw pointer could not
        // show.
        eng::Ref<eng::GameObject> ref(o);
        int frames = 0;
        // The limit of 20 frames ends the loop if the object is never destroyed, and the count
        // then fails the check.
        while (ref && frames < 20) {
            Step(0.1f);
            if (ref) ++frames;
        }
        EXPECT_EQ(frames, c.framesAlive) << "kill time " << c.killTime;
    }
    // Deactivated meanwhile: it still goes.
    eng::GameObject* o = Make("Hidden");
    o->AddComponent<KillMePlease>()->SetKillTime(0.3f);
    eng::Ref<eng::GameObject> ref(o);
    // Hidden before the first step, the object is never active during a frame, so the countdown
    // cannot depend on updates that only active objects receive.
    o->SetActive(false);
    for (int i = 0; i < 4; ++i) Step(0.1f);
    EXPECT_FALSE(ref);
}

// The search looks at the object itself and then climbs. It passes Middle, which has no such
// component, and finds the one on Root; once the leaf has its own, that one wins. With no match up
// to the top it returns null.
TEST_F(UtilitiesTest, EventPropagatorAndComponentSearch) {
    eng::GameObject* root = Make("Root");
    eng::GameObject* middle = Make("Middle", &root->GetTransform());
    eng::GameObject* leaf = Make("Leaf", &middle->GetTransform());
    auto* rootProp = root->AddComponent<EventPropagator>();
    int fired = 0;
    rootProp->GetEvent().AddListener([&fired] { ++fired; });
    // Listeners run inside the call, so the count is checked without a step.
    rootProp->PropagateEvent();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(SceneObjectExtensions::GetComponentInSelfOrFirstParent<EventPropagator>(*leaf), rootProp);
    auto* own = leaf->AddComponent<EventPropagator>();
    EXPECT_EQ(SceneObjectExtensions::GetComponentInSelfOrFirstParent<EventPropagator>(*leaf), own);
    EXPECT_EQ(SceneObjectExtensions::GetComponentInSelfOrFirstParent<KillMePlease>(*leaf), nullptr);
}

TEST_F(UtilitiesTest, RandomPointsStayInside) {
    // A fixed seed makes the 500 samples the same in each run, so a failure can be repeated.
    eng::Random::InitState(7);
    eng::GameObject* o = Make("Sphere");
    o->GetTransform().SetPosition({5, 0, 0});
    o->GetTransform().SetLocalScale({2, 2, 2});
    auto* sphere = o->AddComponent<eng::SphereCollider>();
    sphere->SetRadius(1.5f);
    // The box is flat, with y from 2 to 2, so every sample must have y equal to exactly 2.
    const eng::Bounds box = eng::Bounds::FromMinMax({-1, 2, 3}, {1, 2, 4});
    for (int i = 0; i < 500; ++i) {
        // The collider radius of 1.5 is scaled by the transform's 2, giving a world radius of 3
        // around (5, 0, 0). Points computed without scale or position would be wrong even where
        // some happened to pass.
        EXPECT_LE(glm::distance(ColliderExtension::RandomPointInSphere(*sphere), Vector3(5, 0, 0)), 3.0f + 1e-4f);
        const Vector3 p = ColliderExtension::RandomPointInBounds(box);
        EXPECT_TRUE(p.x >= -1 && p.x <= 1 && p.y == 2 && p.z >= 3 && p.z <= 4) << p.x << " " << p.y << " " << p.z;
    }
}

class CollisionHelperTest : public toolkittest::WorldTest {
protected:
    eng::PhysicsSystem physics;
    CollisionHelperTest() { world.AddSystem(&physics); }
    ~CollisionHelperTest() override {
        // The colliders have to leave while the physics system still exists; it is destroyed
        // before the base's world.
        world.UnloadSceneObjects();
        world.RemoveSystem(&physics);
    }
    eng::GameObject* Box(const char* name, Vector3 p) {
        eng::GameObject* o = Make(name);
        o->GetTransform().SetPosition(p);
        o->AddComponent<eng::BoxCollider>();
        return o;
    }
};

TEST_F(CollisionHelperTest, OverlapWithOtherSpawnedObjects) {
    eng::GameObject* bare = Make("NoCollider");
    // A tested object without a collider counts as intersecting, even against an empty list. A
    // listed object without one is treated the other way and counts as clear, as a case below
    // shows.
    EXPECT_TRUE(CollisionHelper::DoesIntersectWithOtherSpawnedObjects(*bare, {}, 10));

    eng::GameObject* target = Box("Target", {0, 0, 0});
    eng::GameObject* overlapping = Box("Overlapping", {0.5f, 0, 0});
    eng::GameObject* apart = Box("Apart", {3, 0, 0});
    eng::GameObject* noCollider = Make("Plain");
    noCollider->GetTransform().SetPosition({0.2f, 0, 0});
    eng::GameObject* concave = Make("Concave");
    concave->GetTransform().SetPosition({0.3f, 0, 0});
    concave->AddComponent<eng::MeshCollider>()->SetMeshName("box");
    // Takes the new colliders and their positions through one physics frame before the queries.
    Step(0.02f);

    using Refs = std::vector<eng::Ref<eng::GameObject>>;
    // A hit needs both overlapping colliders and a centre distance strictly below the limit. The
    // overlapping box is 0.5 away, so a limit of 0.5 excludes it and 0.51 includes it, while the
    // box 3 away is within 10 but does not touch. The target itself and empty references in the
    // list are passed over.
    struct Case {
        const char* name;
        Refs objects;
        float distance;
        bool expected;
    } cases[] = {
        {"empty list", {}, 10, false},
        {"itself only", {target}, 10, false},
        {"an overlapping box", {apart, overlapping}, 10, true},
        {"overlapping but exactly at the distance", {overlapping}, 0.5f, false},
        {"overlapping, just inside the distance", {overlapping}, 0.51f, true},
        {"apart", {apart}, 10, false},
        {"no collider", {noCollider}, 10, false},
        {"destroyed", {eng::Ref<eng::GameObject>()}, 10, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CollisionHelper::DoesIntersectWithOtherSpawnedObjects(*target, c.objects, c.distance), c.expected)
            << c.name;
    eng::LogCapture log;
    // The mesh collider has not been made convex, so it is left out of the test and the answer is
    // false although the centres are only 0.3 apart. The message names the object concerned.
    EXPECT_FALSE(CollisionHelper::DoesIntersectWithOtherSpawnedObjects(*target, {concave}, 10));
    EXPECT_TRUE(log.Contains("Overlapping will happen. Concave needs a convex mesh collider")) << log.Text();
}

TEST_F(CollisionHelperTest, ExecuteWhenTriggeredFiresOnEntry) {
    eng::GameObject* zone = Make("Zone");
    auto* trigger = zone->AddComponent<eng::BoxCollider>();
    trigger->SetIsTrigger(true);
    auto* relay = zone->AddComponent<ExecuteWhenTriggered>();
    int fired = 0;
    relay->Events().AddListener([&fired] { ++fired; });
    eng::GameObject* ball = Make("Ball");
    ball->GetTransform().SetPosition({0, 3, 0});
    ball->AddComponent<eng::SphereCollider>();
    ball->AddComponent<eng::Rigidbody>();
    // Two seconds are enough for the ball to fall from y = 3 through the zone at the origin and
    // out below it, so entering, staying and leaving all happen before the count is read.
    for (int i = 0; i < 100; ++i) Step(0.02f);
    EXPECT_EQ(fired, 1);  // once on entry, not while inside or leaving
}

class SceneHelperTest : public toolkittest::WorldTest {
protected:
    fs::path root, previousRoot;
    eng::ProjectSettings previousSettings;
    void SetUp() override {
        // The content root and project settings are shared by the whole process, so they are saved
        // before being replaced and TearDown can put them back.
        previousRoot = eng::Resources::ContentRoot();
        previousSettings = eng::ProjectSettings::Current();
        // The process id keeps test runs in parallel from sharing a directory. The removal below
        // clears what an earlier process with the same id may have left.
        root = fs::path(::testing::TempDir()) / ("toolkit_scenes_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "Scenes");
        fs::create_directories(root / "Resources");
        std::ofstream(root / "Scenes" / "First.json") << R"({"objects": [{"name": "FirstRoot"}]})";
        std::ofstream(root / "Scenes" / "Second.json")
            << R"({"objects": [{"name": "SecondRoot"}, {"name": "SecondOther"}]})";
        eng::Resources::SetContentRoot(root);
        // "Missing" is listed here but has no file, which lets the test show that a listing alone
        // does not make a scene valid.
        eng::ProjectSettings::Current().scenes = {"First", "Second", "Missing"};
    }
    void TearDown() override {
        // Unloads first, while the settings and files the scenes came from are still in place.
        eng::SceneManager::UnloadScene();
        eng::ProjectSettings::Current() = previousSettings;
        eng::Resources::SetContentRoot(previousRoot);
        fs::remove_all(root);
    }
};

TEST_F(SceneHelperTest, LoadValidateAndUnloadByName) {
    struct Valid {
        const char* name;
        bool valid;
    } valid[] = {{"First", true}, {"Second", true}, {"Missing", false}, {"Nowhere", false}, {"", false}};
    for (const Valid& c : valid) EXPECT_EQ(SceneHelper::IsSceneValid(c.name), c.valid) << c.name;

    eng::LogCapture log;
    // A failed load returns false and leaves the world empty, even in Single mode.
    EXPECT_FALSE(SceneHelper::LoadSceneByName("Nowhere", eng::LoadSceneMode::Single));
    EXPECT_TRUE(world.Roots().empty());

    ASSERT_TRUE(SceneHelper::LoadSceneByName("First", eng::LoadSceneMode::Single));
    ASSERT_TRUE(SceneHelper::LoadSceneByName("Second", eng::LoadSceneMode::Additive));
    EXPECT_NE(world.Find("FirstRoot"), nullptr);
    EXPECT_NE(world.Find("SecondOther"), nullptr);

    EXPECT_FALSE(SceneHelper::UnloadScene("Missing"));
    // The scene is marked as unloading at once, so a second request fails, but its objects are
    // only checked for removal after the next step.
    EXPECT_TRUE(SceneHelper::UnloadScene("Second"));
    EXPECT_FALSE(SceneHelper::UnloadScene("Second"));  // already on its way out
    Step();
    EXPECT_EQ(world.Find("SecondRoot"), nullptr);
    EXPECT_NE(world.Find("FirstRoot"), nullptr);

    // Single replaces everything loaded.
    ASSERT_TRUE(SceneHelper::LoadSceneByName("Second", eng::LoadSceneMode::Single));
    // No step comes before this check: a Single load has to remove the old objects within the
    // call, unlike UnloadScene.
    EXPECT_EQ(world.Find("FirstRoot"), nullptr);
    EXPECT_FALSE(SceneHelper::UnloadScene("First"));
    // The new name makes the reload visible, since only reading the scene again brings back an
    // object called SecondRoot.
    world.Find("SecondRoot")->SetName("Changed");
    SceneHelper::ReloadScene();
    EXPECT_NE(world.Find("SecondRoot"), nullptr);
}

class AnalyticsTest : public toolkittest::WorldTest {
protected:
    eng::RecordingSocialSdk social;
    eng::RecordingAnalyticsSdk analytics;
    // Both recorders must be current before a test adds the component, because it calls the social
    // SDK as soon as it is added.
    AnalyticsTest() {
        eng::SocialSdk::SetCurrent(&social);
        eng::AnalyticsSdk::SetCurrent(&analytics);
    }
    ~AnalyticsTest() override {
        eng::SocialSdk::SetCurrent(nullptr);
        eng::AnalyticsSdk::SetCurrent(nullptr);
        // The component raises the target frame rate to 60, a static setting that would otherwise
        // carry over into later tests.
        eng::Time::SetTargetFrameRate(-1);
    }
};

TEST_F(AnalyticsTest, StartsBothSdksAndActivatesOnResume) {
    using Calls = std::vector<std::string>;
    eng::GameObject* o = Make("Analytics");
    // Adding the component to an active object wakes it immediately, which sets the frame rate and
    // starts the social SDK. The analytics SDK waits for the first frame.
    o->AddComponent<Analytics>();
    EXPECT_EQ(eng::Time::TargetFrameRate(), 60);
    EXPECT_EQ(social.calls, Calls{"Init"});
    EXPECT_TRUE(analytics.calls.empty());  // before the first frame
    Step();
    EXPECT_EQ(analytics.calls, Calls{"Initialize"});
    world.SendApplicationPause(false);  // resumed before the SDK is up: nothing to activate
    EXPECT_EQ(social.calls, Calls{"Init"});
    // The recorder holds back the completion until this call, so the test chooses when
    // initialisation ends and whether it succeeds. Success activates the app once by itself, and
    // each later resume activates it again, while a pause adds nothing.
    ASSERT_TRUE(social.CompleteInit(true));
    EXPECT_EQ(social.calls, (Calls{"Init", "ActivateApp"}));
    world.SendApplicationPause(true);
    EXPECT_EQ(social.calls.size(), 2u);
    world.SendApplicationPause(false);
    EXPECT_EQ(social.calls, (Calls{"Init", "ActivateApp", "ActivateApp"}));
}

// After a failure neither the completion nor a later resume may activate the app, so Init stays
// the only recorded call.
TEST_F(AnalyticsTest, AFailedInitialisationActivatesNothing) {
    Make("Analytics")->AddComponent<Analytics>();
    Step();
    ASSERT_TRUE(social.CompleteInit(false));
    world.SendApplicationPause(false);
    EXPECT_EQ(social.calls, std::vector<std::string>{"Init"});
}

TEST(DesktopSdks, CompleteOnTheNextFrameAndLogWhatTheyAreAsked) {
    eng::World world;
    // Made current before Init, because the completion is delivered by this world's next step.
    eng::World::SetCurrent(&world);
    // Verbose logging is a process-wide switch, so it is turned off again at the end of the test.
    eng::Log::SetVerbose(true);
    eng::LogCapture log;
    eng::DesktopSocialSdk social;
    bool done = false;
    social.Init([&done] { done = true; });
    // The callback must not run inside Init. Callers see the SDK as not initialised until a frame
    // has passed.
    EXPECT_FALSE(done);
    EXPECT_FALSE(social.IsInitialized());
    world.Step(0.016f);
    EXPECT_TRUE(done);
    EXPECT_TRUE(social.IsInitialized());
    social.ActivateApp();
    eng::DesktopAnalyticsSdk().Initialize();
    EXPECT_TRUE(log.Contains("social SDK (desktop stand-in): Init")) << log.Text();
    EXPECT_TRUE(log.Contains("ActivateApp"));
    EXPECT_TRUE(log.Contains("analytics SDK (desktop stand-in): Initialize"));
    eng::Log::SetVerbose(false);
}

}  // namespace
