/*
 * Drives the haptics manager through simulated frames and checks which triggers reach its backend.
 * The fixture wires a save store, a world and the umbrella together, and installs a factory that
 * hands the manager a recording backend; tests then start the manager, fire triggers, bursts or
 * pointer presses, and read the recorder. Time moves only when a test steps the world, so burst
 * waits can be measured exactly. The Android and desktop backends are tested apart from the
 * recorder, the first against a fake bridge that logs the calls it gets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/savedata/Buckets.h"
#include "core/savedata/Pelloc.h"
#include "core/savedata/SaveDataManager.h"
#include "core/savedata/Umbrella.h"
#include "core/singletons/SceneSingleton.h"
#include "haptics/HapticsAndroid.h"
#include "haptics/HapticsManager.h"
#include "haptics/HapticsRecorder.h"
#include "haptics/HapticsSdl.h"
#include "platform/core/Engine.h"
#include "platform/haptics/AndroidBridge.h"
#include "platform/prefs/Preferences.h"
#include "platform/ui/EventSystem.h"

namespace {

using PLHaptics::Haptics::HapticsManager;
using PLHaptics::Haptics::HapticsRecorder;
using HapticType = HapticsManager::HapticType;

constexpr float kFrame = 0.02f;

// Stands in for the platform bridge: it answers with fixed values, logs field lookups and feedback
// calls, and lets a test choose the memory size before it builds a backend.
class FakeAndroid : public eng::AndroidBridge {
public:
    int GetStaticIntField(std::string_view className, std::string_view fieldName) override {
        lookups.push_back(std::string(className) + "." + std::string(fieldName));
        return 1;  // VIRTUAL_KEY's value on the platform
    }
    eng::AndroidObject CurrentPlayerView() override { return 0xbeef; }
    bool PerformHapticFeedback(eng::AndroidObject view, int constant) override {
        feedback.push_back({view, constant});
        return true;
    }
    int SystemMemorySizeMb() override { return memoryMb; }

    int memoryMb = 2048;
    std::vector<std::string> lookups;
    std::vector<std::pair<eng::AndroidObject, int>> feedback;
};

class HapticsTest : public ::testing::Test {
protected:
    HapticsTest() {
        PLCore::ResetAllSingletonsForTests();
        PLCore::Umbrella::Reset();
        eng::PlayerPrefs::SetStore(&prefs);
        eng::World::SetCurrent(&world);
        store.Initialise(nullptr);
        PLCore::Umbrella::Instance().InitialiseCoreUmbrella(&store, nullptr, nullptr, nullptr, nullptr, nullptr);
        // The factory reads `supported` when it runs, so a test must set the flag before
        // StartManager. The manager owns the backend; `recorder` is a plain pointer to the newest
        // one and is valid only as long as that backend lives.
        HapticsManager::SetBackendFactory([this] {
            auto backend = std::make_unique<HapticsRecorder>(supported);
            recorder = backend.get();
            return backend;
        });
    }
    // The globals point at members of this fixture, and the factory captures `this`. The
    // destructor body runs before the members are destroyed, so everything is unhooked while they
    // still exist.
    ~HapticsTest() override {
        HapticsManager::SetBackendFactory({});
        eng::AndroidBridge::SetCurrent(nullptr);
        eng::EventSystem::SetCurrent(nullptr);
        PLCore::Umbrella::Reset();
        eng::PlayerPrefs::SetStore(nullptr);
        eng::World::SetCurrent(nullptr);
    }

    // What start-up does.
    HapticsManager* StartManager() {
        // The order matters: the backend is missing until Initialise has run, and the umbrella
        // gets the manager last, so code that reaches it through the umbrella finds it ready.
        eng::GameObject* object = world.CreateGameObject("Haptics");
        auto* manager = object->AddComponent<HapticsManager>();
        manager->Initialise();
        PLCore::Umbrella::Instance().InitialiseHapticsUmbrella(manager);
        return manager;
    }

    // Zero also stands for "no backend was made", so a test that must tell the two apart checks
    // `recorder` itself.
    size_t Count() const { return recorder ? recorder->Triggers().size() : 0; }

    // Down and up go into separate frames, so the press is seen in a frame of its own and the
    // pointer is released again before the next call.
    void Press() {
        world.Input().Queue({world.Time().unscaledTime, eng::PointerEvent::Type::Down, {10, 10}});
        world.Step(kFrame);
        world.Input().Queue({world.Time().unscaledTime, eng::PointerEvent::Type::Up, {10, 10}});
        world.Step(kFrame);
    }

    eng::Preferences prefs;
    eng::World world;
    PLCore::SaveDataManager store;
    bool supported = true;
    HapticsRecorder* recorder = nullptr;
};

TEST_F(HapticsTest, SwitchDefaultsOnAndPersistsThroughTheStore) {
    HapticsManager* manager = StartManager();
    PLCore::Umbrella::HapticsAccess* access = PLCore::Umbrella::Instance().Haptics();
    ASSERT_NE(access, nullptr);
    EXPECT_TRUE(manager->Enabled()) << "first run: nothing stored";
    EXPECT_TRUE(access->GetEnabled());

    access->SetEnabled(false);
    EXPECT_FALSE(manager->Enabled());
    PLCore::BucketBase* bucket = store.GetBucketForKey(PLCore::BucketHaptic::HAPTIC_ENABLED);
    ASSERT_NE(bucket, nullptr);
    EXPECT_EQ(bucket->GetBucketKey(), "BUCKET_HAPTIC_MANAGER");
    // The default of -1 tells a stored 0 from a missing key: only a real write of "off" gives 0.
    EXPECT_EQ(store.GetInt("haptic_enabled", "", -1), 0);

    // Read afresh: a write behind the manager's back shows at once.
    PLCore::Pelloc::SetBool("haptic_enabled", true);
    EXPECT_TRUE(access->GetEnabled());
}

TEST_F(HapticsTest, TriggerNeedsABackendSupportAndTheSwitch) {
    struct Case {
        bool supported;
        bool enabled;
        size_t expected;
    };
    // The full truth table: a trigger gets through only when both flags are true. The switch is
    // written in every row because the store outlives the row and would carry the last value over.
    for (const Case& c : {Case{true, true, 1}, Case{true, false, 0}, Case{false, true, 0}, Case{false, false, 0}}) {
        supported = c.supported;
        HapticsManager* manager = StartManager();
        PLCore::Umbrella::Instance().Core()->SetBool("haptic_enabled", c.enabled);
        EXPECT_EQ(manager->Supported(), c.supported);
        manager->Trigger(HapticType::LIGHT);
        EXPECT_EQ(Count(), c.expected) << "supported " << c.supported << " enabled " << c.enabled;
        // Empties the umbrella and puts the same store back, so the next row registers a new
        // manager. That manager brings a new recorder, so Count starts from zero in each row.
        PLCore::Umbrella::Reset();
        PLCore::Umbrella::Instance().InitialiseCoreUmbrella(&store, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
}

TEST_F(HapticsTest, TriggerBeforeInitialiseDoesNothing) {
    eng::GameObject* object = world.CreateGameObject("Haptics");
    auto* manager = object->AddComponent<HapticsManager>();
    manager->Trigger(HapticType::HEAVY);
    EXPECT_FALSE(manager->Supported());
    EXPECT_EQ(manager->Backend(), nullptr);
    // A null recorder shows that the factory has not run: adding the component alone makes no
    // backend.
    EXPECT_EQ(recorder, nullptr);
}

TEST_F(HapticsTest, FacadeForwardsEveryKindByNumber) {
    StartManager();
    // Kinds are sent in numeric order, so the trigger at index t must carry type t; a swapped or
    // dropped kind shows up as a mismatch.
    for (int t = 0; t <= 7; ++t) PLCore::Pelloc::TriggerHaptics(static_cast<HapticType>(t));
    ASSERT_EQ(Count(), 8u);
    for (int t = 0; t <= 7; ++t) EXPECT_EQ(recorder->Triggers()[static_cast<size_t>(t)].type, t);
}

TEST_F(HapticsTest, BurstTriggersWithRandomGapsShorterThanTheInterval) {
    HapticsManager* manager = StartManager();
    const float between = 0.5f;
    manager->TriggerBurst(3, between, HapticType::MEDIUM, false);
    ASSERT_EQ(Count(), 1u) << "the first trigger comes at once";
    // The 200 steps cover 4 s of game time, while three waits of at most 0.5 s plus a frame each
    // take under 1.6 s. The limit is reached only if the routine hangs.
    for (int i = 0; i < 200 && world.RoutineCount() > 0; ++i) world.Step(kFrame);
    EXPECT_EQ(world.RoutineCount(), 0u) << "the routine ends after the last wait";
    ASSERT_EQ(Count(), 3u);
    for (size_t i = 1; i < 3; ++i) {
        const double gap = recorder->Triggers()[i].time - recorder->Triggers()[i - 1].time;
        // Waits are checked once a frame, so a gap can run over by up to one frame.
        EXPECT_LE(gap, between + kFrame + 1e-6) << i;
        EXPECT_GE(gap, 0.0) << i;
        EXPECT_EQ(recorder->Triggers()[i].type, static_cast<int>(HapticType::MEDIUM));
    }
}

TEST_F(HapticsTest, BurstGapsAreUniformBelowTheInterval) {
    HapticsManager* manager = StartManager();
    const float between = 0.5f;
    const int amount = 40;
    manager->TriggerBurst(amount, between, HapticType::LIGHT, false);
    // Forty waits of at most 0.52 s come to 20.8 s, well inside the 40 s that 2000 steps allow.
    for (int i = 0; i < 2000 && world.RoutineCount() > 0; ++i) world.Step(kFrame);
    ASSERT_EQ(Count(), static_cast<size_t>(amount));
    double sum = 0.0;
    double shortest = 1e9;
    double longest = 0.0;
    for (size_t i = 1; i < Count(); ++i) {
        const double gap = recorder->Triggers()[i].time - recorder->Triggers()[i - 1].time;
        sum += gap;
        shortest = std::min(shortest, gap);
        longest = std::max(longest, gap);
    }
    // 40 triggers have 39 gaps between them. One uniform gap below 0.5 s has a standard deviation
    // of about 0.144 s, so the mean of 39 has about 0.023 s, and both limits lie over four of
    // these from the expected 0.25 to 0.27 s.
    const double mean = sum / (amount - 1);
    EXPECT_LE(longest, between + kFrame + 1e-6);
    EXPECT_LT(shortest, longest) << "gaps are random, not fixed";
    // Uniform waits below 0.5 s average 0.25 s (plus under a frame of rounding up); the band is
    // many standard deviations wide.
    EXPECT_GT(mean, 0.15);
    EXPECT_LT(mean, 0.37);
}

TEST_F(HapticsTest, BurstWaitsInRealOrScaledTime) {
    HapticsManager* manager = StartManager();
    world.Time().timeScale = 0.0f;
    manager->TriggerBurst(2, 0.2f, HapticType::LIGHT, true);
    // 40 frames are 0.8 s of real time, more than two waits of up to 0.2 s need even with a frame
    // of rounding each.
    for (int i = 0; i < 40; ++i) world.Step(kFrame);
    EXPECT_EQ(Count(), 2u) << "real-time waits run while the game is paused";
    EXPECT_EQ(world.RoutineCount(), 0u);

    // Drops the first burst's triggers so that the next count belongs to the second burst alone.
    // Its first trigger needs no wait and still arrives; the second stays pending, which leaves
    // one routine alive.
    recorder->Clear();
    manager->TriggerBurst(2, 0.2f, HapticType::LIGHT, false);
    for (int i = 0; i < 40; ++i) world.Step(kFrame);
    EXPECT_EQ(Count(), 1u) << "scaled waits stop at time scale 0";
    EXPECT_EQ(world.RoutineCount(), 1u);
}

TEST_F(HapticsTest, BurstOfNothingAndBurstWithTheSwitchOff) {
    HapticsManager* manager = StartManager();
    // Zero and negative amounts return without the immediate first trigger and without starting a
    // routine.
    manager->TriggerBurst(0, 0.3f, HapticType::LIGHT, false);
    manager->TriggerBurst(-2, 0.3f, HapticType::LIGHT, false);
    EXPECT_EQ(world.RoutineCount(), 0u);
    EXPECT_EQ(Count(), 0u);

    // The switch silences the triggers but doesn't stop the burst: its routine starts and runs to
    // its end with nothing recorded.
    manager->SetEnabled(false);
    manager->TriggerBurst(3, 0.3f, HapticType::LIGHT, false);
    EXPECT_EQ(world.RoutineCount(), 1u) << "the waits still run";
    int frames = 0;
    while (world.RoutineCount() > 0 && frames < 200) {
        world.Step(kFrame);
        ++frames;
    }
    EXPECT_EQ(world.RoutineCount(), 0u);
    EXPECT_EQ(Count(), 0u);
}

TEST_F(HapticsTest, SelectionTickOnPressesOnSelectableControls) {
    StartManager();
    eng::EventSystem events;
    eng::EventSystem::SetCurrent(&events);
    eng::GameObject* button = world.CreateGameObject("Button");
    button->AddComponent<eng::Selectable>();
    eng::GameObject* quiet = world.CreateGameObject("QuietButton");
    quiet->AddComponent<eng::Selectable>();
    quiet->SetTag("DontTriggerHaptic");
    eng::GameObject* label = world.CreateGameObject("Label");

    struct Case {
        const char* what;
        eng::GameObject* selected;
        bool enabled;
        size_t ticks;
    };
    // Only the first row meets all the conditions: something is selected, it has a Selectable, it
    // lacks the tag, and the switch is on. Each other row breaks one of them.
    const Case cases[] = {
        {"selectable control", button, true, 1},      {"switch off", button, false, 0},
        {"tagged DontTriggerHaptic", quiet, true, 0}, {"object without a control", label, true, 0},
        {"nothing selected", nullptr, true, 0},
    };
    for (const Case& c : cases) {
        recorder->Clear();
        PLCore::Pelloc::SetBool("haptic_enabled", c.enabled);
        events.SetSelectedGameObject(c.selected);
        // Runs a press and a release, so an expected count of 1 also shows that the release adds
        // no second tick.
        Press();
        ASSERT_EQ(Count(), c.ticks) << c.what;
        if (c.ticks) {
            EXPECT_EQ(recorder->Triggers()[0].type, static_cast<int>(HapticType::SELECTION));
        }
    }

    // Holding or releasing is no press.
    recorder->Clear();
    PLCore::Pelloc::SetBool("haptic_enabled", true);
    events.SetSelectedGameObject(button);
    // The control stays selected but no pointer event is queued, so selection alone must not tick.
    for (int i = 0; i < 5; ++i) world.Step(kFrame);
    EXPECT_EQ(Count(), 0u);
}

TEST_F(HapticsTest, AndroidBackendNeedsAGigabyteAndGivesTheVirtualKeyFeedback) {
    FakeAndroid android;
    struct Case {
        int memoryMb;
        bool supported;
    };
    // 1024 and 1023 pin the threshold from both sides: exactly 1024 MB is enough. The memory size
    // is set before each backend is built.
    for (const Case& c : {Case{1024, true}, Case{1023, false}, Case{512, false}, Case{6144, true}}) {
        android.memoryMb = c.memoryMb;
        PLHaptics::Haptics::HapticsAndroid backend(android);
        EXPECT_EQ(backend.IsSupported(), c.supported) << c.memoryMb;
    }
    // Built after the loop has left the fake at 6144 MB, so this backend is supported. Its own
    // field lookup is the newest entry in the log, hence back().
    PLHaptics::Haptics::HapticsAndroid backend(android);
    EXPECT_EQ(android.lookups.back(), "android.view.HapticFeedbackConstants.VIRTUAL_KEY");
    EXPECT_EQ(backend.HapticFeedbackConstantsKey, 1);
    EXPECT_EQ(backend.PlayerView, 0xbeefu);
    backend.Trigger(static_cast<int>(HapticType::HEAVY));
    backend.Trigger(static_cast<int>(HapticType::SELECTION));
    ASSERT_EQ(android.feedback.size(), 2u);
    for (const auto& [view, constant] : android.feedback) {
        EXPECT_EQ(view, 0xbeefu);
        EXPECT_EQ(constant, 1) << "every kind gives the same feedback";
    }
}

TEST_F(HapticsTest, DefaultBackendFollowsThePlatform) {
    // No bridge is installed yet, so the platform choice falls to the SDL backend; installing one
    // below switches it to Android.
    auto desktop = HapticsManager::CreatePlatformBackend();
    EXPECT_NE(dynamic_cast<PLHaptics::Haptics::HapticsSdl*>(desktop.get()), nullptr);

    FakeAndroid android;
    android.memoryMb = 1023;
    eng::AndroidBridge::SetCurrent(&android);
    // An empty factory removes the fixture's recorder, so StartManager goes through the platform
    // choice. It must come before StartManager, which makes the backend.
    HapticsManager::SetBackendFactory({});
    HapticsManager* manager = StartManager();
    EXPECT_NE(dynamic_cast<PLHaptics::Haptics::HapticsAndroid*>(manager->Backend()), nullptr);
    EXPECT_FALSE(manager->Supported()) << "below the memory threshold";
    // The manager holds a real Android backend here, yet its lack of support stops the trigger
    // before any feedback call reaches the bridge.
    manager->Trigger(HapticType::LIGHT);
    EXPECT_TRUE(android.feedback.empty());
}

TEST(HapticsSdlTest, StrongerKindsRumbleHarderAndUnknownKindsNotAtAll) {
    using PLHaptics::Haptics::HapticsSdl;
    EXPECT_LT(HapticsSdl::PulseFor(1).strength, HapticsSdl::PulseFor(2).strength);  // LIGHT < MEDIUM
    EXPECT_LT(HapticsSdl::PulseFor(2).strength, HapticsSdl::PulseFor(3).strength);  // MEDIUM < HEAVY
    for (int t = 0; t <= 7; ++t) {
        EXPECT_GT(HapticsSdl::PulseFor(t).milliseconds, 0u) << t;
        EXPECT_LE(HapticsSdl::PulseFor(t).strength, 1.0f) << t;
    }
    // -1 and 8 are the nearest values outside the valid range 0 to 7; a duration of zero stands
    // for no rumble.
    for (int t : {-1, 8, 1000}) EXPECT_EQ(HapticsSdl::PulseFor(t).milliseconds, 0u) << t;
}

}  // namespace
