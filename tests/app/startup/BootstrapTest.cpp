/*
 * Builds the start-up component in a live world and checks the order in which services appear,
 * what the locator hands out and what reaches the preferences store on pause, resume and quit.
 * Tests put the component on an inactive object, set its fields and then activate it, so the
 * wiring happens inside that activation; probe objects listed for activation log what they could
 * already see. Other cases cover absent services, a duplicate component, destruction, permission
 * requests and memory warnings. The last fixture loads one scene twice over the same preferences
 * file and decodes the stored buckets.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "StartupFixture.h"
#include "core/savedata/Buckets.h"
#include "core/savedata/Compression.h"
#include "core/savedata/JsonSerializer.h"
#include "core/savedata/Pelloc.h"
#include "core/startup/ClassRegistry.h"
#include "core/startup/GameStartup.h"
#include "core/startup/SharedSystems.h"
#include "platform/content/Prefab.h"
#include "platform/content/Reflection.h"
#include "platform/content/Resources.h"
#include "platform/content/SceneManager.h"

namespace {

// Records, at its creation, which services already existed.
class OrderProbe : public eng::Component {
    ENG_OBJECT_TYPE(OrderProbe)
public:
    // Holds plain values copied at creation, so an entry stays readable after its object and the
    // locator are gone. The two-launch test reads entries after the world that made them was
    // destroyed.
    struct Seen {
        std::string name;
        bool core = false;
        bool haptics = false;
        bool audio = false;
    };
    // The function-local static lasts for the whole process and is not touched by the fixture's
    // reset, so a test that uses probes clears it first.
    static std::vector<Seen>& Log() {
        static std::vector<Seen> log;
        return log;
    }
    void Awake() override {
        PLCore::Umbrella& u = PLCore::Umbrella::Instance();
        Log().push_back({GetGameObject().Name(), u.Core() != nullptr, u.Haptics() != nullptr, u.Audio() != nullptr});
    }
};

// Every call is a no-op. The class only gives the factory something non-null to return, so the
// locator gains an audio service.
class FakeAudio : public PLCore::IAudioService {
public:
    void Play(const PLAudio::AudioClipReference&, int, std::uint64_t, bool, bool, std::function<void()>,
              float) override {}
    void PlayOneShot(const PLAudio::AudioClipReference&, int, float, float) override {}
    void Stop(int) override {}
    const PLAudio::AudioSoundList* AudioSoundList() const override { return nullptr; }
    bool SFXEnabled() const override { return true; }
    void SetSFXEnabled(bool) override {}
    bool MusicEnabled() const override { return true; }
    void SetMusicEnabled(bool) override {}
};

}  // namespace

// The two-launch test creates this component from the type name written in its scene text.
ENG_DEFINE_TYPE(OrderProbe, eng::Component)

namespace {

using PLCore::Bootstrap;
using PLCore::Umbrella;
using startup_test::StartupTest;

TEST_F(StartupTest, ServicesComeUpInOrderBeforeTheSceneObjects) {
    OrderProbe::Log().clear();
    eng::GameObject* services = world->CreateGameObject("Services");
    eng::GameObject* first = world->CreateGameObject("GameRoot");
    eng::GameObject* second = world->CreateGameObject("Level");
    for (eng::GameObject* o : {first, second}) {
        // Deactivated before the probe is added, so Awake waits until start-up activates the
        // object. On an active object the probe would log before any service exists.
        o->SetActive(false);
        o->AddComponent<OrderProbe>();
    }
    eng::GameObject* audioInterface = world->CreateGameObject("Audio");
    auto* audioComponent = audioInterface->AddComponent<PLCore::BaseBehaviour>();

    std::vector<std::string> steps;
    eng::Component* audioGiven = nullptr;
    // The lambda reads the locator at the moment start-up asks for an audio manager, which turns
    // the creation order into a string. It captures locals by reference; the fixture's reset puts
    // an empty factory in its place during teardown.
    Bootstrap::SetAudioManagerFactory([&](eng::Component* component) {
        audioGiven = component;
        steps.push_back(std::string("audio core=") + (Umbrella::Instance().Core() ? "1" : "0") +
                        " haptics=" + (Umbrella::Instance().Haptics() ? "1" : "0"));
        return std::make_unique<FakeAudio>();
    });

    // Start-up sits under a parent here so that marking the root can be told apart from marking
    // the object itself, and so that sibling services have a known path.
    eng::GameObject* object = world->CreateGameObject("Bootstrap", &services->GetTransform());
    object->SetActive(false);
    auto* bootstrap = object->AddComponent<Bootstrap>();
    bootstrap->m_audioInterface = audioComponent;
    // Listed opposite to their creation order, so activating objects in the order they were
    // created would fail the checks below.
    bootstrap->m_sceneExecutionOrder = {eng::Ref<eng::GameObject>(second), eng::Ref<eng::GameObject>(first)};
    // No world step follows, so everything checked from here to the end of the test must be done
    // by the time this call returns.
    object->SetActive(true);

    EXPECT_EQ(Bootstrap::Instance(), bootstrap);
    // Marking an object marks its root.
    EXPECT_TRUE(services->SurvivesSceneChanges());
    // A fatal check, because the next line indexes the vector. A size of one also shows that the
    // factory ran only once.
    ASSERT_EQ(steps.size(), 1u);
    // Core is registered and haptics is not, which places the audio manager's creation between the
    // two.
    EXPECT_EQ(steps[0], "audio core=1 haptics=0");
    EXPECT_EQ(audioGiven, audioComponent);

    // The scene objects came up in the listed order, every service already there.
    ASSERT_EQ(OrderProbe::Log().size(), 2u);
    EXPECT_EQ(OrderProbe::Log()[0].name, "Level");
    EXPECT_EQ(OrderProbe::Log()[1].name, "GameRoot");
    for (const auto& seen : OrderProbe::Log()) {
        EXPECT_TRUE(seen.core && seen.haptics && seen.audio) << seen.name;
    }

    Umbrella& u = Umbrella::Instance();
    ASSERT_NE(u.Core(), nullptr);
    // The locator and the start-up component are two routes to the same objects, so these checks
    // compare addresses, not contents. The device settings come back wrapped in a reference, hence
    // the extra Get().
    EXPECT_EQ(u.Core()->GetSaveDataManager(), bootstrap->GetSaveDataManager());
    EXPECT_EQ(u.Core()->GetUseStats(), bootstrap->GetUseStatsManager());
    EXPECT_EQ(u.Core()->GetDeviceSettingsManager().Get(), bootstrap->GetDeviceSettingsManager());
    EXPECT_EQ(u.Core()->GetLocalPushNotification(), bootstrap->GetLocalPushNotification());
    EXPECT_EQ(u.Core()->GetCoreUI(), bootstrap->GetCoreUI());
    EXPECT_EQ(u.Core()->GetNetworkSettingsManager(), bootstrap->GetNetworkSettingsManager());
    EXPECT_EQ(u.Audio()->GetAudioManager(), bootstrap->GetAudioManager());
    EXPECT_EQ(u.Haptics()->GetHapticsManager(), bootstrap->GetHapticsManager());
    EXPECT_TRUE(bootstrap->GetSaveDataManager()->IsInitialised());

    eng::GameObject* relay = world->Find("AppDelegateLoudspeaker");
    ASSERT_NE(relay, nullptr);
    // Survival is marked on the root, so with no parent the relay carries its own mark and does
    // not depend on the services object.
    EXPECT_EQ(relay->Parent(), nullptr);
    EXPECT_TRUE(relay->SurvivesSceneChanges());
    EXPECT_TRUE(bootstrap->GetAppDelegateLoudspeaker()->CanSendMessages());
    // Device settings and haptics sit beside the start-up object.
    for (const char* name : {"DeviceSettingsManager", "Haptics"}) {
        eng::GameObject* o = world->Find(std::string("Services/") + name);
        ASSERT_NE(o, nullptr) << name;
    }
    // The component pointer is converted to the interface type first, so both sides of the
    // comparison are pointers to the same type.
    EXPECT_EQ(static_cast<PLCore::IHapticsService*>(
                  world->Find("Services/Haptics")->GetComponent<PLHaptics::Haptics::HapticsManager>()),
              bootstrap->GetHapticsManager());
    EXPECT_TRUE(bootstrap->GetHapticsManager()->Supported()) << "Initialise ran";

    // Scene changes keep every service.
    world->UnloadSceneObjects();
    // A reference tests false once its object is destroyed, so survival is checked without
    // touching a pointer that might dangle.
    EXPECT_TRUE(eng::Ref<Bootstrap>(bootstrap));
    EXPECT_NE(world->Find("AppDelegateLoudspeaker"), nullptr);
    EXPECT_NE(world->Find("Services/DeviceSettingsManager"), nullptr);
    EXPECT_NE(world->Find("Services/Haptics"), nullptr);
}

TEST_F(StartupTest, WithoutAnAudioManagerTheRestStillComesUp) {
    // The fixture's reset left an empty audio factory, so no manager is made. Audio() itself is
    // then null, as opposed to a service wrapped around a null manager.
    MakeBootstrap();
    EXPECT_EQ(Umbrella::Instance().Audio(), nullptr);
    EXPECT_NE(Umbrella::Instance().Haptics(), nullptr);
    EXPECT_NE(Umbrella::Instance().Core(), nullptr);
}

TEST_F(StartupTest, WithoutAHapticsManagerTheRestStillComesUp) {
    // Must come before the component is activated, because the factory is consulted during
    // activation. The fixture's reset puts the normal one back for the next test.
    Bootstrap::SetHapticsManagerFactory({});
    eng::GameObject* services = world->CreateGameObject("Services");
    Bootstrap* bootstrap = MakeBootstrap(&services->GetTransform());
    EXPECT_EQ(Umbrella::Instance().Haptics(), nullptr);
    EXPECT_EQ(bootstrap->GetHapticsManager(), nullptr);
    // No empty placeholder object is left under the parent when there is no manager to hold.
    EXPECT_EQ(world->Find("Services/Haptics"), nullptr);
    EXPECT_NE(Umbrella::Instance().Core(), nullptr);
    EXPECT_NE(world->Find("Services/DeviceSettingsManager"), nullptr);
}

TEST_F(StartupTest, UnsetEntryInTheExecutionOrderIsReportedAndSkipped) {
    OrderProbe::Log().clear();
    eng::GameObject* root = world->CreateGameObject("GameRoot");
    root->SetActive(false);
    root->AddComponent<OrderProbe>();
    // Capturing starts before activation because the message is logged during it.
    eng::LogCapture log;
    eng::GameObject* object = world->CreateGameObject("Bootstrap");
    object->SetActive(false);
    auto* bootstrap = object->AddComponent<Bootstrap>();
    // Index 0 is an empty reference and index 1 a real object. The log has to name position 0, and
    // the root becoming active shows that the walk continued past the gap.
    bootstrap->m_sceneExecutionOrder = {eng::Ref<eng::GameObject>(), eng::Ref<eng::GameObject>(root)};
    object->SetActive(true);
    EXPECT_TRUE(log.Contains("m_sceneExecutionOrder[0]"));
    EXPECT_TRUE(root->ActiveSelf());
}

TEST_F(StartupTest, SecondStartupComponentRemovesItsObject) {
    Bootstrap* first = MakeBootstrap();
    PLCore::SaveDataManager* store = first->GetSaveDataManager();
    eng::GameObject* other = world->CreateGameObject("OtherBootstrap");
    // This object is active, so the component's creation step runs on being added and finds the
    // first instance already registered.
    other->AddComponent<Bootstrap>();
    // Taken before the step that completes the removal. Afterwards the raw pointer must not be
    // used, while the reference simply tests false.
    eng::Ref<eng::GameObject> otherRef(other);
    world->Step(0.02f);
    EXPECT_FALSE(otherRef);
    EXPECT_EQ(Bootstrap::Instance(), first);
    ASSERT_NE(Umbrella::Instance().Core(), nullptr);
    EXPECT_EQ(Umbrella::Instance().Core()->GetSaveDataManager(), store);
    // A single haptics manager shows that the duplicate gave up before creating services of its
    // own.
    EXPECT_EQ(world->FindObjectsOfType<PLHaptics::Haptics::HapticsManager>().size(), 1u);
}

TEST_F(StartupTest, DestroyingTheStartupComponentDropsTheLocator) {
    Bootstrap* bootstrap = MakeBootstrap();
    // Destruction takes effect during the following step, so the locator is checked only after it.
    eng::Destroy(&bootstrap->GetGameObject());
    world->Step(0.02f);
    EXPECT_EQ(Bootstrap::Instance(), nullptr);
    EXPECT_EQ(Umbrella::Instance().Core(), nullptr);
    EXPECT_EQ(Umbrella::Instance().Haptics(), nullptr);
}

// Pause writes the store (between the two pause events) and flushes; resume writes nothing;
// quit writes and flushes once more.
TEST_F(StartupTest, PauseWritesResumeDoesNotQuitWritesAgain) {
    const auto dir = startup_test::MakeTempDir();
    const auto file = dir / "prefs.json";
    eng::Preferences disk(file);
    // Installed before start-up so that the save data is loaded from and written to this
    // file-backed store instead of the fixture's in-memory one.
    eng::PlayerPrefs::SetStore(&disk);
    MakeBootstrap();
    world->Step(0.02f);

    // Each event notes whether the statistics key was in the store at that moment. Comparing the
    // high and low entries therefore shows where the write falls between them.
    struct Observer {
        std::vector<std::string> events;
        void High(bool paused) { events.push_back(std::string("high ") + (paused ? "1" : "0") + Stored()); }
        void Low(bool paused) { events.push_back(std::string("low ") + (paused ? "1" : "0") + Stored()); }
        void HighQuit() { events.push_back("high quit" + Stored()); }
        void LowQuit() { events.push_back("low quit" + Stored()); }
        static std::string Stored() { return eng::PlayerPrefs::HasKey("BUCKET_USE_STATS") ? " stored" : ""; }
    } observer;
    PLCore::CoreEvents::highPriorityOnAppPause.Subscribe<&Observer::High>(&observer);
    PLCore::CoreEvents::lowPriorityOnAppPause.Subscribe<&Observer::Low>(&observer);
    PLCore::CoreEvents::highPriorityOnAppQuit.Subscribe<&Observer::HighQuit>(&observer);
    PLCore::CoreEvents::lowPriorityOnAppQuit.Subscribe<&Observer::LowQuit>(&observer);

    // Start-up has already changed the statistics, but the change lives only in memory until a
    // pause or quit saves it.
    EXPECT_FALSE(std::filesystem::exists(file)) << "nothing is written before the first pause";
    world->SendApplicationPause(true);
    ASSERT_TRUE(std::filesystem::exists(file));
    // A new Preferences object reads the file afresh, so this proves a flush. Asking the live
    // store would only prove that the value was set in memory.
    EXPECT_TRUE(eng::Preferences(file).HasKey("BUCKET_USE_STATS")) << "flushed to disk";
    EXPECT_FALSE(eng::Preferences(file).HasKey("BUCKET_GAMEPLAYSUBMODULE"));

    // No project buckets in this scene: write to a package bucket while in the background.
    PLCore::Pelloc::SetBool("haptic_enabled", false);
    world->SendApplicationPause(false);
    EXPECT_FALSE(eng::Preferences(file).HasKey("BUCKET_HAPTIC_MANAGER")) << "resuming writes nothing";
    // Checking the live store as well as the file shows that resuming neither serialises the
    // changed bucket nor flushes.
    EXPECT_FALSE(disk.HasKey("BUCKET_HAPTIC_MANAGER"));

    world->SendApplicationQuit();
    EXPECT_TRUE(eng::Preferences(file).HasKey("BUCKET_HAPTIC_MANAGER")) << "quit writes and flushes";

    // Only the first entry lacks "stored": the high-priority pause event fires before the write
    // and the low-priority one after it. The key then stays, so the remaining four entries all
    // carry the suffix.
    const std::vector<std::string> expected = {"high 1",       "low 1 stored",     "high 0 stored",
                                               "low 0 stored", "high quit stored", "low quit stored"};
    EXPECT_EQ(observer.events, expected);
    std::filesystem::remove_all(dir);
}

TEST_F(StartupTest, StoragePermissionIsAskedOncePerInstallation) {
    struct Case {
        const char* what;
        int askedBefore;  // -1: key absent
        bool storagePermission;
        bool authorized;
        bool expectRequest;
        int keyAfter;  // -1: still absent
    };
    // With the key absent and no permission, a request goes out and the key becomes 1. A
    // permission the platform already granted sets the key without a request. An earlier 1
    // suppresses the request, and storage permission reported as present ends the matter before
    // the key is written.
    const Case cases[] = {
        {"first start, no permission", -1, false, false, true, 1},
        {"first start, platform already granted it", -1, false, true, false, 1},
        {"asked before", 1, false, false, false, 1},
        {"permission reported", -1, true, false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::Preferences store;
        // Each case gets its own empty store, filled before start-up so that the earlier answer is
        // visible to it.
        eng::PlayerPrefs::SetStore(&store);
        if (c.askedBefore >= 0) store.SetInt("permissions_asked", c.askedBefore);
        // Assigning in place keeps the address registered with the platform while restoring the
        // defaults and emptying the list of requests from the previous case.
        device = {};
        device.storagePermission = c.storagePermission;
        device.authorized = c.authorized;
        world = std::make_unique<eng::World>();
        eng::World::SetCurrent(world.get());
        startup_test::ResetProcessState();
        MakeBootstrap();
        EXPECT_TRUE(device.requested.empty()) << "asked before the first frame";
        world->Step(0.02f);
        // The second frame shows that the request is not repeated: the count must still be 1.
        world->Step(0.02f);
        EXPECT_EQ(device.requested.size(), c.expectRequest ? 1u : 0u);
        if (c.expectRequest) {
            EXPECT_EQ(device.requested[0], "android.permission.WRITE_EXTERNAL_STORAGE");
        }
        if (c.keyAfter < 0) {
            EXPECT_FALSE(store.HasKey("permissions_asked"));
        } else {
            // The fallback of -5 matches no expected value, so a missing key fails here instead of
            // passing as a default.
            EXPECT_EQ(store.GetInt("permissions_asked", -5), c.keyAfter);
        }
        // The world goes first, while its store still exists. The fixture's store is then put back
        // because the local one ends with this iteration.
        world.reset();
        eng::PlayerPrefs::SetStore(&prefs);
    }
}

TEST_F(StartupTest, GameUnversionedClassIsFoundByNameAndSilencesQuestLogging) {
    ASSERT_TRUE(PLCore::ClassRegistry::Has("UnversionedClass")) << "the game's class registers itself";
    MakeBootstrap();
    EXPECT_EQ(PLCore::Debugger::SystemCount(), 43);
    EXPECT_FALSE(PLCore::Debugger::IsLoggingEnabled(static_cast<int>(SharedSystems::Systems::QUEST)));
    // Covers indices 0 to 42 except 13, the one checked above by its enum name. If that enumerator
    // had another value, the loop would fail on it.
    for (int s = 0; s < 43; ++s) {
        if (s != 13) {
            EXPECT_TRUE(PLCore::Debugger::IsLoggingEnabled(s)) << s;
        }
    }
}

TEST_F(StartupTest, WithoutUnversionedClassLoggingStaysAsItIs) {
    // Unregistering hands back the factory, which makes it possible to restore the entry at the
    // end.
    PLCore::ClassRegistry::Factory factory = PLCore::ClassRegistry::Unregister("UnversionedClass");
    ASSERT_TRUE(factory);
    MakeBootstrap();
    EXPECT_TRUE(PLCore::Debugger::IsLoggingEnabled(13));
    EXPECT_NE(Umbrella::Instance().Haptics(), nullptr) << "start-up went on";
    // The registry is process-wide and the fixture's reset leaves it alone, so without this line
    // later tests in the same process would not find the class. The checks above are non-fatal, so
    // a failure there still reaches it.
    PLCore::ClassRegistry::Register("UnversionedClass", std::move(factory));
}

TEST_F(StartupTest, LowMemoryWarningUnloadsUnusedAssets) {
    const auto dir = startup_test::MakeTempDir();
    std::filesystem::create_directories(dir / "Resources" / "Prefabs");
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // anything tries to load it.
    std::ofstream(dir / "Resources" / "Prefabs" / "Spare.json") << R"({"template": {"name": "Spare"}})";
    eng::Resources::SetContentRoot(dir);
    Bootstrap* bootstrap = MakeBootstrap();
    // The result is compared and not kept, so nothing in the test holds the prefab and it counts
    // as unused when the warning comes.
    ASSERT_NE(eng::Resources::Load<eng::Prefab>("Prefabs/Spare"), nullptr);
    ASSERT_EQ(eng::Resources::LoadedCount(), 1u);

    // With messages switched off the loaded count stays at 1. The same call after switching them
    // on brings it to 0, so the flag alone makes the difference.
    bootstrap->GetAppDelegateLoudspeaker()->SetCanSendMessages(false);
    bootstrap->GetAppDelegateLoudspeaker()->RecievedMemoryWarning();
    EXPECT_EQ(eng::Resources::LoadedCount(), 1u) << "the relay is silent until allowed";
    bootstrap->GetAppDelegateLoudspeaker()->SetCanSendMessages(true);
    bootstrap->GetAppDelegateLoudspeaker()->RecievedMemoryWarning();
    EXPECT_EQ(eng::Resources::LoadedCount(), 0u);

    // Gone with the start-up component: a later warning reaches nothing that was freed.
    eng::Ref<PLCore::AppDelegateLoudspeaker> relay(bootstrap->GetAppDelegateLoudspeaker());
    eng::Destroy(&bootstrap->GetGameObject());
    world->Step(0.02f);
    // The event is static and outlives the component, so its handler has to be removed on
    // destruction; a count of zero shows that it was.
    EXPECT_EQ(PLCore::AppDelegateLoudspeaker::OnRecievedMemoryWarning.Count(), 0u);
    // The content root is process-wide and must stop pointing at the temporary directory before
    // that is removed.
    eng::Resources::SetContentRoot(LATHER_SOURCE_DIR "/content");
    std::filesystem::remove_all(dir);
}

// ------------------------------------------------------------------ end to end

// The game's start-up from a scene file over a data directory, run twice as two launches.
class TwoRunsTest : public StartupTest {
protected:
    // Models one process lifetime: state is reset, a new world and store are made, the scene is
    // loaded and three frames run. The callback then acts on the running game, and quitting saves
    // what it changed. Only the preferences file carries data from one call to the next.
    void RunOnce(const std::filesystem::path& scene, const std::filesystem::path& prefsFile,
                 const std::function<void()>& during) {
        startup_test::ResetProcessState();
        world = std::make_unique<eng::World>();
        eng::World::SetCurrent(world.get());
        eng::Preferences disk(prefsFile);
        eng::PlayerPrefs::SetStore(&disk);
        ASSERT_TRUE(eng::SceneManager::LoadSceneFile(scene));
        for (int i = 0; i < 3; ++i) world->Step(0.02f);
        during();
        world->SendApplicationQuit();
        // The world is destroyed while its store is still installed, and the fixture's store is
        // put back before the local one goes out of scope.
        world.reset();
        eng::World::SetCurrent(nullptr);
        eng::PlayerPrefs::SetStore(&prefs);
    }

    // The table a stored bucket document holds.
    static PLCore::JsonTable Bucket(const eng::Preferences& stored, const std::string& key) {
        // The outer document is JSON holding a version, a compression flag and the data. The data
        // unwraps in three stages: Base64 to gzip bytes, gzip to text, and text to the bucket's
        // own table.
        auto document = PLCore::JsonSerializer::JsonDecode(stored.GetString(key));
        EXPECT_TRUE(document && document->IsTable()) << key;
        // A function that returns a value cannot use the fatal assertions, so a failure is
        // recorded by the check above and an empty table is returned.
        if (!document || !document->IsTable()) return {};
        const PLCore::JsonTable& doc = document->AsTable();
        EXPECT_EQ(doc.at("version").AsString(), "0.0.1.0");
        EXPECT_TRUE(doc.at("compressed").AsBool());
        auto gzip = PLCore::Compression::Base64Decode(doc.at("data").AsString());
        EXPECT_TRUE(gzip);
        // Each stage runs only if the one before it succeeded. Bad Base64 therefore passes nullopt
        // down the chain and ends as an empty table, without dereferencing an empty optional.
        auto json = gzip ? PLCore::Compression::GZipDecompress(*gzip) : std::nullopt;
        EXPECT_TRUE(json);
        auto table = json ? PLCore::JsonSerializer::JsonDecode(*json) : std::nullopt;
        EXPECT_TRUE(table && table->IsTable());
        return table && table->IsTable() ? table->AsTable() : PLCore::JsonTable{};
    }
};

TEST_F(TwoRunsTest, TwoLaunchesLeaveTwoBootsInTheStoredStatistics) {
    OrderProbe::Log().clear();
    const auto dir = startup_test::MakeTempDir();
    const auto scene = dir / "Main.json";
    // The start-up entry refers by path to objects that appear later in the text, so the
    // references can only be resolved once those objects exist, and must be resolved before
    // start-up reads them.
    std::ofstream(scene) << R"({"objects": [
  {"name": "Services", "children": [
    {"name": "Bootstrap", "components": [{"type": "PLCore::Bootstrap", "fields": {
      "m_saveDataInterface": "/Services/SaveData",
      "m_coreUIInterface": "/Services/CoreUI",
      "m_sceneExecutionOrder": ["/GameRoot", "/Level"]}}]},
    {"name": "SaveData", "components": [{"type": "ProjectSaveDataComponent"}]},
    {"name": "CoreUI", "components": [{"type": "PLCore::CoreUIInterface"}]}]},
  {"name": "GameRoot", "active": false, "components": [{"type": "OrderProbe"}]},
  {"name": "Level", "active": false, "components": [{"type": "OrderProbe"}]}
]})";
    const auto prefsFile = dir / "data" / "prefs.json";
    // Only the directory is created. The file itself is absent on the first launch, which makes
    // that launch a fresh installation.
    std::filesystem::create_directories(prefsFile.parent_path());

    RunOnce(scene, prefsFile, [] {
        Bootstrap* bootstrap = Bootstrap::Instance();
        ASSERT_NE(bootstrap, nullptr);
        EXPECT_NE(bootstrap->GetCoreUI()->GetCoreUIInterface(), nullptr) << "edited field read from the scene";
        PLCore::Pelloc::SetInt("progress_manager_level", 4);
        // The amount is far above the 32-bit limit of 2147483647, so any narrowing on the way to
        // disk and back would change it.
        PLCore::Pelloc::SetLong("simple_bank_money", 12345678901234LL);
    });
    // Checked between the launches, because the second one appends two more entries to the same
    // log.
    ASSERT_EQ(OrderProbe::Log().size(), 2u);
    EXPECT_EQ(OrderProbe::Log()[0].name, "GameRoot");
    EXPECT_EQ(OrderProbe::Log()[1].name, "Level");
    EXPECT_TRUE(OrderProbe::Log()[0].core && OrderProbe::Log()[0].haptics);

    std::string firstInstall;
    {
        eng::Preferences stored(prefsFile);
        PLCore::JsonTable stats = Bucket(stored, "BUCKET_USE_STATS");
        ASSERT_TRUE(stats.count("stats_boot_count"));
        EXPECT_EQ(stats.at("stats_boot_count").AsInt(), 1);
        firstInstall = stats.at("stats_install_time").AsString();
        EXPECT_FALSE(firstInstall.empty());
    }

    // Three outcomes stay distinct: -1 means the callback never ran, 0 means the value was not
    // found, and 4 means it was restored.
    int levelSeen = -1;
    std::int64_t moneySeen = -1;
    RunOnce(scene, prefsFile, [&] {
        levelSeen = PLCore::Pelloc::GetInt("progress_manager_level", 0);
        moneySeen = PLCore::Pelloc::GetLong("simple_bank_money", 0);
    });
    EXPECT_EQ(levelSeen, 4);
    EXPECT_EQ(moneySeen, 12345678901234LL);

    eng::Preferences stored(prefsFile);
    PLCore::JsonTable stats = Bucket(stored, "BUCKET_USE_STATS");
    // Each launch adds one boot and one session. No pause is sent in either run, so the two counts
    // stay equal.
    EXPECT_EQ(stats.at("stats_boot_count").AsInt(), 2);
    EXPECT_EQ(stats.at("stats_boot_count_this_version").AsInt(), 2);
    EXPECT_EQ(stats.at("stats_session_count").AsInt(), 2);
    EXPECT_EQ(stats.at("stats_install_time").AsString(), firstInstall) << "installed once";
    EXPECT_EQ(stats.at("original_install_version").AsString(), "0.0.1.0");
    PLCore::JsonTable gameplay = Bucket(stored, "BUCKET_GAMEPLAYSUBMODULE");
    EXPECT_EQ(gameplay.at("progress_manager_level").AsInt(), 4);
    // The 64-bit value is stored as text, unlike the level above, which is stored as a number.
    EXPECT_EQ(gameplay.at("simple_bank_money").AsString(), "12345678901234");
    std::filesystem::remove_all(dir);
}

}  // namespace
