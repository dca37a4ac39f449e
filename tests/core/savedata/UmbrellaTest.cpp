/*
 * Exercises Umbrella, the process-wide holder of the service accesses, and Pelloc, the static
 * facade that reaches the services through it. Recording fakes turn audio, haptics and pop-up
 * calls into text, so a test can compare whole call lists. The fixture resets Umbrella and
 * installs its own preference store around each test; StartUp() then connects the save store and
 * the fakes. Tests that skip StartUp() show how the facade behaves with no access installed, or
 * with a core access that lacks some services.
 */
#include "core/savedata/Umbrella.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/savedata/Pelloc.h"
#include "core/savedata/ProjectSaveData.h"
#include "platform/core/Log.h"
#include "platform/prefs/Preferences.h"

// The audio layer's clip reference, as far as these tests need one.
namespace PLAudio {
struct AudioClipReference {
    std::string clip;
    float volume = 1.0f;
};
class AudioSoundList {};
}  // namespace PLAudio

using PLCore::HapticType;
using PLCore::Pelloc;
using PLCore::Umbrella;

namespace {

struct RecordingAudio : PLCore::IAudioService {
    std::vector<std::string> calls;
    PLAudio::AudioSoundList list;
    bool sfx = true, music = true;
    void Play(const PLAudio::AudioClipReference& clipRef, int channel, std::uint64_t delay, bool force, bool looping,
              std::function<void()> callback, float pitch) override {
        // Flags and the callback add text only when set, so an expected string without " force" or
        // " cb" also proves their absence. std::to_string prints six decimals: pitch 0.5f becomes
        // "p0.500000".
        calls.push_back("Play " + clipRef.clip + " ch" + std::to_string(channel) + " d" + std::to_string(delay) +
                        (force ? " force" : "") + (looping ? " loop" : "") + (callback ? " cb" : "") + " p" +
                        std::to_string(pitch));
        // Runs inside Play, so a test can count the callback right after the call without waiting
        // for a sound to end.
        if (callback) callback();
    }
    void PlayOneShot(const PLAudio::AudioClipReference& clip, int channel, float volume, float pitch) override {
        calls.push_back("OneShot " + clip.clip + " ch" + std::to_string(channel) + " v" + std::to_string(volume) +
                        " p" + std::to_string(pitch));
    }
    void Stop(int channel) override { calls.push_back("Stop ch" + std::to_string(channel)); }
    const PLAudio::AudioSoundList* AudioSoundList() const override { return &list; }
    bool SFXEnabled() const override { return sfx; }
    void SetSFXEnabled(bool enabled) override { sfx = enabled; }
    bool MusicEnabled() const override { return music; }
    void SetMusicEnabled(bool enabled) override { music = enabled; }
};

struct RecordingHaptics : PLCore::IHapticsService {
    std::vector<std::string> calls;
    bool enabled = true;
    // The type is written as its enum number, so the expected strings depend on the enumerator
    // values: LIGHT gives 1 and HEAVY gives 3.
    void Trigger(HapticType type) override { calls.push_back("Trigger " + std::to_string(static_cast<int>(type))); }
    void TriggerBurst(int amount, float gap, HapticType type, bool realTime) override {
        calls.push_back("Burst " + std::to_string(amount) + " " + std::to_string(gap) + " " +
                        std::to_string(static_cast<int>(type)) + (realTime ? " real" : ""));
    }
    bool Supported() const override { return true; }
    bool Enabled() const override { return enabled; }
    void SetEnabled(bool e) override { enabled = e; }
};

struct RecordingCoreUI : PLCore::ICoreUIService {
    std::vector<std::string> shown;
    void ShowPopUpInfo(std::function<void()> closed, const std::optional<std::string>& body) override {
        // A missing body gets its own marker, which keeps it apart from a body that was passed as
        // an empty text.
        shown.push_back(body.value_or("<default>"));
        if (closed) closed();
    }
};

// The two answers disagree on purpose: play is allowed although the internet is unreachable, so
// neither query can pass by returning the other's result.
struct OfflineNetwork : PLCore::INetworkSettingsService {
    bool CheckForConnectionToPlay(std::function<void()>) override { return true; }
    bool IsInternetReachable() const override { return false; }
};

class UmbrellaTest : public ::testing::Test {
protected:
    void SetUp() override {
        Umbrella::Reset();
        eng::PlayerPrefs::SetStore(&prefs);
    }
    void TearDown() override {
        // Umbrella keeps plain pointers to the fixture's fakes and outlives them, so it has to be
        // emptied before the fixture is destroyed.
        Umbrella::Reset();
        eng::PlayerPrefs::SetStore(nullptr);
    }
    void StartUp() {
        store.Initialise(&project);
        // Only the store and the pop-up service are supplied. The other four stay null, and no
        // test built on this setup asks for them.
        Umbrella::Instance().InitialiseCoreUmbrella(&store, nullptr, nullptr, nullptr, &coreUI, nullptr);
        Umbrella::Instance().InitialiseAudioUmbrella(&audio);
        Umbrella::Instance().InitialiseHapticsUmbrella(&haptics);
    }

