/*
 * Sets up and tears down a whole process state around a widget test, and looks up objects and
 * labels in it. The constructor fills in the two upgrades and picks the content directory before
 * Start() builds the store, the world, the UI canvas and the facade, and then asks for the upgrade
 * manager and the bank. Stop() takes this down again, and Restart() saves, stops and starts. The
 * canvas, upgrades and bank pointers belong to the current run, so a copy taken before Restart()
 * is stale after it.
 */
#include "tests/economy/widgets/WidgetFixture.h"

#include <cstdlib>

#include "core/savedata/Umbrella.h"
#include "core/singletons/SceneSingleton.h"
#include "economy/widgets/OfflineEarningsPopUp.h"
#include "platform/content/Prefab.h"
#include "platform/content/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "tests/support/CoreUiSetup.h"

WidgetTest::WidgetTest() {
    spray.SetName("WIDER SPRAY");
    spray.SetBenefitFormatString("{0}m");
    spray.SetUpgradeCostObject({false, false, 1234, 1000.0f});
    spray.SetUpgradeValueObject({false, false, 1.5f, 0.25f});
    coins.SetName("MORE COINS");
    coins.SetUpgradeCostObject({false, false, 500, 500.0f});
    coins.SetUpgradeValueObject({false, false, 1.0f, 0.2f});
    eng::PlayerPrefs::SetStore(&prefs);
    const char* content = std::getenv("LATHER_CONTENT_DIR");
    // An unset variable and an empty one both fall back to the content in the source tree.
    eng::Resources::SetContentRoot(content && *content ? content : LATHER_SOURCE_DIR "/content");
    Start();
}

WidgetTest::~WidgetTest() {
    Stop();
    eng::PlayerPrefs::SetStore(nullptr);
}

void WidgetTest::Restart() {
    // On a failed save ASSERT_TRUE returns from this function alone, so the old run stays in place
    // and the test body goes on.
    ASSERT_TRUE(store->SaveToDisk());
    Stop();
    Start();
}

void WidgetTest::Start() {
    PLCore::ResetAllSingletonsForTests();
    PLCore::Umbrella::Reset();
    PLGameplay::OfflineEarningsPopUp::ResetForTests();
    PLGameplay::OfflineEarningsPopUpService::Install();
    store = std::make_unique<PLCore::SaveDataManager>();
    store->Initialise(&project);
    world = std::make_unique<eng::World>();
    world->Input().screenWidth = 1080;
    world->Input().screenHeight = 1920;
    world->AddSystem(&animation);
    eng::World::SetCurrent(world.get());

    testkit::CoreUiStage stage = testkit::MakeCoreUi(*world);
    canvas = stage.canvas;
    coreUI = std::move(stage.coreUI);
    PLCore::Umbrella::Instance().InitialiseCoreUmbrella(store.get(), nullptr, nullptr, nullptr, coreUI.get(), nullptr);

    upgrades = PLGameplay::UpgradeManager::Instance();
    upgrades->Register("upgrade_spray", &spray);
    upgrades->Register("upgrade_coins", &coins);
    bank = PLGameplay::SimpleBank::Instance();
}

void WidgetTest::Stop() {
    // The animation system is a fixture member that outlives the world, so it is taken out before
    // the world goes.
    world->RemoveSystem(&animation);
    eng::World::SetCurrent(nullptr);
    world.reset();
    coreUI.reset();
    // A derived test may have installed a source that captures itself, and its members are already
    // gone when the base destructor gets here.
    PLGameplay::UpgradeManager::SetUnixTimeSource({});
    PLCore::ResetAllSingletonsForTests();
    PLCore::Umbrella::Reset();
    store.reset();
}

eng::GameObject* WidgetTest::Place(const std::string& path) {
    eng::LogCapture log;
    eng::GameObject* placed = eng::Instantiate(path, &canvas->GetTransform(), false);
    EXPECT_NE(placed, nullptr) << path << ": " << log.Text();
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << log.Text();
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 0) << log.Text();
    return placed;
}

eng::GameObject* WidgetTest::Child(const eng::GameObject& root, const std::string& path) {
    eng::Transform* found = root.GetTransform().Find(path);
    return found ? &found->GetGameObject() : nullptr;
}

// A missing object or text gives a string with the path in it, so a comparison fails readably
// instead of crashing on null.
std::string WidgetTest::Label(const eng::GameObject& root, const std::string& path) {
    eng::GameObject* object = Child(root, path);
    eng::Text* text = object ? object->GetComponent<eng::Text>() : nullptr;
    return text ? text->GetText() : "<no label at " + path + ">";
}
