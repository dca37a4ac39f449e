// The game's audio manager over the engine's capture backend: channels per mixer group, the
// two persisted switches and their snapshots, play rules, clip-end callbacks, fades, point
// playback, the Umbrella wiring and the auto-button click.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "audio/AudioAutoButton.h"
#include "audio/AudioInterface.h"
#include "audio/AudioManager.h"
#include "audio/ProjectAudioChannels.h"
#include "core/savedata/Buckets.h"
#include "core/savedata/Pelloc.h"
#include "core/savedata/ProjectSaveData.h"
#include "core/savedata/Umbrella.h"
#include "core/singletons/SceneSingleton.h"
#include "platform/audio/AudioSystem.h"
#include "platform/content/Resources.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"
#include "platform/ui/EventSystem.h"
#include "tests/support/AudioSetup.h"

namespace {

using PLAudio::AudioChannel;
using PLAudio::AudioClipReference;
using PLAudio::AudioManager;
using PLCore::Umbrella;

// Measures the level of the left channel alone: samples are interleaved, so frame f sits at index
// f * 2. The range is cut off at the end of the buffer, and an empty range gives 0.0 instead of a
// division by zero.
double Rms(const std::vector<float>& stereo, int64_t fromFrame, int64_t toFrame) {
    double sum = 0.0;
    int64_t n = 0;
    for (int64_t f = fromFrame; f < toFrame && f * 2 < static_cast<int64_t>(stereo.size()); ++f, ++n)
        sum += static_cast<double>(stereo[static_cast<size_t>(f * 2)]) * stereo[static_cast<size_t>(f * 2)];
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

// Falls back to a readable marker when no snapshot is current, so a failed comparison prints text
// instead of dereferencing null.
std::string SnapshotName(eng::AudioSystem& audio) {
    const eng::AudioMixerSnapshot* current = audio.Mixer().CurrentSnapshot();
    return current ? current->Name() : "<none>";
}

class AudioManagerTest : public ::testing::Test {
protected:
    // The order matters. Singletons and the locator are cleared before anything registers with
    // them, and the preferences store is installed before the save data store initialises over it.
    // The manager is left out here because some tests first change the stored switches or start it
    // without an interface.
    void SetUp() override {
        PLCore::ResetAllSingletonsForTests();
        Umbrella::Reset();
        eng::PlayerPrefs::SetStore(&prefs);
        world.AddSystem(&audio);
        store.Initialise(&project);
        Umbrella::Instance().InitialiseCoreUmbrella(&store, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    // Takes the static pointers back before the members they point to are destroyed with the
    // fixture.
    void TearDown() override {
        Umbrella::Reset();
        eng::PlayerPrefs::SetStore(nullptr);
        PLCore::ResetAllSingletonsForTests();
    }

    // The interface as the scene authors it.
    PLAudio::Interface::AudioInterface* MakeInterface() {
        std::string why;
        auto* made = testkit::MakeAudioInterface(world, why);
        EXPECT_EQ(why, "");
        return made;
    }
    // Initialises the manager before publishing it through the locator, so code that reaches it by
    // way of Umbrella finds its channels already made.
    void StartUp() {
        iface = MakeInterface();
        manager.Initialise(iface);
        Umbrella::Instance().InitialiseAudioUmbrella(&manager);
    }
    const PLAudio::AudioSoundList& Sounds() { return *manager.AudioSoundList(); }
    // Builds a reference by resource path. Its volume is the clip's own factor, which Play
    // multiplies with the channel's volume.
    AudioClipReference Sound(const char* path, float volume = 1.0f) {
        AudioClipReference ref;
        ref.audioClip = eng::Resources::Load<eng::AudioClip>(path);
        ref.volume = volume;
        return ref;
    }
    eng::AudioSource* Source(int channel) { return manager.GetAudioSourceForChannel(channel); }
    // Position in the captured output, counted in stereo frames. Tests take it as a mark before an
    // action and then examine only what was rendered after the mark. The matching index in
    // Captured() is twice this number.
    int64_t Frames() { return audio.Engine().CaptureBackend()->FrameCount(); }
    const std::vector<float>& Captured() { return audio.Engine().CaptureBackend()->Samples(); }
    // Advances game time and audio together in small frames. Long waits are split up this way
    // because the engine limits how long a single frame may be.
    void Steps(int n, float dt) {
        for (int i = 0; i < n; ++i) world.Step(dt);
    }

    eng::Preferences prefs;
    ProjectSaveDataInterface project;
    PLCore::SaveDataManager store;
    eng::AudioSystem audio{eng::AudioBackendKind::Capture};
    // Declared after the audio system, so it is destroyed first and its pointer to that system
    // does not outlive the system.
    eng::World world;
    AudioManager manager;
    PLAudio::Interface::AudioInterface* iface = nullptr;
};

TEST_F(AudioManagerTest, FirstRunMakesOneSurvivingChannelPerGroupOnTheAllSnapshot) {
    StartUp();
    ASSERT_EQ(manager.ChannelCount(), 5);
    const char* names[] = {"Master Channel (0)", "Music Channel (1)", "SFX Channel (2)", "Example Channel (3)",
                           "Example2 Channel (4)"};
    for (int i = 0; i < 5; ++i) {
        AudioChannel* channel = manager.GetChannel(i);
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->GetGameObject().Name(), names[i]);
        // Channel index and mixer group index must agree, because callers address a channel by
        // number and expect that group's volume and snapshot to apply.
        EXPECT_EQ(channel->GetAudioMixerGroup(), audio.Mixer().Group(i));
        EXPECT_EQ(Source(i)->OutputAudioMixerGroup(), audio.Mixer().Group(i));
        EXPECT_FALSE(Source(i)->IsPlaying());
    }
    // Ties the project's constant to the mixer asset: reordering the groups would leave the
    // constant pointing at a different group, and this name check would fail.
    EXPECT_EQ(manager.GetChannel(PLAudio::ProjectAudioChannels::CHANNEL_EXAMPLE2)->GetAudioMixerGroup()->Name(),
              "Example2");
    EXPECT_TRUE(manager.MusicEnabled());
    EXPECT_TRUE(manager.SFXEnabled());
    EXPECT_EQ(SnapshotName(audio), "All");

    // Channels must outlive the scene that was loaded when they were made, since the manager keeps
    // handing them out afterwards.
    world.UnloadSceneObjects();
    EXPECT_NE(manager.GetChannel(AudioManager::CHANNEL_SFX), nullptr);
}

TEST_F(AudioManagerTest, StoredSwitchesPickTheSnapshotAtStartUp) {
    struct Case {
        bool music, sfx;
        const char* snapshot;
    };
    // Covers all four combinations. The snapshot is named after what stays audible, so music on
    // with effects off gives "Music".
    for (const Case& c :
         {Case{true, true, "All"}, Case{true, false, "Music"}, Case{false, true, "SFX"}, Case{false, false, "None"}}) {
        // The switches have to be in the store before Initialise, which reads them once to choose
        // the starting snapshot. Each round therefore uses a new manager instead of the fixture's.
        store.SetBool(PLCore::BucketAudio::MUSIC_ENABLED, {}, c.music);
        store.SetBool(PLCore::BucketAudio::SFX_ENABLED, {}, c.sfx);
        AudioManager fresh;
        fresh.Initialise(MakeInterface());
        EXPECT_EQ(fresh.MusicEnabled(), c.music) << c.snapshot;
        EXPECT_EQ(fresh.SFXEnabled(), c.sfx) << c.snapshot;
        EXPECT_EQ(SnapshotName(audio), c.snapshot);
    }
}

TEST_F(AudioManagerTest, ChangingASwitchMovesTheSnapshotAndRewritesBothKeys) {
    StartUp();
    manager.SetMusicEnabled(false);
    EXPECT_EQ(SnapshotName(audio), "SFX");
    // The fallback passed here is the opposite of the expected value, so a key that was never
    // written fails the check instead of passing by default.
    EXPECT_FALSE(store.GetBool("MUSIC_ENABLED", {}, true));
    EXPECT_TRUE(store.GetBool("SFX_ENABLED", {}, false));

    // Whatever is stored, a change writes both current values.
    store.SetInt("MUSIC_ENABLED", {}, 7);
    // Only the effects switch changes, yet the 7 planted under the music key must become 0: the
    // manager writes its own current music value, not what the store holds.
    manager.SetSFXEnabled(false);
    EXPECT_EQ(SnapshotName(audio), "None");
    // The fallback of -1 tells a missing key apart from a stored 0.
    EXPECT_EQ(store.GetInt("MUSIC_ENABLED", {}, -1), 0);
    EXPECT_EQ(store.GetInt("SFX_ENABLED", {}, -1), 0);

    // Goes through the second setter name, SetMusicEnable, which must move the snapshot just as
    // SetMusicEnabled does.
    manager.SetMusicEnable(true);
    EXPECT_EQ(SnapshotName(audio), "Music");
    Umbrella::Instance().Audio()->SetSFXEnabled(true);
    EXPECT_EQ(SnapshotName(audio), "All");
    EXPECT_TRUE(Umbrella::Instance().Audio()->SFXEnabled());

    // The switches survive a restart through the preferences store.
    manager.SetMusicEnabled(false);
    store.Save();
    // A second store over the same preferences stands in for the next run of the program, so it
    // sees only what Save wrote out.
    PLCore::SaveDataManager next;
    next.Initialise(&project);
    EXPECT_FALSE(next.GetBool("MUSIC_ENABLED", {}, true));
    EXPECT_TRUE(next.GetBool("SFX_ENABLED", {}, false));

    // Advertising silences everything, then the switches' snapshot comes back.
    manager.HandleAdStartedShow();
    EXPECT_EQ(SnapshotName(audio), "None");
    manager.HandleAdShown("rewarded");
    // Music is off and effects are on at this point, so the snapshot to return to is "SFX". Both
    // ways an ad can end, shown or failed, must restore it.
    EXPECT_EQ(SnapshotName(audio), "SFX");
    manager.HandleAdStartedShow();
    manager.HandleAdFailedShow();
    EXPECT_EQ(SnapshotName(audio), "SFX");
}

TEST_F(AudioManagerTest, EffectsAreSilentUnderTheMusicSnapshotInTheWrittenMix) {
    StartUp();
    manager.SetSFXEnabled(false);  // music only
    // This first coin is played while effects are muted, so everything from frame 0 up to the mark
    // must be silent.
    manager.Play(Sound("Audio/Coin"), AudioManager::CHANNEL_SFX, 0, true, false, nullptr, 1.0f);
    Steps(3, 0.1f);
    const int64_t mark = Frames();
    manager.SetSFXEnabled(true);
    manager.Play(Sound("Audio/Coin"), AudioManager::CHANNEL_SFX, 0, true, false, nullptr, 1.0f);
    Steps(3, 0.1f);
    // Muting effects again before the music starts means the tail of the coin cannot add to the
    // last measurement, which then shows music alone.
    manager.SetSFXEnabled(false);
    const int64_t musicMark = Frames();
    manager.Play(Sound("Audio/MusicLoop"), AudioManager::CHANNEL_MUSIC, 0, true, true, nullptr, 1.0f);
    Steps(3, 0.1f);

    // The process id in the name keeps test processes that run at the same time from overwriting
    // each other's file.
    const auto file =
        std::filesystem::temp_directory_path() / ("lather-audio-mix-" + std::to_string(::getpid()) + ".wav");
    ASSERT_TRUE(audio.Engine().CaptureBackend()->WriteWav(file.string()));
    // Reading the file back through the clip loader makes the checks below judge the written mix
    // and not the buffer in memory. The file is removed before the null check, so a failed load
    // leaves nothing behind.
    eng::AudioClipPtr mix = eng::AudioClip::Load(file.string());
    std::filesystem::remove(file);
    ASSERT_NE(mix, nullptr);
    EXPECT_LT(Rms(mix->Data(), 0, mark), 1e-6);                       // effects under "Music"
    EXPECT_GT(Rms(mix->Data(), mark, mark + 4410), 0.02);             // effects under "All"
    // 13230 frames are three times 4410, which at 44.1 kHz is the 0.3 s covered by the three steps
    // since the music mark.
    EXPECT_GT(Rms(mix->Data(), musicMark, musicMark + 13230), 0.02);  // music under "Music"
}

TEST_F(AudioManagerTest, PlayAppliesTheChannelVolumeClipVolumePitchLoopAndDelay) {
    StartUp();
    manager.GetChannel(AudioManager::CHANNEL_SFX)->SetVolume(0.5f);
    EXPECT_FLOAT_EQ(manager.GetChannel(AudioManager::CHANNEL_SFX)->GetVolume(), 0.5f);
    const AudioClipReference music = Sound("Audio/MusicLoop", 0.8f);
    // The arguments after the channel are the delay in samples, force, loop, callback and pitch.
    // The expected source volume is the channel's 0.5 times the clip's 0.8, which is 0.4.
    manager.Play(music, AudioManager::CHANNEL_SFX, 441, true, true, nullptr, 1.5f);
    eng::AudioSource* source = Source(AudioManager::CHANNEL_SFX);
    EXPECT_EQ(source->Clip(), music.audioClip.Get());
    EXPECT_FLOAT_EQ(source->Volume(), 0.4f);
    EXPECT_FLOAT_EQ(source->Pitch(), 1.5f);
    EXPECT_TRUE(source->Loop());
    const int64_t mark = Frames();
    world.Step(0.1f);
    // Looks for the first audible frame after the mark; -1 would mean nothing was heard. The
    // answer is 441 although the pitch is 1.5, so the delay counts output frames and is not
    // shortened by the pitch.
    int64_t first = -1;
    for (int64_t f = mark; f < Frames() && first < 0; ++f)
        if (std::fabs(Captured()[static_cast<size_t>(f * 2)]) > 1e-7f) first = f - mark;
    EXPECT_EQ(first, 441);
    manager.SetLooping(AudioManager::CHANNEL_SFX, false);
    EXPECT_FALSE(source->Loop());

    // A one-shot overlaps at clip.volume × volume and sets the pitch afterwards.
    manager.PlayOneShot(Sound("Audio/Click", 0.5f), AudioManager::CHANNEL_SFX, 0.5f, 0.75f);
    // The one-shot leaves the channel's assigned clip in place, but the pitch belongs to the
    // source, so the new 0.75 replaces the 1.5 set by Play.
    EXPECT_EQ(source->Clip(), music.audioClip.Get());
    EXPECT_FLOAT_EQ(source->Pitch(), 0.75f);
    EXPECT_TRUE(source->IsPlaying());
    manager.Stop(AudioManager::CHANNEL_SFX);
    EXPECT_FALSE(source->IsPlaying());

    // A reference without a clip plays nothing anywhere.
    const int voices = audio.Engine().VoiceCount();
    manager.Play(AudioClipReference{}, AudioManager::CHANNEL_SFX, 0, true, false, nullptr, 1.0f);
    manager.PlayOneShot(AudioClipReference{}, AudioManager::CHANNEL_SFX, 1.0f, 1.0f);
    // The one-shot channel takes the point playback path, which would otherwise add a voice, so
    // the empty reference has to be caught there as well. The voice count below would show it.
    manager.Play(AudioClipReference{}, AudioManager::CHANNEL_ONESHOT, 0, true, false, nullptr, 1.0f);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(audio.Engine().VoiceCount(), voices);
}

TEST_F(AudioManagerTest, BusyChannelIgnoresAPlayWithoutForceAndNeverStoresItsCallback) {
    StartUp();
    int first = 0, second = 0, forced = 0;
    const AudioClipReference music = Sound("Audio/MusicLoop");
    const AudioClipReference coin = Sound("Audio/Coin");
    // Force is false here too, but the channel is idle, so the clip starts and its callback is
    // kept.
    manager.Play(
        music, AudioManager::CHANNEL_MUSIC, 0, false, true, [&] { ++first; }, 1.0f);
    manager.Play(
        coin, AudioManager::CHANNEL_MUSIC, 0, false, false, [&] { ++second; }, 1.0f);
    EXPECT_EQ(Source(AudioManager::CHANNEL_MUSIC)->Clip(), music.audioClip.Get());
    // 42 steps of 0.1 s make 4.2 s. The callback is due after one clip length even though the clip
    // loops and the source never stops by itself.
    Steps(42, 0.1f);  // past the loop's 4 s
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);

    manager.Play(
        coin, AudioManager::CHANNEL_MUSIC, 0, true, false, [&] { ++forced; }, 1.0f);
    // A forced play takes over the clip and also the loop flag, so the channel does not keep
    // looping because of the earlier music.
    EXPECT_EQ(Source(AudioManager::CHANNEL_MUSIC)->Clip(), coin.audioClip.Get());
    EXPECT_FALSE(Source(AudioManager::CHANNEL_MUSIC)->Loop());
    Steps(10, 0.1f);
    EXPECT_EQ(forced, 1);
    // Checked again once the channel has been through another clip: the ignored play was dropped,
    // not queued for later.
    EXPECT_EQ(second, 0);
}

TEST_F(AudioManagerTest, ClipEndCallbackFollowsScaledTimeAndCallsTheLatestCallback) {
    StartUp();
    const AudioClipReference coin = Sound("Audio/Coin");
    const float length = coin.audioClip->Length();
    std::vector<std::string> calls;
    manager.Play(
        coin, AudioManager::CHANNEL_SFX, 0, true, false, [&] { calls.push_back("a"); }, 1.0f);
    // The largest number of whole steps that still ends before the clip does. A length of 0.32 s
    // would give 6.4, rounded up to 7, minus 1: six steps reach 0.30 s and the seventh passes the
    // end.
    const int before = static_cast<int>(std::ceil(length / 0.05f)) - 1;
    Steps(before, 0.05f);
    EXPECT_TRUE(calls.empty());
    world.Time().timeScale = 0.0f;
    Steps(20, 0.05f);
    EXPECT_TRUE(calls.empty());  // frozen with the game
    world.Time().timeScale = 1.0f;
    // One step is enough after the freeze, which shows that the wait kept its progress and was
    // neither advanced nor restarted while time stood still.
    world.Step(0.05f);
    EXPECT_EQ(calls, std::vector<std::string>{"a"});

    // Stop does not cancel the wait, and a later Play replaces what every waiting routine calls.
    calls.clear();
    manager.Play(
        coin, AudioManager::CHANNEL_SFX, 0, true, false, [&] { calls.push_back("b"); }, 1.0f);
    manager.Stop(AudioManager::CHANNEL_SFX);
    world.Step(length / 2);
    manager.Play(
        coin, AudioManager::CHANNEL_SFX, 0, true, false, [&] { calls.push_back("c"); }, 1.0f);
    // Each step is half a clip plus 0.01 s. After the first, the wait begun for "b" has lasted a
    // full length and calls the current callback, "c". After the second, the wait begun for "c"
    // ends and calls it again. "b" itself is never called.
    Steps(2, length / 2 + 0.01f);
    EXPECT_EQ(calls, (std::vector<std::string>{"c", "c"}));

    // A callback that plays again on its own channel replaces itself safely.
    calls.clear();
    // Lets only the first call play again; without the counter the replay would go on for as long
    // as the world is stepped.
    int again = 0;
    std::function<void()> replay = [&] {
        calls.push_back("replay");
        if (again++ == 0)
            manager.Play(
                coin, AudioManager::CHANNEL_SFX, 0, true, false, [&] { calls.push_back("d"); }, 1.0f);
    };
    manager.Play(coin, AudioManager::CHANNEL_SFX, 0, true, false, replay, 1.0f);
    // Six steps add up to three clip lengths and 0.06 s, which covers the replayed clip and the
    // one it starts, with time left over for an unwanted third call to show up.
    Steps(6, length / 2 + 0.01f);  // frames stay below the engine's longest frame time
    EXPECT_EQ(calls, (std::vector<std::string>{"replay", "d"}));
}

TEST_F(AudioManagerTest, OutOfRangeChannelsPlayAtThePointOrReportAnError) {
    StartUp();
    // Muting every group first means that whatever is heard below cannot have passed through a
    // mixer group.
    manager.SetMusicEnabled(false);
    manager.SetSFXEnabled(false);  // "None": every group silent
    ASSERT_EQ(SnapshotName(audio), "None");
    int called = 0;
    const int voices = audio.Engine().VoiceCount();
    // Besides the one-shot constant this tries 5, the first index past the valid 0 to 4, and a
    // number far outside.
    for (int channel : {AudioManager::CHANNEL_ONESHOT, 5, 1000}) {
        const int64_t mark = Frames();
        manager.Play(
            Sound("Audio/Coin", 0.1f), channel, 0, true, false, [&] { ++called; }, 2.0f);
        EXPECT_EQ(audio.Engine().VoiceCount(), voices + 1) << channel;
        Steps(6, 0.1f);
        EXPECT_GT(Rms(Captured(), mark, mark + 4410), 0.02) << channel;  // full volume, past the snapshot
        // The temporary voice must be gone once its clip has ended, or point sounds would pile up
        // in the engine.
        EXPECT_EQ(audio.Engine().VoiceCount(), voices) << channel;
    }
    manager.PlayOneShot(Sound("Audio/Click"), -7, 1.0f, 1.0f);
    EXPECT_EQ(audio.Engine().VoiceCount(), voices + 1);
    // Point playback never reports a clip end, so the callback handed to the three plays above is
    // not called.
    EXPECT_EQ(called, 0);

    // Capture starts here so that the counts cover only the calls below. Stop accepts a bad
    // channel silently, while the other calls each report one.
    eng::LogCapture log;
    manager.Stop(-1);
    manager.Stop(5);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0);
    EXPECT_EQ(manager.GetChannel(5), nullptr);
    EXPECT_EQ(manager.GetAudioSourceForChannel(-1), nullptr);
    manager.SetLooping(9, true);
    manager.SetChannelVolumeInTime(5, 0.0f, 1.0f);
    manager.PauseChannel(-2, 0.5f);
    manager.UnpauseChannel(100, 0.0f);
    // The six are GetChannel, GetAudioSourceForChannel, SetLooping, SetChannelVolumeInTime,
    // PauseChannel and UnpauseChannel, one error each.
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 6);
    EXPECT_TRUE(log.Contains("AudioManager::SetChannelVolumeInTime: no channel 5 (there are 5)"));
}

