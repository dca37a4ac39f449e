// The scene side of the engine's audio: the AudioSource component, the AudioSystem that owns
// the engine, clips loaded by path and the mixer asset.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "AudioTestUtil.h"
#include "platform/audio/AudioMixerAsset.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/content/Resources.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "tests/support/Fields.h"

namespace {

using audio_test::ConstantClip;
using audio_test::Left;
using audio_test::Rms;

// Reads authored fields into an object the way a template's "fields" block does.
void SetFields(eng::Object& object, const nlohmann::json& fields) { ASSERT_EQ(testkit::SetFields(object, fields), ""); }

// Runs a world with an audio system whose backend keeps its output in memory. Stepping the world
// renders sound at 44100 Hz, so a step of 0.1 s adds 4410 frames, which the tests then measure by
// loudness or by the first frame that is not silent.
class AudioSceneTest : public ::testing::Test {
protected:
    void SetUp() override { world.AddSystem(&audio); }

    // An inactive object, so fields can be set before the component wakes.
    eng::AudioSource* MakeSource(const nlohmann::json& fields, const char* name = "Speaker") {
        eng::GameObject* object = world.CreateGameObject(name);
        object->SetActive(false);
        auto* source = object->AddComponent<eng::AudioSource>();
        SetFields(*source, fields);
        // Activation wakes the component with its fields already set, so a source that plays on
        // awake is sounding when this returns.
        object->SetActive(true);
        return source;
    }
    eng::AudioMixerAsset* MainMixer() { return eng::Resources::Load<eng::AudioMixerAsset>("Audio/MainMixer"); }
    // Holds everything captured since the test began, two values per frame. To look at one step
    // alone, take FrameCount() before it and measure from there.
    const std::vector<float>& Captured() { return audio.Engine().CaptureBackend()->Samples(); }
    double RmsOfFrames(int64_t from, int64_t to) { return Rms(Left(Captured(), from, to)); }

