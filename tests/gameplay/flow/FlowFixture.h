/*
 * Gives each flow test a fresh game world and the helpers to edit, load and drive it. The
 * constructor redirects process-wide state (preferences, content root, singletons, current world)
 * to objects the fixture owns, and the destructor takes them down again in dependency order. A
 * test first changes the saved level or the scene JSON, then calls LoadScene, then alternates
 * queued pointer events with frames. JSON edits made after LoadScene do not reach the running
 * objects. EventCounter sits beside the fixture and records the events that those frames send.
 */
#pragma once
// A level-flow scene per test: an in-memory preferences store behind the persistent store, a
// world with physics, animation and a null renderer, the fixture content under data/, and a
// scene written as JSON (tests change it before loading) with the game root, the level flow,
// the turntable, the camera rig, the player controller with cannons and hose, the coin
// dispenser and the palette manager.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "core/events/GameplayEvents.h"
#include "core/savedata/Pelloc.h"
#include "core/savedata/ProjectSaveData.h"
#include "core/savedata/SaveDataManager.h"
#include "core/savedata/Umbrella.h"
#include "core/singletons/SceneSingleton.h"
#include "economy/GameProgressManager.h"
#include "gameplay/cleaning/SudsPool.h"
#include "gameplay/flow/LevelManager.h"
#include "gameplay/flow/PlayerController.h"
#include "gameplay/flow/ProjectPaletteManager.h"
#include "gameplay/flow/Recolour.h"
#include "gameplay/root/GameManager.h"
#include "platform/anim/AnimationSystem.h"
#include "platform/content/Resources.h"
#include "platform/content/SceneManager.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/World.h"
#include "platform/graphics/RenderSystem.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/prefs/Preferences.h"
#include "platform/ui/Graphic.h"

using Json = nlohmann::json;

class FlowTest : public ::testing::Test {
protected:
    // One step at 60 frames per second, about 16.67 ms. Tests convert between frames and time with
    // it: 60 held frames put about 1000 ms on the soap timer.
    static constexpr float kFrame = 1.0f / 60.0f;

    // The order matters: preferences are in place before the save manager that sits on them, and
    // the singletons are cleared before the umbrella is filled. The scene is only built here, not
    // loaded, so a derived constructor or a test can still change the content root and the fields.
    FlowTest() {
        eng::PlayerPrefs::SetStore(&prefs);
        // Types that the scene names but no code of the test refers to.
        (void)ProjectPaletteManager::StaticType();
        (void)Recolour::StaticType();
        (void)eng::UIImage::StaticType();
        (void)SudsPool::StaticType();
        // Project settings come from the game's own content, while the assets come from the test
        // data set on the next line. A change to the game's settings therefore reaches these tests
        // too.
        eng::ProjectSettings::Load(std::filesystem::path(LATHER_SOURCE_DIR) / "content" / "ProjectSettings.json");
        eng::Resources::SetContentRoot(std::filesystem::path(LATHER_SOURCE_DIR) / "tests/gameplay/flow/data");
        // Singletons outlive a single test in the process, so leftovers go first. Both resets must
        // stay ahead of InitialiseCoreUmbrella, or they would wipe what it registers.
        PLCore::ResetAllSingletonsForTests();
        PLCore::Umbrella::Reset();
        store = std::make_unique<PLCore::SaveDataManager>();
        store->Initialise(&project);
        // Only the save manager is supplied; the other five slots stay null in these tests.
        PLCore::Umbrella::Instance().InitialiseCoreUmbrella(store.get(), nullptr, nullptr, nullptr, nullptr, nullptr);
        world = std::make_unique<eng::World>();
        eng::World::SetCurrent(world.get());
        render.UseNull();
        // The systems are fixture members handed over by address, so they have to outlive the
        // world.
        world->AddSystem(&physics);
        world->AddSystem(&animation);
        world->AddSystem(&render);
        scene = BaseScene();
    }
    ~FlowTest() override {
        // The error_code overload reports a failure in ec instead of throwing, which in a
        // destructor would end the program. A test that never loaded a scene has no folder, and
        // remove_all then simply removes nothing.
        std::error_code ec;
        std::filesystem::remove_all(
            std::filesystem::path(::testing::TempDir()) / ("lather-flow-" + std::to_string(::getpid())), ec);
        // The world goes first, so that its objects are destroyed while the singletons, the save
        // manager and the preferences they may use still exist. The current-world pointer is
        // cleared straight after, since it would otherwise dangle.
        world.reset();
        eng::World::SetCurrent(nullptr);
        PLCore::ResetAllSingletonsForTests();
        PLCore::Umbrella::Reset();
        // Freed only once the umbrella that was given its raw pointer has been reset.
        store.reset();
        eng::Resources::UnloadAll();
        // prefs is a member and dies right after this body, so the global pointer to it must not
        // remain.
        eng::PlayerPrefs::SetStore(nullptr);
    }