TEST_F(AudioManagerTest, TimedVolumeFadesLinearlyInScaledTime) {
    StartUp();
    manager.Play(Sound("Audio/MusicLoop"), AudioManager::CHANNEL_MUSIC, 0, true, true, nullptr, 1.0f);
    // Gives the world a last frame time of 0.1 s, which the fade uses for its immediate first
    // step: 1.0 minus 0.1 / 1.0 gives 0.9.
    world.Step(0.1f);
    eng::AudioSource* source = Source(AudioManager::CHANNEL_MUSIC);
    manager.SetChannelVolumeInTime(AudioManager::CHANNEL_MUSIC, 0.0f, 1.0f);
    // The first step runs at once with the last frame's time.
    EXPECT_NEAR(source->Volume(), 0.9f, 1e-4f);
    for (int i = 1; i < 9; ++i) {
        world.Step(0.1f);
        EXPECT_NEAR(source->Volume(), 0.9f - 0.1f * static_cast<float>(i), 1e-4f) << i;
    }
    world.Time().timeScale = 0.0f;
    world.Step(0.1f);
    EXPECT_NEAR(source->Volume(), 0.1f, 1e-4f);  // held while the game is frozen
    world.Time().timeScale = 1.0f;
    // One step covers the remaining 0.1. The two extra steps check that the volume stops at the
    // target instead of going below it.
    Steps(3, 0.1f);
    EXPECT_FLOAT_EQ(source->Volume(), 0.0f);

    // Zero and negative times must set the volume within the call, with no frame in between and no
    // division by the duration showing in the result.
    for (float time : {0.0f, -1.0f}) {
        manager.SetChannelVolumeInTime(AudioManager::CHANNEL_MUSIC, 0.6f, time);
        EXPECT_FLOAT_EQ(source->Volume(), 0.6f);
    }
}