    // Declared before the world: it outlives the components, as in the game.
    eng::AudioSystem audio{eng::AudioBackendKind::Capture};
    eng::World world;
};

TEST_F(AudioSceneTest, AuthoredSourceLoadsItsClipByPathAndPlaysOnAwakeThroughItsGroup) {
    eng::AudioMixerAsset* asset = MainMixer();
    ASSERT_NE(asset, nullptr);
    eng::AudioMixer* mixer = asset->Mixer();
    // The asset hands out the live system's own mixer, so the snapshot changes below act on what
    // is being captured.
    ASSERT_EQ(mixer, &audio.Mixer());
    // A transition of zero seconds takes effect at once, so no fade blurs the measured levels.
    mixer->TransitionTo(asset->FindSnapshot("All"), 0.0f);

    // The fields leave out playOnAwake, so the IsPlaying() check below also covers its default.
    eng::AudioSource* source =
        MakeSource({{"clip", "Audio/Coin"}, {"volume", 0.5}, {"outputAudioMixerGroup", "SFX"}, {"loop", true}});
    ASSERT_NE(source->Clip(), nullptr);
    EXPECT_EQ(source->Clip()->Name(), "Coin");
    EXPECT_EQ(source->Clip()->ResourcePath(), "Audio/Coin");
    EXPECT_EQ(source->OutputAudioMixerGroup(), mixer->FindGroup("SFX"));
    EXPECT_FLOAT_EQ(source->Volume(), 0.5f);
    EXPECT_TRUE(source->IsPlaying());

    world.Step(0.1f);
    EXPECT_GT(RmsOfFrames(0, 4410), 0.01);
    // The effects-off snapshot silences the group it is routed to.
    mixer->TransitionTo(asset->FindSnapshot("Music"), 0.0f);
    const int64_t mark = audio.Engine().CaptureBackend()->FrameCount();
    world.Step(0.1f);
    EXPECT_LT(RmsOfFrames(mark, mark + 4410), 1e-6);
    // The snapshot mutes by gain and does not stop the voice, which goes on playing unheard.
    EXPECT_TRUE(source->IsPlaying());
}

TEST_F(AudioSceneTest, ControlsReachTheVoiceAndDisablingStops) {
    // The source gets a voice on waking even with no clip and nothing to play.
    eng::AudioSource* source = MakeSource({{"playOnAwake", false}});
    ASSERT_NE(source->Voice(), nullptr);
    EXPECT_FALSE(source->IsPlaying());
    auto clip = ConstantClip(0.25f, 44100);
    source->SetClip(clip.get());
    source->SetPitch(2.0f);
    source->SetVolume(3.0f);  // clamped
    EXPECT_FLOAT_EQ(source->Volume(), 1.0f);
    source->Play();
    world.Step(0.1f);
    // Time() is the position in the clip: 0.1 s of output at pitch 2 moves it by 0.2 s.
    EXPECT_NEAR(source->Time(), 0.2f, 0.01f);  // twice as fast
    source->Pause();
    EXPECT_TRUE(source->IsPaused());
    EXPECT_FALSE(source->IsPlaying());
    source->UnPause();
    EXPECT_TRUE(source->IsPlaying());
    source->SetEnabled(false);
    EXPECT_FALSE(source->IsPlaying());

    // A delayed start counts in output samples.
    source->SetEnabled(true);
    source->SetPitch(1.0f);
    const int64_t mark = audio.Engine().CaptureBackend()->FrameCount();
    // 441 samples are 10 ms. The clip holds 0.25 from its first frame, so the first non-zero
    // sample after the mark is exactly where playback began.
    source->PlayDelayed(441);
    world.Step(0.1f);
    const auto left = Left(Captured(), mark, mark + 4410);
    EXPECT_EQ(audio_test::FirstNonZero(left), 441);
}

TEST_F(AudioSceneTest, DestroyingTheComponentReleasesItsVoice) {
    // Later counts are compared with this one and not with fixed numbers, so voices that exist
    // already do not matter.
    const int before = audio.Engine().VoiceCount();
    eng::AudioSource* source = MakeSource({{"clip", "Audio/MusicLoop"}, {"loop", true}});
    EXPECT_EQ(audio.Engine().VoiceCount(), before + 1);
    world.Destroy(&source->GetGameObject());
    // The voice count is read after a step, not straight after Destroy(), so the removal has had a
    // frame to take effect.
    world.Step(0.02f);
    EXPECT_EQ(audio.Engine().VoiceCount(), before);
    // The mix goes on without it.
    const int64_t mark = audio.Engine().CaptureBackend()->FrameCount();
    world.Step(0.05f);
    EXPECT_LT(RmsOfFrames(mark, mark + 2205), 1e-9);
}

TEST_F(AudioSceneTest, SoundGoesOnAtTimeScaleZero) {
    // Audio is driven by the real length of the step and not by scaled time: 0.1 s must still
    // yield 4410 frames, with sound in them.
    world.Time().timeScale = 0.0f;
    MakeSource({{"clip", "Audio/MusicLoop"}});
    world.Step(0.1f);
    EXPECT_EQ(audio.Engine().CaptureBackend()->FrameCount(), 4410);
    EXPECT_GT(RmsOfFrames(0, 4410), 0.01);
}

TEST_F(AudioSceneTest, PointPlaybackBypassesSnapshotsAndRemovesItsVoice) {
    eng::AudioMixerAsset* asset = MainMixer();
    ASSERT_NE(asset, nullptr);
    // "None" sets the Master gain to 0. The pop being heard all the same shows that point playback
    // does not go through the groups.
    asset->Mixer()->TransitionTo(asset->FindSnapshot("None"), 0.0f);
    auto* clip = eng::Resources::Load<eng::AudioClip>("Audio/Pop");
    ASSERT_NE(clip, nullptr);
    const int before = audio.Engine().VoiceCount();
    eng::AudioSource::PlayClipAtPoint(clip, eng::Vector3(4.0f, 0.0f, 0.0f));
    EXPECT_EQ(audio.Engine().VoiceCount(), before + 1);
    world.Step(0.2f);  // longer than the pop
    // Only the first 1000 frames, about 23 ms, are measured, so the silence after this short clip
    // does not dilute the level.
    EXPECT_GT(RmsOfFrames(0, 1000), 0.01);
    world.Step(0.02f);
    EXPECT_EQ(audio.Engine().VoiceCount(), before);
    // A null clip is ignored and must not leave a voice behind.
    eng::AudioSource::PlayClipAtPoint(nullptr, eng::Vector3(0.0f));
    EXPECT_EQ(audio.Engine().VoiceCount(), before);
}

TEST_F(AudioSceneTest, UnloadedClipKeepsSoundingAndReadsAsNone) {
    eng::AudioSource* source = MakeSource({{"clip", "Audio/MusicLoop"}});
    ASSERT_TRUE(source->IsPlaying());
    // Afterwards both the source and its voice report no clip, yet the next 4410 frames still
    // carry sound: playback must not depend on the clip object staying loaded.
    eng::Resources::UnloadAll();
    EXPECT_EQ(source->Clip(), nullptr);
    EXPECT_EQ(source->Voice()->Clip(), nullptr);
    world.Step(0.1f);
    EXPECT_GT(RmsOfFrames(0, 4410), 0.01);
    EXPECT_TRUE(source->IsPlaying());
}

TEST(AudioSystemTest, ComponentsOutlivingTheirSystemFallSilent) {
    // Declared outside the block that holds the system, so the world and its components outlive
    // it.
    eng::World world;
    eng::LogCapture log;
    eng::AudioSource* source = nullptr;
    {
        eng::AudioSystem audio{eng::AudioBackendKind::Null};
        world.AddSystem(&audio);
        EXPECT_EQ(eng::AudioSystem::Current(), &audio);
        source = world.CreateGameObject("Speaker")->AddComponent<eng::AudioSource>();
        ASSERT_NE(source->Voice(), nullptr);
        // Must come before the block ends, or the world would keep a pointer to a destroyed
        // system.
        world.RemoveSystem(&audio);
    }
    EXPECT_EQ(eng::AudioSystem::Current(), nullptr);
    // The source has to see that its voice went with the engine; a stale pointer here would be
    // used by the Play() below.
    EXPECT_EQ(source->Voice(), nullptr);
    source->Play();
    EXPECT_FALSE(source->IsPlaying());
    // Destroying the component now must work without an engine to give the voice back to.
    world.Destroy(&source->GetGameObject());
    world.Step(0.02f);

    // Without any system a new source says so once and does nothing.
    eng::AudioSource* lonely = world.CreateGameObject("Lonely")->AddComponent<eng::AudioSource>();
    EXPECT_TRUE(log.Contains("Lonely: there is no audio system"));
    lonely->Play();
    lonely->PlayOneShot(nullptr);
    EXPECT_FALSE(lonely->IsPlaying());
    EXPECT_FLOAT_EQ(lonely->Time(), 0.0f);
}

TEST(AudioSystemTest, DeviceKindFallsBackToSilenceWithOneLine) {
    eng::LogCapture log;
    // The tests run with SDL's dummy driver or none: either way the system comes up.
    eng::AudioSystem audio{eng::AudioBackendKind::Device};
    // Without a device there is exactly one warning, and with one there is none, so the test holds
    // on machines of both kinds.
    if (!audio.Engine().HasDevice()) EXPECT_EQ(log.Count(eng::LogLevel::Warning), 1);
    else EXPECT_EQ(log.Count(eng::LogLevel::Warning), 0);
    EXPECT_EQ(eng::AudioSystem::Current(), &audio);
}

TEST(AudioMixerAssetTest, ProjectMixerLaysOutGroupsAndSnapshotsInEveryNewMixer) {
    auto* asset = eng::Resources::Load<eng::AudioMixerAsset>("Audio/MainMixer");
    ASSERT_NE(asset, nullptr);
    // The second round builds a new system around the same loaded asset, which must then lay out
    // the new mixer and not hold on to the first.
    for (int round = 0; round < 2; ++round) {
        eng::AudioSystem audio{eng::AudioBackendKind::Null};
        eng::AudioMixer* mixer = asset->Mixer();
        ASSERT_EQ(mixer, &audio.Mixer());
        const std::vector<std::string> expected{"Master", "Music", "SFX", "Example", "Example2"};
        ASSERT_EQ(mixer->GroupCount(), 5);
        // The order matters as much as the names, because snapshot gains are looked up by group
        // index.
        for (int g = 0; g < 5; ++g) EXPECT_EQ(mixer->Group(g)->Name(), expected[static_cast<size_t>(g)]);
        struct Case {
            const char* snapshot;
            std::vector<float> gains;  // Master, Music, SFX, Example, Example2
        };
        // "None" zeroes Master alone and leaves the other gains at 1, while "Music" keeps Master
        // at 1 and zeroes the three groups after Music.
        const Case cases[] = {
            {"All", {1, 1, 1, 1, 1}}, {"None", {0, 1, 1, 1, 1}}, {"Music", {1, 1, 0, 0, 0}}, {"SFX", {1, 0, 1, 1, 1}}};
        for (const Case& c : cases) {
            eng::AudioMixerSnapshot* snapshot = asset->FindSnapshot(c.snapshot);
            ASSERT_NE(snapshot, nullptr) << c.snapshot;
            for (int g = 0; g < 5; ++g)
                EXPECT_FLOAT_EQ(snapshot->Gain(g), c.gains[static_cast<size_t>(g)]) << c.snapshot << g;
        }
        // A reference stores the asset and a name, and Get() finds the snapshot in the mixer that
        // is live at that moment.
        eng::AudioMixerSnapshotReference ref{asset, "SFX"};
        EXPECT_EQ(ref.Get(), mixer->FindSnapshot("SFX"));
    }
}

TEST(AudioMixerAssetTest, MismatchesAreReportedNotGuessed) {
    eng::AudioSystem audio{eng::AudioBackendKind::Null};
    eng::AudioMixerAsset asset;
    eng::LogCapture log;
    EXPECT_EQ(asset.FindSnapshot("All"), nullptr);
    EXPECT_TRUE(log.Contains("no snapshot \"All\""));

    // Master holds place 0, so this group takes place 1, where the asset set up below wants Music
    // and expects SFX at 2.
    audio.Mixer().AddGroup("SFX");  // already at place 1
    asset.SetGroups({"Master", "Music", "SFX"});
    eng::AudioMixerSnapshotDefinition def;
    def.name = "Quiet";
    // The unknown group comes first, to show that a bad entry does not keep the later ones from
    // being applied.
    def.volumes = {{"Nope", -6.0f}, {"Music", -6.0f}};
    asset.SetSnapshots({def});
    // Drops what was logged so far, so the checks below see only the messages of ApplyTo().
    log.Clear();
    // False reports the mismatches, but the rest is still applied: "Quiet" exists, with -6 dB on
    // Music, a gain of about 0.5. The check finds Music by name because its live place can differ
    // from its place in the asset.
    EXPECT_FALSE(asset.ApplyTo(audio.Mixer()));
    EXPECT_TRUE(log.Contains("group \"SFX\" is at place 1 of the live mixer, not 2"));
    EXPECT_TRUE(log.Contains("\"Nope\", which is not one of its groups"));
    EXPECT_NEAR(audio.Mixer().FindSnapshot("Quiet")->Gain(audio.Mixer().FindGroup("Music")->Index()),
                eng::DbToLinear(-6.0f), 1e-6f);

    asset.SetGroups({"Main"});
    log.Clear();
    EXPECT_FALSE(asset.ApplyTo(audio.Mixer()));
    EXPECT_TRUE(log.Contains("the first group must be \"Master\""));

    eng::AudioMixerSnapshotReference empty;
    EXPECT_EQ(empty.Get(), nullptr);
}

TEST(AudioClipAssetTest, ClipsLoadByPathAndBadOnesAreRefused) {
    auto* click = eng::Resources::Load<eng::AudioClip>("Audio/Click");
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click, eng::Resources::Load<eng::AudioClip>("Audio/Click"));  // cached
    EXPECT_GT(click->Length(), 0.01f);
    EXPECT_LT(click->Length(), 0.2f);
    EXPECT_EQ(click->Channels(), 1);
    eng::LogCapture log;
    EXPECT_EQ(eng::Resources::Load<eng::AudioClip>("Audio/NoSuchSound"), nullptr);
    EXPECT_EQ(eng::Resources::Load<eng::AudioClip>("Audio/MainMixer"), nullptr);  // another type
    // One error for the missing path and one for the asset of another type.
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 2);
}

}  // namespace