    // The persisted level counter, as a saved game would hold it.
    void SaveLevel(int level) { PLCore::Pelloc::SetInt("progress_manager_level", level); }

    // Lists as vectors: a braced list of one json value would be an array for one compiler and
    // that value itself for another.
    static Json Object(const std::string& name, std::vector<Json> components = {}, std::vector<Json> children = {}) {
        Json o = Json::object();
        o["name"] = name;
        // Built from a vector, this is an array even when empty; "children" is left out unless
        // there are some.
        o["components"] = Json(std::move(components));
        if (!children.empty()) o["children"] = Json(std::move(children));
        return o;
    }
    // Fields default to an empty object rather than null, so the result always has a "fields"
    // object that Fields can return for editing.
    static Json Component(const std::string& type, Json fields = Json::object()) {
        return {{"type", type}, {"fields", std::move(fields)}};
    }
    // Levels(3) gives Levels/L0, Levels/L1 and Levels/L2; a count of 0 gives an empty array, not
    // null.
    static Json Levels(int count) {
        Json list = Json::array();
        for (int i = 0; i < count; ++i) list.push_back("Levels/L" + std::to_string(i));
        return list;
    }

    // Scene objects by name, so tests can change a field before loading.
    Json& SceneObject(const std::string& name) {
        // Searches top-level objects only and returns the first match by name. Nested ones such as
        // Nozzle or VirtualCamera are not found and end in the exception below.
        for (Json& o : scene["objects"])
            if (o["name"] == name) return o;
        throw std::out_of_range("no scene object " + name);
    }
    // Returns a reference into scene, so assigning through it edits what LoadScene will write; a
    // key that is not there yet is added. A wrong object or component name throws instead of
    // silently creating an entry.
    Json& Fields(const std::string& objectName, const std::string& type) {
        for (Json& c : SceneObject(objectName)["components"])
            if (c["type"] == type) return c["fields"];
        throw std::out_of_range("no " + type + " on " + objectName);
    }

    // Strings that start with "/" refer to scene objects by path, with "#Type" picking a
    // component, while the others name assets below the content root. Renaming an object here
    // means changing the paths that point to it.
    Json BaseScene() const {
        Json objects = Json::array();
        objects.push_back(Object("Canvas", {Component("Canvas")}));
        objects.push_back(Object("GameRoot", {Component("GameManager", {{"m_canvas", "/Canvas"},
                                                                        {"m_localGameSettings", "Settings/Tuning"},
                                                                        {"m_sprayUpgrade", "Upgrades/Spray"},
                                                                        {"m_coinUpgrade", "Upgrades/Coins"}})}));
        objects.push_back(Object(
            "Palettes", {Component("ProjectPaletteManager",
                                   {{"m_projectPalettes",
                                     {"Palettes/BLUE", "Palettes/ORANGE", "Palettes/PINK", "Palettes/GREEN"}}})}));
        Json turntable =
            Object("Turntable",
                   {Component("Animator", {{"m_controller", "Anim/Turntable"}}),
                    Component("PLCore::UIAnimator", {{"m_animStates", {{{"animationName", "CleanSpin"}}}}}),
                    Component("Rotator", {{"m_uiAnimator", "/Turntable#PLCore::UIAnimator"},
                                          {"m_particleObject", "/Turntable/Particles"}})},
                   {{{"name", "Particles"}, {"active", false}}});
        // push_back stores a copy, so the transform must be set before the object is added. The
        // same holds for the virtual camera and the hose below.
        turntable["transform"] = {{"position", {0, 0, 0}}};
        objects.push_back(turntable);
        Json camera = Object("MainCamera", {Component("Camera")});
        objects.push_back(camera);
        Json vcam = Object("VirtualCamera", {Component("VirtualCamera", {{"m_camera", "/MainCamera"}})});
        // The offset is relative to CameraRig, the parent, so turning the rig swings the camera
        // around the rig's origin.
        vcam["transform"] = {{"position", {0, 3, -8}}};
        objects.push_back(Object("CameraRig", {}, {vcam}));
        objects.push_back(Object("CameraLookAt"));
        objects.push_back(Object("AimMarker"));
        objects.push_back(Object("LeftCannon", {Component("SudsCannon")}));
        objects.push_back(Object("RightCannon", {Component("SudsCannon")}));
        Json nozzle = Object(
            "Nozzle", {Component("HoseController", {{"m_rayTransform", "/AimMarker"}, {"m_rayDistMulti", 0.25}})});
        Json hose = Object("HoseBody", {}, {nozzle});
        // The start of the hose's glide, which ends at the player's m_hoseEndPos (0, 1, -5). The
        // two must differ, because a test checks that the body really moved.
        hose["transform"] = {{"position", {0, -5, -6}}};
        objects.push_back(hose);
        objects.push_back(Object("Player", {Component("PlayerController", {{"m_cameraholderTransform", "/CameraRig"},
                                                                           {"m_cameraRotationCurve", {{0, 0}, {1, 1}}},
                                                                           {"m_playerCamera", "/MainCamera"},
                                                                           {"m_virtualCam", "/CameraRig/VirtualCamera"},
                                                                           {"m_leftCannon", "/LeftCannon"},
                                                                           {"m_rightCannon", "/RightCannon"},
                                                                           {"m_hoseParent", "/HoseBody"},
                                                                           {"m_hose", "/HoseBody/Nozzle"},
                                                                           {"m_hoseEndPos", {0, 1, -5}},
                                                                           {"m_cameraLookAt", "/CameraLookAt"}})}));
        objects.push_back(Object("CoinDispenser", {Component("CoinDispenser", {{"m_coinTemplate", "Prefabs/Coin"}})}));
        // The targets place their suds from the pool.
        objects.push_back(Object("SudsPool", {Component("SudsPool", {{"m_sud", "Prefabs/Suds/Sud"}})}));
        // Five levels with a repeat buffer of 2 play L0 L1 L2 L3 L4 and then L3 L4 over and over,
        // so a saved counter of 7 plays L3. Other tests depend on both numbers.
        objects.push_back(Object("LevelFlow", {Component("LevelManager", {{"m_levelScriptables", Levels(5)},
                                                                          {"m_platform", "/Turntable"},
                                                                          {"m_levelRepeatBuffer", 2},
                                                                          {"m_playerController", "/Player"}})}));
        return {{"objects", objects}};
    }