    eng::Preferences prefs;
    ProjectSaveDataInterface project;
    // Declared after project, so it is destroyed first and the interface it was given stays valid
    // for its whole life.
    PLCore::SaveDataManager store;
    RecordingAudio audio;
    RecordingHaptics haptics;
    RecordingCoreUI coreUI;
};

TEST_F(UmbrellaTest, FacadeBeforeStartUpIsAUsageError) {
    eng::LogCapture log;
    EXPECT_EQ(Pelloc::GetInt("progress_manager_level", 5), 5);
    Pelloc::SetInt("progress_manager_level", 1);
    Pelloc::TriggerHaptics(HapticType::LIGHT);
    Pelloc::PlaySFX(PLAudio::AudioClipReference{"click"}, 0, true, false, nullptr, 2, 1.0f);
    // One error for each of the four facade calls above. The read still returns the caller's
    // default, 5, and the other three have no effect beyond the log.
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 4);
    EXPECT_EQ(Umbrella::Instance().Core(), nullptr);
    EXPECT_EQ(Umbrella::Instance().Audio(), nullptr);
    EXPECT_EQ(Umbrella::Instance().Haptics(), nullptr);
}

TEST_F(UmbrellaTest, FacadeValuesReachTheStoreAndSurviveARestart) {
    StartUp();
    Pelloc::SetLong("simple_bank_money", 12345678901234);
    // The last argument separates values under one key. That is how "sample_ley" can hold a float,
    // a list and a dictionary at once further down.
    Pelloc::SetInt("upgrade_manager_upgrade", 3, "upgrade_spray");
    Pelloc::SetBool("upgrade_purchased", true, "upgrade_spray");
    Pelloc::SetFloat("sample_ley", 0.25f);
    Pelloc::SetString("vendor_id", "id-1");
    // An absent key counts as 0, so the first call gives 0 + 2 = 2 and the second 2 + 3 = 5. The
    // return value is the new total.
    EXPECT_EQ(Pelloc::IncrementAndSetInt("progress_manager_level", {}, 2), 2);
    EXPECT_EQ(Pelloc::IncrementAndSetInt("progress_manager_level", {}, 3), 5);
    Pelloc::SetList<int>("sample_ley", {4, 5}, "list");
    Pelloc::SetDictionary<std::string, int>("sample_ley", {{"a", 1}}, "dict");
    // Setters change only the store in memory; nothing reaches the preferences until Save().
    EXPECT_TRUE(prefs.Entries().empty());
    Pelloc::Save();

    PLCore::SaveDataManager next;
    next.Initialise(&project);
    // Needed because a second core initialisation keeps the first access. Without the reset the
    // reads below would be answered by the old store and prove nothing about the saved data.
    Umbrella::Reset();
    Umbrella::Instance().InitialiseCoreUmbrella(&next, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(Pelloc::GetLong("simple_bank_money", 0), 12345678901234);
    EXPECT_EQ(Pelloc::GetInt("upgrade_manager_upgrade", 0, "upgrade_spray"), 3);
    EXPECT_TRUE(Pelloc::GetBool("upgrade_purchased", false, "upgrade_spray"));
    EXPECT_EQ(Pelloc::GetFloat("sample_ley", 0), 0.25f);
    EXPECT_EQ(Pelloc::GetString("vendor_id", std::nullopt), std::optional<std::string>("id-1"));
    EXPECT_EQ(Pelloc::GetInt("progress_manager_level", 0), 5);
    EXPECT_EQ(Pelloc::GetList<int>("sample_ley", "list"), (std::vector<int>{4, 5}));
    EXPECT_EQ((Pelloc::GetDictionary<std::string, int>("sample_ley", "dict")), (std::map<std::string, int>{{"a", 1}}));
}

TEST_F(UmbrellaTest, IncrementWrapsInsteadOfOverflowing) {
    StartUp();
    Pelloc::SetInt("stats_boot_count", 2147483647);
    // 2147483647 + 1 wraps to the lowest int. It is spelled as a subtraction because 2147483648
    // does not fit an int literal.
    EXPECT_EQ(Pelloc::IncrementAndSetInt("stats_boot_count", {}, 1), -2147483647 - 1);
}

TEST_F(UmbrellaTest, CoreAccessWithoutAStoreUsesDefaults) {
    Umbrella::Instance().InitialiseCoreUmbrella(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    Pelloc::SetInt("progress_manager_level", 9);
    // The write of 9 was dropped for lack of a store, so the default comes back.
    EXPECT_EQ(Pelloc::GetInt("progress_manager_level", 4), 4);
    EXPECT_EQ(Pelloc::GetString("vendor_id", "x"), std::optional<std::string>("x"));
    // With no network service, play is allowed and airplane mode is denied, so a missing service
    // does not block the player.
    EXPECT_TRUE(Pelloc::CheckCanPlay(nullptr));
    EXPECT_FALSE(Pelloc::IsInAirplaneMode());
    Pelloc::Save();
    EXPECT_TRUE(prefs.Entries().empty());
}

TEST_F(UmbrellaTest, InitialisersReplaceOnlyTheAudioAccess) {
    StartUp();
    PLCore::SaveDataManager otherStore;
    RecordingAudio otherAudio;
    RecordingHaptics otherHaptics;
    Umbrella& u = Umbrella::Instance();
    // The core and haptics accesses keep what they were first given, and these repeated calls are
    // ignored; only audio switches to the new manager. To exchange the others, call
    // Umbrella::Reset() first.
    u.InitialiseCoreUmbrella(&otherStore, nullptr, nullptr, nullptr, nullptr, nullptr);
    u.InitialiseAudioUmbrella(&otherAudio);
    u.InitialiseHapticsUmbrella(&otherHaptics);
    EXPECT_EQ(u.Core()->GetSaveDataManager(), &store);
    EXPECT_EQ(u.Audio()->GetAudioManager(), &otherAudio);
    EXPECT_EQ(u.Haptics()->GetHapticsManager(), &haptics);
}

TEST_F(UmbrellaTest, SoundAndHapticsAreForwardedWithTheirArguments) {
    StartUp();
    int callbacks = 0;
    // The facade takes delay, force, looping, callback, channel, pitch, while the service wants
    // the channel first. The recorded "ch2 d0" shows that 0 and 2 were not swapped on the way.
    Pelloc::PlaySFX(PLAudio::AudioClipReference{"click"}, 0, true, false, nullptr, 2, 1.0f);
    Pelloc::PlayMusic(
        PLAudio::AudioClipReference{"theme"}, 250, false, true, [&] { ++callbacks; }, 1, 0.5f);
    Pelloc::PlayOneShotSFX(PLAudio::AudioClipReference{"pop"}, 0.75f, 2, 1.5f);
    Umbrella::Instance().Audio()->Stop(1);
    EXPECT_EQ(audio.calls, (std::vector<std::string>{
                               "Play click ch2 d0 force p1.000000",
                               "Play theme ch1 d250 loop cb p0.500000",
                               "OneShot pop ch2 v0.750000 p1.500000",
                               "Stop ch1",
                           }));
    // Only the music call passed a callback.
    EXPECT_EQ(callbacks, 1);
    Umbrella::AudioAccess& a = *Umbrella::Instance().Audio();
    a.SetMusicEnabled(false);
    EXPECT_FALSE(a.MusicEnabled());
    // Music and sound effects have separate switches, so turning one off must leave the other
    // alone.
    EXPECT_TRUE(a.SFXEnabled());
    EXPECT_EQ(a.AudioSoundList(), &audio.list);

    Pelloc::TriggerHaptics(HapticType::LIGHT);
    Umbrella::HapticsAccess& h = *Umbrella::Instance().Haptics();
    h.TriggerBurst(3, 0.1f, HapticType::HEAVY, true);
    h.SetEnabled(false);
    EXPECT_FALSE(h.GetEnabled());
    EXPECT_TRUE(h.GetSupported());
    EXPECT_EQ(haptics.calls, (std::vector<std::string>{"Trigger 1", "Burst 3 0.100000 3 real"}));
}

TEST_F(UmbrellaTest, PopUpAndNetworkQueries) {
    OfflineNetwork offline;
    // The store is null here, which shows that pop-ups and network queries do not depend on save
    // data.
    Umbrella::Instance().InitialiseCoreUmbrella(nullptr, nullptr, nullptr, nullptr, &coreUI, &offline);
    int closed = 0;
    Pelloc::ShowPopUpInfo([&] { ++closed; });
    Pelloc::ShowPopUpInfo(nullptr, "No connection");
    EXPECT_EQ(coreUI.shown, (std::vector<std::string>{"<default>", "No connection"}));
    // The second pop-up was given no callback, so only the first one counts.
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(Pelloc::CheckCanPlay(nullptr));
    // The negation of IsInternetReachable(), and the opposite of the answer given when no network
    // service is installed.
    EXPECT_TRUE(Pelloc::IsInAirplaneMode());
}

}  // namespace
