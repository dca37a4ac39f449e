/*
 * Checks what callers get through the facade and locator once start-up has run: popup routing,
 * airplane mode, and service components that are destroyed and replaced. Use statistics,
 * per-system logging and the class registry are then tested on their own. The first three tests
 * get a clean world from the shared fixture; the last three work without it and set up the
 * process-wide state they need themselves.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "StartupFixture.h"
#include "core/savedata/Pelloc.h"
#include "core/savedata/SaveDataManager.h"
#include "core/startup/ClassRegistry.h"
#include "core/startup/DeviceSettings.h"
#include "core/startup/UseStatsManager.h"
#include "haptics/HapticsManager.h"

namespace {

using startup_test::StartupTest;

// Keeps the callback instead of calling it, so a test decides when the popup closes. A missing
// body is recorded as "<default>", which tells it apart from an empty text.
class RecordingPresenter : public PLCore::ICoreUIService {
public:
    void ShowPopUpInfo(std::function<void()> closedCallback, const std::optional<std::string>& body) override {
        bodies.push_back(body.value_or("<default>"));
        // Only the latest callback is kept. After two popups, one call to pending closes the
        // second, so the counter goes from 1 to 2 and not to 3.
        pending = std::move(closedCallback);
    }
    std::vector<std::string> bodies;
    std::function<void()> pending;
};

TEST_F(StartupTest, InformationPopupGoesToThePresenterOnceThereIsOne) {
    MakeBootstrap();
    PLCore::CoreUI* coreUI = PLCore::Bootstrap::Instance()->GetCoreUI();
    ASSERT_NE(coreUI, nullptr);

    int closed = 0;
    eng::LogCapture log;
    // With no presenter set, the callback runs before this call returns and one warning is logged.
    PLCore::Pelloc::ShowPopUpInfo([&] { ++closed; });
    EXPECT_EQ(closed, 1) << "no popup can show: the caller is not left waiting";
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 1);

    RecordingPresenter presenter;
    coreUI->SetPopUpPresenter(&presenter);
    PLCore::Pelloc::ShowPopUpInfo([&] { ++closed; }, std::string("Offline"));
    PLCore::Pelloc::ShowPopUpInfo([&] { ++closed; });
    EXPECT_EQ(presenter.bodies, (std::vector<std::string>{"Offline", "<default>"}));
    EXPECT_EQ(closed, 1) << "the presenter closes it, not the core UI";
    presenter.pending();
    EXPECT_EQ(closed, 2);
}

TEST_F(StartupTest, PlayIsAlwaysAllowedAndAirplaneModeFollowsThePlatform) {
    MakeBootstrap();
    int callbacks = 0;
    EXPECT_TRUE(PLCore::Pelloc::CheckCanPlay([&] { ++callbacks; }));
    // The callback stays unused when play is allowed; the return value alone carries the answer.
    EXPECT_EQ(callbacks, 0);
    EXPECT_FALSE(PLCore::Pelloc::IsInAirplaneMode());
    // No step or restart is needed after the change, because the platform is asked again on each
    // call.
    device.reachable = false;
    EXPECT_TRUE(PLCore::Pelloc::IsInAirplaneMode());
    EXPECT_TRUE(PLCore::Pelloc::CheckCanPlay({}));

    // With no platform installed the answers fall back to online and to storage permission held.
    PLCore::DevicePlatform::SetCurrent(nullptr);
    EXPECT_FALSE(PLCore::Pelloc::IsInAirplaneMode()) << "the desktop is always online";
    EXPECT_TRUE(PLCore::Bootstrap::Instance()->GetDeviceSettingsManager()->HasStoragePermission());
}

// The locator holds the service components as engine references: once their objects are
// destroyed (while start-up lives on) it reads none and the facade's calls do nothing, and a
// later haptics manager handed to it is the one it reaches.
TEST_F(StartupTest, TheLocatorReadsNoneForDestroyedServiceComponentsAndReachesALaterOne) {
    PLCore::Bootstrap* bootstrap = MakeBootstrap();
    PLCore::Umbrella& u = PLCore::Umbrella::Instance();
    ASSERT_TRUE(u.Core() && u.Haptics());
    ASSERT_NE(u.Core()->GetDeviceSettingsManager().Get(), nullptr);
    ASSERT_NE(u.Haptics()->GetHapticsManager(), nullptr);
    eng::Destroy(&bootstrap->GetDeviceSettingsManager()->GetGameObject());
    // The manager is handed out as its service interface, so it is cast to the component type to
    // reach its game object.
    eng::Destroy(&dynamic_cast<eng::Component*>(bootstrap->GetHapticsManager())->GetGameObject());
    world->Step(0.02f);
    // Start-up must still be alive here. Otherwise the locator itself would be gone and the null
    // results below would prove nothing about its references.
    ASSERT_EQ(PLCore::Bootstrap::Instance(), bootstrap);
    EXPECT_EQ(u.Core()->GetDeviceSettingsManager().Get(), nullptr);
    EXPECT_EQ(u.Haptics()->GetHapticsManager(), nullptr);
    {
        eng::LogCapture log;
        // Reaching the freed manager here was a use after free.
        PLCore::Pelloc::TriggerHaptics(PLCore::HapticType::LIGHT);
        // With no live manager the switch reads as off.
        EXPECT_FALSE(u.Haptics()->GetEnabled());
        // The lost manager is mentioned in the log, but not at error level.
        EXPECT_TRUE(log.Contains("destroyed")) << log.Text();
        EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << log.Text();
    }

    auto* later = world->CreateGameObject("LaterHaptics")->AddComponent<PLHaptics::Haptics::HapticsManager>();
    // Made outside start-up, so it has to be initialised by hand before it is handed to the
    // locator.
    later->Initialise();
    u.InitialiseHapticsUmbrella(later);
    EXPECT_EQ(u.Haptics()->GetHapticsManager(), later);
    u.Haptics()->SetEnabled(false);
    EXPECT_FALSE(later->Enabled()) << "the switch went to the later manager";
}

TEST(UseStatsTest, SessionsAreCountedAndTimed) {
    eng::Preferences prefs;
    eng::PlayerPrefs::SetStore(&prefs);
    PLCore::SaveDataManager store;
    store.Initialise(nullptr);
    std::int64_t now = 1'000'000;
    // The clock lambda reads the local variable by reference, so assigning to it moves time
    // forward. Values are in milliseconds.
    PLCore::UseStatsManager stats(now, [&] { return now; });
    stats.Initialise(&store);
    EXPECT_EQ(stats.BootCount(), 1);
    EXPECT_EQ(stats.SessionCount(), 1);
    EXPECT_EQ(stats.InstallTime(), 1'000'000);
    // Initialising only marks the bucket as changed; saving it is left to a later step.
    EXPECT_TRUE(store.GetBucketByStorageKey("BUCKET_USE_STATS")->NeedsSaveToDisk());

    struct Step {
        std::int64_t at;
        bool paused;
        int sessions;
        std::int64_t accumulated;
    };
    // The last row gives 1'012'500 - 1'010'000 = 2500, and 4000 + 2500 = 6500. Had the repeated
    // resume at 1'010'500 restarted the session, the total would be 6000.
    const Step steps[] = {
        {1'004'000, true, 1, 4000},   // first session lasted 4 s
        {1'005'000, true, 1, 4000},   // a second pause ends nothing new
        {1'010'000, false, 2, 4000},  // back: a new session
        {1'010'500, false, 2, 4000},  // resumed twice: still one session
        {1'012'500, true, 2, 6500},   // it lasted 2.5 s
    };
    for (const Step& s : steps) {
        now = s.at;
        stats.OnAppPause(s.paused);
        EXPECT_EQ(stats.SessionCount(), s.sessions) << s.at;
        EXPECT_EQ(stats.AccumulativeSessionTime(), s.accumulated) << s.at;
    }
    EXPECT_EQ(store.GetLong("stats_session_finished_time_stamp", "", 0), 1'012'500);
    EXPECT_EQ(store.GetInt("stats_session_count_this_version", "", 0), 2);

    // The next boot keeps the install time and counts on.
    PLCore::UseStatsManager next(2'000'000, [] { return std::int64_t{2'000'000}; });
    next.Initialise(&store);
    EXPECT_EQ(next.BootCount(), 2);
    EXPECT_EQ(next.SessionCount(), 3);
    EXPECT_EQ(next.InstallTime(), 1'000'000);
    eng::PlayerPrefs::SetStore(nullptr);
}

TEST(DebuggerTest, SystemsCanBeSilencedOneByOne) {
    PLCore::Debugger::Reset();
    eng::Log::SetVerbose(true);
    {
        eng::LogCapture log;
        PLCore::Debugger::SetLoggingEnabled(false, 3);
        EXPECT_EQ(log.Count(eng::LogLevel::Error), 1) << "not initialised yet";
    }
    // A name's position is its system index, so SERVER is 0, CLIENT is 1, QUEST is 2, and the
    // valid range is 0 to 2.
    PLCore::Debugger::Init(std::vector<std::string>{"SERVER", "CLIENT", "QUEST"});
    eng::LogCapture log;
    PLCore::Debugger::SetLoggingEnabled(false, 2);
    PLCore::Debugger::Log(2, "hidden");
    PLCore::Debugger::LogWarning(2, "hidden too");
    PLCore::Debugger::Log(1, "shown");
    // Silencing a system holds back its messages and warnings but not its errors.
    PLCore::Debugger::LogError(2, "errors pass");
    EXPECT_FALSE(log.Contains("hidden"));
    EXPECT_TRUE(log.Contains("[CLIENT] shown"));
    EXPECT_TRUE(log.Contains("[QUEST] errors pass"));
    // Covers a negative index, the first one past the end of three names, and one far beyond. Each
    // logs exactly one error and reads as disabled.
    for (int bad : {-1, 3, 43}) {
        // Cleared on each pass so that the count belongs to this index alone.
        log.Clear();
        PLCore::Debugger::SetLoggingEnabled(false, bad);
        EXPECT_EQ(log.Count(eng::LogLevel::Error), 1) << bad;
        EXPECT_FALSE(PLCore::Debugger::IsLoggingEnabled(bad));
    }
    // The verbose flag is process-wide, so it is switched off again for later tests.
    eng::Log::SetVerbose(false);
    PLCore::Debugger::Reset();
}

struct Counted {
    static int made;
    Counted() { ++made; }
};
int Counted::made = 0;

TEST(ClassRegistryTest, CreatesByNameAndRefusesTakenNames) {
    ASSERT_TRUE(PLCore::ClassRegistry::Register<Counted>("CountedForTest"));
    // A taken name is refused and the earlier entry stays in place.
    EXPECT_FALSE(PLCore::ClassRegistry::Register<Counted>("CountedForTest"));
    EXPECT_EQ(PLCore::ClassRegistry::Create("NoSuchClass"), nullptr);
    std::shared_ptr<void> a = PLCore::ClassRegistry::Create("CountedForTest");
    std::shared_ptr<void> b = PLCore::ClassRegistry::Create("CountedForTest");
    EXPECT_NE(a, nullptr);
    EXPECT_NE(a, b);
    // Two calls to Create make two objects, and neither registering nor the refused attempt
    // constructs one.
    EXPECT_EQ(Counted::made, 2);
    EXPECT_TRUE(PLCore::ClassRegistry::Unregister("CountedForTest"));
    EXPECT_FALSE(PLCore::ClassRegistry::Has("CountedForTest"));
    // The first removal returned a usable factory; a repeated one returns an empty one, which
    // tests false.
    EXPECT_FALSE(PLCore::ClassRegistry::Unregister("CountedForTest"));
}

}  // namespace