    void LoadScene() {
        // A folder per process: CTest runs the cases side by side.
        const std::filesystem::path dir =
            std::filesystem::path(::testing::TempDir()) / ("lather-flow-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        const std::filesystem::path file = dir / "FlowScene.json";
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete on disk before the scene manager opens it.
        std::ofstream(file) << scene.dump(1);
        ASSERT_TRUE(eng::SceneManager::LoadSceneFile(file));
    }

    void Frame(float dt = kFrame) { world->Step(dt); }
    void Frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }
    // Only queues the event, so a frame has to follow before the game reacts. y counts up from the
    // bottom of the screen.
    void Press(float x = 270, float y = 300) { world->Input().Queue({0.0, eng::PointerEvent::Type::Down, {x, y}}); }
    void MoveTo(float x, float y) { world->Input().Queue({0.0, eng::PointerEvent::Type::Move, {x, y}}); }
    void Release() {
        // The finger lifts where the input stands at the time of this call, so a release adds no
        // drag of its own.
        const eng::Vector2 at = world->Input().position;
        world->Input().Queue({0.0, eng::PointerEvent::Type::Up, at});
    }

    // Gives null both for a missing object and for a missing component. The pointer belongs to the
    // world and ends with it.
    template <class T>
    T* Find(const std::string& path) const {
        eng::GameObject* o = world->Find(path);
        return o ? o->GetComponent<T>() : nullptr;
    }

    eng::Preferences prefs;
    ProjectSaveDataInterface project;
    std::unique_ptr<PLCore::SaveDataManager> store;
    eng::PhysicsSystem physics;
    eng::AnimationSystem animation;
    eng::RenderSystem render;
    // Declared after the systems, so that default member destruction would also drop the world
    // before them.
    std::unique_ptr<eng::World> world;
    Json scene;
};

// Counts sends of one hub event while alive.
class EventCounter {
public:
    // Registers this object's address with the event, so the event must outlive the counter and
    // the counter cannot move.
    explicit EventCounter(GameplayEvents::BasicDelegate& e) : m_event(e) {
        m_event.Subscribe<&EventCounter::Hit>(this);
    }
    ~EventCounter() { m_event.Unsubscribe<&EventCounter::Hit>(this); }
    // A copy would never have subscribed, yet its destructor would still unsubscribe.
    EventCounter(const EventCounter&) = delete;
    EventCounter& operator=(const EventCounter&) = delete;
    int count = 0;
    std::uint64_t lastFrame = 0;

private:
    void Hit() {
        ++count;
        // Events can be sent with no current world; the frame is then recorded as 0, which is also
        // the value before the first hit.
        lastFrame = eng::World::Current() ? eng::World::Current()->Time().frameCount : 0;
    }
    GameplayEvents::BasicDelegate& m_event;
};