TEST_F(AudioManagerTest, TimedPauseFadesOutThenPausesAndUnpauseFadesBack) {
    StartUp();
    manager.Play(Sound("Audio/MusicLoop"), AudioManager::CHANNEL_MUSIC, 0, true, true, nullptr, 1.0f);
    world.Step(0.1f);
    AudioChannel* channel = manager.GetChannel(AudioManager::CHANNEL_MUSIC);
    eng::AudioSource* source = channel->GetAudioSource();

    manager.PauseChannel(AudioManager::CHANNEL_MUSIC, 0.5f);
    // The flag changes as soon as the pause is requested, while the source goes on playing until
    // its fade is done.
    EXPECT_TRUE(channel->GetChannelPaused());
    std::vector<float> volumes{source->Volume()};
    for (int i = 0; i < 6; ++i) {
        world.Step(0.1f);
        volumes.push_back(source->Volume());
    }
    // A fade of 0.5 s loses 0.1 / 0.5 = 0.2 per step. The first step happens inside PauseChannel,
    // so the list reads 0.8, 0.6, 0.4, 0.2 and then 0.
    EXPECT_NEAR(volumes[0], 0.8f, 1e-4f);
    EXPECT_NEAR(volumes[2], 0.4f, 1e-4f);
    EXPECT_FLOAT_EQ(volumes.back(), 0.0f);
    EXPECT_TRUE(source->IsPaused());
    const int64_t mark = Frames();
    world.Step(0.1f);
    EXPECT_LT(Rms(Captured(), mark, Frames()), 1e-9);

    manager.UnpauseChannel(AudioManager::CHANNEL_MUSIC, 0.5f);
    // Unpausing resumes the source at once and only the volume takes time, so the fade back is
    // audible from its start.
    EXPECT_FALSE(channel->GetChannelPaused());
    EXPECT_FALSE(source->IsPaused());
    EXPECT_TRUE(source->IsPlaying());
    Steps(6, 0.1f);
    EXPECT_FLOAT_EQ(source->Volume(), 1.0f);
    EXPECT_GT(Rms(Captured(), Frames() - 4410, Frames()), 0.02);

    // A new timed pause replaces a running fade; an instant one pauses at once.
    manager.PauseChannel(AudioManager::CHANNEL_MUSIC, 1.0f);
    world.Step(0.1f);
    manager.UnpauseChannel(AudioManager::CHANNEL_MUSIC, 0.2f);
    // 0.4 s is well past the 0.2 s fade. Had the one-second pause fade still been running, it
    // would have kept pulling the volume down from 1.0.
    Steps(4, 0.1f);
    EXPECT_FLOAT_EQ(source->Volume(), 1.0f);
    manager.PauseChannel(AudioManager::CHANNEL_MUSIC, 0.0f);
    EXPECT_TRUE(source->IsPaused());
    manager.UnpauseChannel(AudioManager::CHANNEL_MUSIC, 0.0f);
    EXPECT_TRUE(source->IsPlaying());
}

