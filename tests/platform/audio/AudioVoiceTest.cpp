/*
 * Plays generated clips through a capture engine and checks the mix frame by frame. Constant clips
 * make levels and lengths easy to count, and ramps show which clip frame is being read. Render
 * only mixes, while Update mixes the given time and also delivers finished callbacks and removes
 * ended point voices, so tests of those must call Update. The capture can be cleared between
 * cases, but the engine's mix position runs on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "AudioTestUtil.h"
#include "platform/audio/AudioEngine.h"

namespace {

using audio_test::ConstantClip;
using audio_test::CountNonZero;
using audio_test::FirstNonZero;
using audio_test::Left;
using audio_test::RampClip;
using audio_test::Rms;

// A capture engine with the game's layout: Master, Music, SFX and four snapshots.
class AudioEngineTest : public ::testing::Test {
protected:
    // The order of the AddGroup calls fixes the places: Music is 1 and SFX is 2, as used in the
    // SetGain calls. Here "None" mutes those two groups but leaves Master at 1, so a voice routed
    // straight to Master is still heard.
    void SetUp() override {
        auto& mixer = engine.Mixer();
        music = mixer.AddGroup("Music");
        sfx = mixer.AddGroup("SFX");
        all = mixer.AddSnapshot("All");
        none = mixer.AddSnapshot("None");
        musicOnly = mixer.AddSnapshot("Music");
        sfxOnly = mixer.AddSnapshot("SFX");
        none->SetGain(1, 0.0f);
        none->SetGain(2, 0.0f);
        musicOnly->SetGain(2, 0.0f);
        sfxOnly->SetGain(1, 0.0f);
        // Starts each test with all gains at 1, reached at once.
        mixer.TransitionTo(all, 0.0f);
    }

    // Advances the mix by an exact number of frames. Finished callbacks stay pending until Update
    // runs.
    void Render(int64_t frames) { engine.OfflineBackend()->RenderFrames(frames); }
    const std::vector<float>& Captured() { return engine.CaptureBackend()->Samples(); }
    // Copies the left side. The default `to` of -1 means up to the end of the capture.
    std::vector<float> CapturedLeft(int64_t from = 0, int64_t to = -1) { return Left(Captured(), from, to); }

    // The group and snapshot pointers below belong to this engine's mixer and are valid only as
    // long as it lives.
    eng::AudioEngine engine{eng::AudioBackendKind::Capture};
    eng::AudioMixerGroup* music = nullptr;
    eng::AudioMixerGroup* sfx = nullptr;
    eng::AudioMixerSnapshot* all = nullptr;
    eng::AudioMixerSnapshot* none = nullptr;
    eng::AudioMixerSnapshot* musicOnly = nullptr;
    eng::AudioMixerSnapshot* sfxOnly = nullptr;
};

TEST_F(AudioEngineTest, SnapshotsGateGroupsButNotUngroupedSourcesInTheWrittenWav) {
    struct Case {
        const char* snapshot;
        int group;  // -1: no group
        double rms;
    };
    const Case cases[] = {
        {"All", 2, 0.5},    {"None", 2, 0.0},  {"Music", 2, 0.0}, {"SFX", 2, 0.5},  {"All", 1, 0.5},
        {"None", 1, 0.0},   {"Music", 1, 0.5}, {"SFX", 1, 0.0},   {"All", -1, 0.5}, {"None", -1, 0.5},
        {"Music", -1, 0.5}, {"SFX", -1, 0.5},  {"None", 0, 0.5},  // Master itself is never muted by these snapshots
    };
    auto clip = ConstantClip(0.5f, 441);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.snapshot) + " group " + std::to_string(c.group));
        // Leaves only this case's frames in the capture and in the file.
        engine.CaptureBackend()->Clear();
        engine.Mixer().TransitionTo(engine.Mixer().FindSnapshot(c.snapshot), 0.0f);
        eng::AudioVoice* source = engine.CreateVoice();
        source->SetOutputAudioMixerGroup(c.group < 0 ? nullptr : engine.Mixer().Group(c.group));
        source->SetClip(clip);
        source->SetLoop(true);
        source->Play();
        // Six steps of 1/60 s come to 4410 frames. Rounding of the step may cost one, hence the
        // bound of 4409 below.
        for (int i = 0; i < 6; ++i) engine.Update(1.0f / 60.0f);
        const auto path = audio_test::TempPath("snapshot.wav");
        ASSERT_TRUE(engine.CaptureBackend()->WriteWav(path.string()));
        auto written = eng::AudioClip::Load(path.string());
        ASSERT_NE(written, nullptr);
        EXPECT_EQ(written->Channels(), 2);
        // Load converts to the output rate, so equal frame counts also show that the file states
        // that rate.
        EXPECT_EQ(written->Samples(), engine.CaptureBackend()->FrameCount());
        EXPECT_GE(written->Samples(), 4409);
        // The clip is mono and feeds both sides, so the RMS over all interleaved values equals the
        // level of one side.
        EXPECT_NEAR(Rms(written->Data()), c.rms, 1e-6);
        // A looping voice would otherwise sound on into the next case.
        engine.DestroyVoice(source);
    }
}

TEST_F(AudioEngineTest, GainsMultiply) {
    auto* quarter = engine.Mixer().AddSnapshot("Quarter");
    quarter->SetGain(0, 0.5f);  // Master
    quarter->SetGain(2, 0.5f);  // SFX
    engine.Mixer().TransitionTo(quarter, 0.0f);
    eng::AudioVoice* source = engine.CreateVoice();
    source->SetOutputAudioMixerGroup(sfx);
    source->SetClip(ConstantClip(0.8f, 100));
    source->SetVolume(0.5f);
    source->Play();
    // Half the clip's length, so every captured value is signal. Clip, volume, SFX and Master
    // multiply to 0.8 * 0.5 * 0.5 * 0.5 = 0.1, on both sides.
    Render(50);
    for (float s : Captured()) EXPECT_NEAR(s, 0.8f * 0.5f * 0.5f * 0.5f, 1e-6f);
}

TEST_F(AudioEngineTest, DelayedStartIsSampleAccurate) {
    struct Case {
        int64_t before;  // frames mixed before the play call
        uint64_t delay;
        bool frameSteps;  // advance by 60 Hz frames instead of one exact render
    };
    const Case cases[] = {{0, 0, false},     {0, 1, false},    {300, 511, false},  {512, 512, false},
                          {777, 513, false}, {5, 44100, true}, {1000, 12345, true}};
    auto clip = ConstantClip(0.5f, 2000);
    for (const Case& c : cases) {
        SCOPED_TRACE("before " + std::to_string(c.before) + " delay " + std::to_string(c.delay));
        engine.CaptureBackend()->Clear();
        // Clearing the capture does not reset the mix position, so progress in this case is
        // measured from here.
        const uint64_t base = engine.MixPosition();
        Render(c.before);
        eng::AudioVoice* source = engine.CreateVoice();
        source->SetClip(clip);
        source->PlayDelayed(c.delay);
        EXPECT_TRUE(source->IsPlaying());  // waiting counts as playing
        // The 3000 frames hold the whole 2000-frame clip and 1000 more, enough to see it end. With
        // 300 before and a delay of 511, sound covers frames 811 to 2810 of 3811.
        const int64_t total = c.before + static_cast<int64_t>(c.delay) + 3000;
        if (c.frameSteps) {
            while (static_cast<int64_t>(engine.MixPosition() - base) < total) engine.Update(1.0f / 60.0f);
        } else {
            Render(total - c.before);
        }
        const auto left = CapturedLeft();
        // The delay counts from the play call, not from the start of a render block or an update.
        EXPECT_EQ(FirstNonZero(left), c.before + static_cast<int64_t>(c.delay));
        // No frame is lost or repeated, even where the start falls in the middle of an update.
        EXPECT_EQ(CountNonZero(left), 2000);
        EXPECT_FALSE(source->IsPlaying());
        engine.DestroyVoice(source);
    }
}

TEST_F(AudioEngineTest, PitchScalesPlayedLengthAndReadsBetweenFrames) {
    struct Case {
        float pitch;
        int64_t frames;
    };
    // The played length is the clip's length divided by the pitch: 4410 / 3 = 1470 frames. The
    // render of 10000 frames leaves room for the longest case, 8820.
    for (const Case& c : {Case{1.0f, 4410}, Case{2.0f, 2205}, Case{0.5f, 8820}, Case{3.0f, 1470}}) {
        SCOPED_TRACE(c.pitch);
        engine.CaptureBackend()->Clear();
        eng::AudioVoice* source = engine.CreateVoice();
        source->SetClip(ConstantClip(0.5f, 4410));
        source->SetPitch(c.pitch);
        source->Play();
        Render(10000);
        EXPECT_EQ(CountNonZero(CapturedLeft()), c.frames);
        EXPECT_EQ(FirstNonZero(CapturedLeft()), 0);
        EXPECT_FALSE(source->IsPlaying());
        engine.DestroyVoice(source);
    }

    // On a ramp, output frame k reads the clip at k × pitch, interpolated.
    engine.CaptureBackend()->Clear();
    eng::AudioVoice* source = engine.CreateVoice();
    // At pitch 1.5, 600 output frames use 900 of these 1000, so the ramp does not run out.
    auto ramp = RampClip(1000);
    source->SetClip(ramp);
    source->SetPitch(1.5f);
    source->Play();
    Render(600);
    const auto left = CapturedLeft();
    for (int k : {0, 1, 3, 100, 501, 599}) {
        const double pos = k * 1.5;  // frame i of the ramp holds (i + 1) / 1000
        // Output frame 1 reads position 1.5, midway between 0.002 and 0.003, and gives 0.0025.
        EXPECT_NEAR(left[static_cast<std::size_t>(k)], (pos + 1.0) / 1000.0, 1e-5) << k;
    }
    // At pitch 0 the source holds its place and is silent.
    source->SetPitch(0.0f);
    const int64_t at = source->TimeSamples();
    engine.CaptureBackend()->Clear();
    Render(100);
    EXPECT_EQ(CountNonZero(CapturedLeft()), 0);
    EXPECT_EQ(source->TimeSamples(), at);
    // Pitch 0 is not a pause: the voice still counts as playing, though it does not move.
    EXPECT_TRUE(source->IsPlaying());
}

TEST_F(AudioEngineTest, OneShotsOverlapTheClipAndEachOther) {
    eng::AudioVoice* source = engine.CreateVoice();
    source->SetClip(ConstantClip(0.25f, 100000));
    source->SetVolume(0.5f);
    source->Play();
    Render(100);
    source->PlayOneShot(ConstantClip(0.25f, 1000), 2.0f);  // 0.25 × 0.5 × 2
    Render(500);
    source->PlayOneShot(ConstantClip(0.1f, 1000), 1.0f);  // 0.1 × 0.5
    Render(2000);
    const auto left = CapturedLeft();
    // The clip alone gives 0.25 * 0.5 = 0.125. The first shot adds 0.25 for frames 100 to 1099 and
    // the second adds 0.05 for frames 600 to 1599, so 0.375, 0.425 and 0.175 follow in turn. The
    // indexes sit at the edges to catch a shift of one frame.
    EXPECT_NEAR(left[50], 0.125f, 1e-6f);
    EXPECT_NEAR(left[100], 0.375f, 1e-6f);
    EXPECT_NEAR(left[599], 0.375f, 1e-6f);
    EXPECT_NEAR(left[600], 0.425f, 1e-6f);
    EXPECT_NEAR(left[1099], 0.425f, 1e-6f);
    EXPECT_NEAR(left[1100], 0.175f, 1e-6f);  // first one-shot ended
    EXPECT_NEAR(left[1600], 0.125f, 1e-6f);  // both ended, the clip goes on
    EXPECT_TRUE(source->IsPlaying());

    // A one-shot alone keeps the source playing until it ends; it sends no finished call.
    int finished = 0;
    eng::AudioVoice* shots = engine.CreateVoice();
    shots->SetFinishedCallback([&] { ++finished; });
    shots->PlayOneShot(ConstantClip(0.1f, 100));
    EXPECT_TRUE(shots->IsPlaying());
    Render(200);
    engine.Update(0.0f);
    EXPECT_FALSE(shots->IsPlaying());
    EXPECT_EQ(finished, 0);
}

TEST_F(AudioEngineTest, MoreOneShotsThanSlotsReplaceTheOldest) {
    eng::AudioVoice* source = engine.CreateVoice();
    auto shot = ConstantClip(0.01f, 1000);
    // Each shot adds 0.01, so the level counts how many sound together. Starting three more than
    // there are slots must not raise it above the slot count.
    for (int i = 0; i < eng::AudioVoice::kMaxOneShots + 3; ++i) source->PlayOneShot(shot);
    Render(10);
    EXPECT_NEAR(CapturedLeft()[5], 0.01f * eng::AudioVoice::kMaxOneShots, 1e-6f);
}

TEST_F(AudioEngineTest, LoopWrapsSeamlesslyUntilLoopIsCleared) {
    eng::AudioVoice* source = engine.CreateVoice();
    auto ramp = RampClip(100);
    source->SetClip(ramp);
    source->SetLoop(true);
    source->Play();
    Render(1050);
    const auto left = CapturedLeft();
    // Frame 99 holds 1.0 and frame 100 is back at 0.01, with no gap or repeated frame at the seam.
    for (int k = 0; k < 1050; ++k) ASSERT_NEAR(left[static_cast<std::size_t>(k)], (k % 100 + 1) / 100.0f, 1e-6f) << k;
    EXPECT_TRUE(source->IsPlaying());
    // 1050 frames are ten full passes and 50 frames, and the position is counted within the clip.
    EXPECT_EQ(source->TimeSamples(), 50);
    EXPECT_NEAR(source->Time(), 50.0f / 44100.0f, 1e-9f);

    source->SetLoop(false);  // finishes the current pass
    Render(100);
    EXPECT_FALSE(source->IsPlaying());
    // Clip frames 50 to 99 remain to be played. The ramp starts above zero, so each played frame
    // is counted.
    EXPECT_EQ(CountNonZero(CapturedLeft(1050)), 50);
}

TEST_F(AudioEngineTest, StopSilencesClipAndOneShots) {
    int finished = 0;
    eng::AudioVoice* source = engine.CreateVoice();
    source->SetFinishedCallback([&] { ++finished; });
    source->SetClip(ConstantClip(0.3f, 10000));
    source->Play();
    source->PlayOneShot(ConstantClip(0.2f, 10000));
    Render(100);
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    // Stop also rewinds, unlike Pause.
    EXPECT_EQ(source->TimeSamples(), 0);
    Render(100);
    engine.Update(0.0f);
    // Clip and one-shot together, 0.3 + 0.2, up to the last frame before Stop.
    EXPECT_NEAR(CapturedLeft()[99], 0.5f, 1e-6f);
    EXPECT_EQ(CountNonZero(CapturedLeft(100)), 0);
    // The finished callback reports a clip that ran to its end, so a stopped one must not trigger
    // it.
    EXPECT_EQ(finished, 0);

    // Play after Stop starts over.
    source->Play();
    Render(10);
    // Only the clip's 0.3 comes back; the stopped one-shot does not resume with it.
    EXPECT_NEAR(CapturedLeft()[200], 0.3f, 1e-6f);
}

TEST_F(AudioEngineTest, PauseHoldsPlaceAndPendingDelay) {
    eng::AudioVoice* source = engine.CreateVoice();
    source->SetClip(RampClip(1000));
    source->Play();
    Render(300);
    source->Pause();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_TRUE(source->IsPaused());
    Render(250);
    source->UnPause();
    EXPECT_TRUE(source->IsPlaying());
    Render(100);
    const auto left = CapturedLeft();
    EXPECT_EQ(CountNonZero(Left(Captured(), 300, 550)), 0);
    // The 250 paused frames are silent but use up none of the clip, so capture frame 550 plays
    // clip frame 300, which holds 301 / 1000.
    EXPECT_NEAR(left[550], 301 / 1000.0f, 1e-6f);  // resumes at the next frame of the clip
    EXPECT_NEAR(left[649], 400 / 1000.0f, 1e-6f);

    // Paused during its delay, a start keeps the wait it had left.
    engine.CaptureBackend()->Clear();
    eng::AudioVoice* late = engine.CreateVoice();
    // This clip has played only 400 of its 1000 frames and would otherwise sound in the capture
    // measured below.
    source->Stop();
    late->SetClip(ConstantClip(0.5f, 100));
    late->PlayDelayed(400);
    Render(150);
    late->Pause();
    Render(1000);
    late->UnPause();
    Render(1000);
    // 150 of the 400 delay frames pass before the pause and 250 after it, so sound starts at 150 +
    // 1000 + 250 = 1400.
    EXPECT_EQ(FirstNonZero(CapturedLeft()), 400 + 1000);
    EXPECT_EQ(CountNonZero(CapturedLeft()), 100);
}

TEST_F(AudioEngineTest, FinishedCallbackRunsOnTheUpdatingThread) {
    std::vector<std::thread::id> calls;
    eng::AudioVoice* source = engine.CreateVoice();
    source->SetClip(ConstantClip(0.5f, 441));  // 10 ms
    source->SetFinishedCallback([&] { calls.push_back(std::this_thread::get_id()); });
    source->Play();
    eng::AudioVoice* looping = engine.CreateVoice();
    int loopCalls = 0;
    looping->SetClip(ConstantClip(0.1f, 100));
    looping->SetLoop(true);
    looping->SetFinishedCallback([&] { ++loopCalls; });
    looping->Play();
    // Runs well past the 441-frame clip, so its end is already mixed but not yet reported.
    Render(1000);
    EXPECT_TRUE(calls.empty());  // nothing is delivered from the render
    engine.Update(0.0f);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::this_thread::get_id());
    // Later updates must not report the same end again, and a looping clip has no end to report.
    engine.Update(0.5f);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(loopCalls, 0);

    // A callback may destroy its own source.
    source->SetFinishedCallback([&] { engine.DestroyVoice(source); });
    source->Play();
    engine.Update(0.1f);
    // Gives a pending callback one more chance to be delivered without mixing any further.
    engine.Update(0.0f);
    // The looping voice is the one that remains.
    EXPECT_EQ(engine.VoiceCount(), 1);
}

TEST_F(AudioEngineTest, PointPlaybackBypassesSnapshotsAndRemovesItself) {
    engine.Mixer().TransitionTo(none, 0.0f);
    EXPECT_EQ(engine.PlayClipAtPoint(nullptr, glm::vec3(1.0f)), nullptr);
    eng::AudioVoice* temp = engine.PlayClipAtPoint(ConstantClip(0.5f, 441), glm::vec3(3.0f, 0.0f, 0.0f));
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->OutputAudioMixerGroup(), nullptr);
    EXPECT_EQ(engine.VoiceCount(), 1);
    // About 220 of the clip's 441 frames, so the voice must still be there.
    engine.Update(0.005f);
    EXPECT_EQ(engine.VoiceCount(), 1);
    // Plays the rest and removes the voice. The engine owns it, so `temp` must not be used after
    // this.
    engine.Update(0.1f);
    EXPECT_EQ(engine.VoiceCount(), 0);
    // The whole clip was heard, although "None" was active from the start.
    EXPECT_EQ(CountNonZero(CapturedLeft()), 441);
}

TEST_F(AudioEngineTest, TimedTransitionInterpolatesOverMixedTime) {
    eng::AudioVoice* source = engine.CreateVoice();
    source->SetOutputAudioMixerGroup(sfx);
    source->SetClip(ConstantClip(0.5f, 1000));
    source->SetLoop(true);
    source->Play();
    Render(100);  // start inside a render block
    engine.Mixer().TransitionTo(none, 1.0f);
    // The target becomes current as soon as the transition begins, while the gains are still
    // moving.
    EXPECT_EQ(engine.Mixer().CurrentSnapshot(), none);
    EXPECT_TRUE(engine.Mixer().IsTransitioning());
    // Half of the 44100 frames that one second takes, so the SFX gain stands midway between 1 and
    // 0.
    Render(22050);
    EXPECT_NEAR(engine.Mixer().GroupGain(2), 0.5f, 1e-4f);
    // Adds 26460 frames, which carries the mix past the end of the fade.
    engine.Update(0.6f);
    EXPECT_FALSE(engine.Mixer().IsTransitioning());
    EXPECT_FLOAT_EQ(engine.Mixer().GroupGain(2), 0.0f);
    EXPECT_FLOAT_EQ(engine.Mixer().GroupGain(1), 0.0f);
    const auto left = CapturedLeft();
    for (double t : {0.0, 0.1, 0.25, 0.5, 0.75, 0.99}) {
        // The fade starts at frame 100, where TransitionTo was called. At t = 0.25 this is frame
        // 11125, with a level of 0.5 * 0.75 = 0.375.
        const auto frame = static_cast<std::size_t>(100 + std::llround(t * 44100));
        EXPECT_NEAR(left[frame], 0.5 * (1.0 - t), 1e-4) << t;
    }
    EXPECT_NEAR(left[99], 0.5f, 1e-6f);
    // The voice still loops, so this silence comes from the gain alone.
    EXPECT_EQ(CountNonZero(CapturedLeft(100 + 44100)), 0);

    // Back up at once: the next frame is at full level again.
    engine.Mixer().TransitionTo(all, 0.0f);
    engine.CaptureBackend()->Clear();
    Render(1);
    EXPECT_NEAR(CapturedLeft()[0], 0.5f, 1e-6f);
}

TEST_F(AudioEngineTest, MixIsClippedAndKeepsStereoSides) {
    eng::AudioVoice* a = engine.CreateVoice();
    eng::AudioVoice* b = engine.CreateVoice();
    a->SetClip(eng::AudioClip::Create("st", {0.8f, -0.8f, 0.8f, -0.8f}, 2));
    b->SetClip(eng::AudioClip::Create("st2", {0.7f, -0.1f, 0.7f, -0.1f}, 2));
    a->Play();
    b->Play();
    Render(2);
    const auto& out = Captured();
    ASSERT_EQ(out.size(), 4u);
    // The left sides add up to 1.5 and are cut to 1. The right sides give -0.9, which is within
    // range and stays as it is, so each side is limited by itself.
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], -0.9f);
}

TEST_F(AudioEngineTest, ChangingTheClipStopsTheMainVoice) {
    eng::AudioVoice* source = engine.CreateVoice();
    source->SetClip(ConstantClip(0.5f, 1000));
    source->Play();
    Render(10);
    source->SetClip(ConstantClip(0.2f, 1000));
    EXPECT_FALSE(source->IsPlaying());
    source->Play();
    Render(10);
    // Capture frames 10 to 19 belong to the new clip, which starts from its beginning. That is why
    // the position below is 10 and not 20.
    EXPECT_NEAR(CapturedLeft()[15], 0.2f, 1e-6f);
    EXPECT_EQ(source->TimeSamples(), 10);
    source->SetTime(0.01f);
    // 0.01 s * 44100 = 441 frames.
    EXPECT_EQ(source->TimeSamples(), 441);
    source->SetTimeSamples(5000);  // clamped into the clip
    // The last valid place in a clip of 1000 frames is 999.
    EXPECT_EQ(source->TimeSamples(), 999);
}

TEST_F(AudioEngineTest, NullBackendFollowsGivenTime) {
    eng::AudioEngine silent(eng::AudioBackendKind::Null);
    EXPECT_EQ(silent.CaptureBackend(), nullptr);
    EXPECT_FALSE(silent.HasDevice());
    for (int i = 0; i < 3; ++i) silent.Update(1.0f / 3.0f);
    // Each third of a second is 14700 frames. The tolerance allows one frame for rounding of the
    // float step.
    EXPECT_NEAR(static_cast<double>(silent.MixPosition()), 44100.0, 1.0);
    const uint64_t at = silent.MixPosition();
    // Negative or NaN time must not move the mix. The position is unsigned, so a step back from a
    // small value would wrap to a huge one.
    silent.Update(-1.0f);
    silent.Update(NAN);
    EXPECT_EQ(silent.MixPosition(), at);
}

}  // namespace