TEST_F(AudioManagerTest, FacadeAndLocatorForwardToTheManager) {
    StartUp();
    EXPECT_EQ(Umbrella::Instance().Audio()->AudioSoundList(), iface->GetAudioSoundList());
    EXPECT_EQ(Umbrella::Instance().Audio()->AudioSoundList(),
              eng::Resources::Load<PLAudio::AudioSoundList>("Audio/SoundList"));
    const AudioClipReference& positive = Sounds().ButtonPositive;
    ASSERT_NE(positive.audioClip.Get(), nullptr);
    // The facade orders its arguments differently from the manager: the channel comes after the
    // callback here, but second in AudioManager::Play.
    PLCore::Pelloc::PlaySFX(positive, 0, true, false, nullptr, AudioManager::CHANNEL_SFX, 1.0f);
    EXPECT_EQ(Source(AudioManager::CHANNEL_SFX)->Clip(), positive.audioClip.Get());
    PLCore::Pelloc::PlayMusic(Sounds().MusicMain, 0, true, true, nullptr, AudioManager::CHANNEL_MUSIC, 1.0f);
    EXPECT_EQ(Source(AudioManager::CHANNEL_MUSIC)->Clip(), Sounds().MusicMain.audioClip.Get());
    EXPECT_FLOAT_EQ(Source(AudioManager::CHANNEL_MUSIC)->Volume(), Sounds().MusicMain.volume);
    Umbrella::Instance().Audio()->Stop(AudioManager::CHANNEL_MUSIC);
    EXPECT_FALSE(Source(AudioManager::CHANNEL_MUSIC)->IsPlaying());
    // Uses the music channel just after it was stopped, so the playing state can only come from
    // this one-shot.
    PLCore::Pelloc::PlayOneShotSFX(Sounds().Talk, 1.0f, AudioManager::CHANNEL_MUSIC, 1.0f);
    EXPECT_TRUE(Source(AudioManager::CHANNEL_MUSIC)->IsPlaying());
    Umbrella::Instance().Audio()->SetMusicEnabled(false);
    EXPECT_FALSE(manager.MusicEnabled());
}

TEST_F(AudioManagerTest, WithoutAnInterfaceEverythingIsPointPlayback) {
    eng::LogCapture log;
    // With no interface there are no channels, and exactly one error is logged over the checks
    // that follow. The switches still come up with their defaults.
    manager.Initialise(nullptr);
    EXPECT_EQ(manager.ChannelCount(), 0);
    EXPECT_TRUE(manager.MusicEnabled());
    EXPECT_TRUE(manager.SFXEnabled());
    EXPECT_EQ(manager.AudioSoundList(), nullptr);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 1);
    const int voices = audio.Engine().VoiceCount();
    // With zero channels even the effects index is out of range, so the sound becomes a point
    // voice.
    manager.Play(Sound("Audio/Click"), AudioManager::CHANNEL_SFX, 0, false, false, nullptr, 1.0f);
    EXPECT_EQ(audio.Engine().VoiceCount(), voices + 1);
}

TEST_F(AudioManagerTest, ADestroyedInterfaceIsReportedNotUsed) {
    StartUp();
    // The destroy is followed by a step, so the interface is gone before the log is captured and
    // the manager is used again.
    world.Destroy(&iface->GetGameObject());
    world.Step(0.01f);
    eng::LogCapture log;
    manager.SetMusicEnabled(false);
    EXPECT_EQ(manager.AudioSoundList(), nullptr);
    // One error from SetMusicEnabled, which cannot reach the mixer snapshots, and one from
    // AudioSoundList.
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 2);
    EXPECT_EQ(SnapshotName(audio), "All");                   // left as it was
    EXPECT_FALSE(store.GetBool("MUSIC_ENABLED", {}, true));  // the switch is still saved
    // Playing depends on the channels, not on the interface, so it goes on working after the
    // interface is destroyed.
    manager.Play(Sound("Audio/Click"), AudioManager::CHANNEL_SFX, 0, true, false, nullptr, 1.0f);
    EXPECT_TRUE(Source(AudioManager::CHANNEL_SFX)->IsPlaying());
}

// Reuses the audio fixture with the manager started, and adds an event system, an auto button and
// two possible targets: one with a Selectable and one without.
class AudioAutoButtonTest : public AudioManagerTest {
protected:
    void SetUp() override {
        AudioManagerTest::SetUp();
        StartUp();
        eng::EventSystem::SetCurrent(&events);
        world.CreateGameObject("Auto Button")->AddComponent<PLAudio::AudioAutoButton>();
        button = world.CreateGameObject("Button");
        button->AddComponent<eng::Selectable>();
        label = world.CreateGameObject("Label");
        world.Step(0.01f);  // the auto button starts
    }
    void TearDown() override {
        // The current event system is a member of this fixture, so the static pointer is cleared
        // before that member is destroyed.
        eng::EventSystem::SetCurrent(nullptr);
        AudioManagerTest::TearDown();
    }
    // Only queues the press; it takes effect in the next world step. What counts as pressed is the
    // object selected in the event system, which each case sets itself.
    void Press() { world.Input().Queue({world.Time().unscaledTime, eng::PointerEvent::Type::Down, {10, 10}}); }
    bool Clicking() { return Source(AudioManager::CHANNEL_SFX)->IsPlaying(); }

    eng::EventSystem events;
    eng::GameObject* button = nullptr;
    eng::GameObject* label = nullptr;
};

TEST_F(AudioAutoButtonTest, ClicksForAPressOnASelectableControlOnly) {
    struct Case {
        const char* what;
        bool select, selectable, sfx, press;
        const char* tag;
        bool clicks;
    };
    // The first row meets every condition and each later row breaks exactly one, so a failing row
    // names the condition that is not being checked.
    const Case cases[] = {
        {"press on a button", true, true, true, true, "Untagged", true},
        {"tagged button", true, true, true, true, PLAudio::AudioAutoButton::DONT_TRIGGER_AUTO_SOUND_TAG, false},
        {"effects off", true, true, false, true, "Untagged", false},
        {"nothing selected", false, true, true, true, "Untagged", false},
        {"not a control", true, false, true, true, "Untagged", false},
        {"no press this frame", true, true, true, false, "Untagged", false},
    };
    for (const Case& c : cases) {
        manager.SetSFXEnabled(c.sfx);
        eng::GameObject* target = c.selectable ? button : label;
        target->SetTag(c.tag);
        events.SetSelectedGameObject(c.select ? target : nullptr);
        if (c.press) Press();
        world.Step(0.01f);
        EXPECT_EQ(Clicking(), c.clicks) << c.what;
        if (c.clicks) {
            EXPECT_EQ(Source(AudioManager::CHANNEL_SFX)->Clip(), nullptr) << "a one-shot, not the channel's clip";
        }
        Steps(10, 0.05f);  // let a click end; the pointer stays down
        EXPECT_FALSE(Clicking()) << c.what << ": only the frame the press began";
        // Releases the pointer so that the next row's press is a new one and not the continuation
        // of a held one.
        world.Input().Queue({world.Time().unscaledTime, eng::PointerEvent::Type::Up, {10, 10}});
        world.Step(0.01f);
        // Both targets are shared between rows, so the tag is put back before the next one.
        target->SetTag("Untagged");
    }
}

}  // namespace
