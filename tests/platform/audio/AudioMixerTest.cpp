/*
 * Checks the mixer by itself, without an engine or voices: group lookup, snapshots, decibel
 * conversion and an empty render. Groups have fixed places with Master at 0, and snapshots store
 * one gain per place. A snapshot's gains reach the mix only through TransitionTo, so GroupGain and
 * Gain may differ in between.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AudioTestUtil.h"
#include "platform/audio/AudioMixer.h"
#include "platform/core/Log.h"

namespace {

using eng::AudioMixer;

// Turns pointers into names so that a comparison checks order as well as content and prints
// readably when it fails.
std::vector<std::string> Names(const std::vector<eng::AudioMixerGroup*>& groups) {
    std::vector<std::string> out;
    for (auto* g : groups) out.push_back(g->Name());
    return out;
}

TEST(AudioMixerTest, GroupsKeepTheirOrderAndMatchByPath) {
    AudioMixer mixer;
    ASSERT_EQ(mixer.GroupCount(), 1);
    EXPECT_EQ(mixer.Master()->Name(), "Master");
    for (const char* name : {"Music", "SFX", "Example", "Example2"}) ASSERT_NE(mixer.AddGroup(name), nullptr);
    EXPECT_EQ(mixer.Group(2)->Name(), "SFX");
    EXPECT_EQ(mixer.Group(2)->Index(), 2);
    EXPECT_EQ(mixer.Group(2)->Path(), "Master/SFX");
    // Master and the four added groups fill places 0 to 4. Indexes outside that range give null
    // instead of failing.
    EXPECT_EQ(mixer.Group(5), nullptr);
    EXPECT_EQ(mixer.Group(-1), nullptr);
    EXPECT_EQ(mixer.FindGroup("Music"), mixer.Group(1));

    const std::vector<std::string> all = {"Master", "Music", "SFX", "Example", "Example2"};
    EXPECT_EQ(Names(mixer.FindMatchingGroups("")), all);
    EXPECT_EQ(Names(mixer.FindMatchingGroups("Master")), all);  // every path starts with it
    // The search ignores case and accepts partial names, so one query can return several groups.
    // Snapshot lookup, in contrast, is case-sensitive.
    EXPECT_EQ(Names(mixer.FindMatchingGroups("example")), (std::vector<std::string>{"Example", "Example2"}));
    EXPECT_EQ(Names(mixer.FindMatchingGroups("Master/Music")), (std::vector<std::string>{"Music"}));
    EXPECT_TRUE(mixer.FindMatchingGroups("Voice").empty());

    eng::LogCapture log;
    // Duplicate and empty names are refused with a warning each, and the group count stays at 5.
    EXPECT_EQ(mixer.AddGroup("Music"), nullptr);
    EXPECT_EQ(mixer.AddGroup(""), nullptr);
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 2);
    EXPECT_EQ(mixer.GroupCount(), 5);
}

TEST(AudioMixerTest, SnapshotsHoldGainsAndBecomeCurrent) {
    AudioMixer mixer;
    mixer.AddGroup("Music");
    auto* all = mixer.AddSnapshot("All");
    auto* quiet = mixer.AddSnapshot("Quiet");
    ASSERT_NE(all, nullptr);
    ASSERT_NE(quiet, nullptr);
    EXPECT_EQ(mixer.AddSnapshot("All"), nullptr);
    EXPECT_EQ(mixer.FindSnapshot("Quiet"), quiet);
    EXPECT_EQ(mixer.FindSnapshot("quiet"), nullptr);
    EXPECT_EQ(mixer.CurrentSnapshot(), nullptr);

    // 10^(-6.0206 / 20) = 0.5.
    quiet->SetGainDb(1, -6.0206f);
    EXPECT_NEAR(quiet->Gain(1), 0.5f, 1e-4f);
    // A group added later starts at 1 in existing snapshots.
    mixer.AddGroup("SFX");
    EXPECT_FLOAT_EQ(quiet->Gain(2), 1.0f);

    mixer.TransitionTo(quiet, 0.0f);
    EXPECT_EQ(mixer.CurrentSnapshot(), quiet);
    EXPECT_NEAR(mixer.GroupGain(1), 0.5f, 1e-4f);
    EXPECT_FALSE(mixer.IsTransitioning());
    // Edits to a snapshot take effect on the next transition only.
    quiet->SetGain(1, 0.0f);
    EXPECT_NEAR(mixer.GroupGain(1), 0.5f, 1e-4f);
    // Going to the snapshot that is already current still applies its edited gains.
    mixer.TransitionTo(quiet, 0.0f);
    EXPECT_FLOAT_EQ(mixer.GroupGain(1), 0.0f);
    // A null target is ignored and leaves the current snapshot in place.
    mixer.TransitionTo(nullptr, 0.0f);
    EXPECT_EQ(mixer.CurrentSnapshot(), quiet);
}

TEST(AudioMixerTest, DecibelConversion) {
    struct Case {
        float db;
        float linear;
    };
    for (const Case& c :
         {Case{0.0f, 1.0f}, Case{-20.0f, 0.1f}, Case{6.0206f, 2.0f}, Case{-80.0f, 0.0f}, Case{-200.0f, 0.0f}}) {
        EXPECT_NEAR(eng::DbToLinear(c.db), c.linear, 1e-4f) << c.db;
    }
    EXPECT_NEAR(eng::LinearToDb(0.1f), -20.0f, 1e-4f);
    // The logarithm of 0 is minus infinity, so the conversion stops at a floor of -80 dB.
    EXPECT_FLOAT_EQ(eng::LinearToDb(0.0f), -80.0f);
}

TEST(AudioMixerTest, RenderWithNoSourcesIsSilenceAndAdvancesThePosition) {
    AudioMixer mixer;
    // Filled with ones, so the silence below proves that Render overwrites the buffer. It holds
    // two floats per frame.
    std::vector<float> out(2 * 1500, 1.0f);
    mixer.Render(out.data(), 1500);
    EXPECT_EQ(mixer.MixPosition(), 1500u);
    EXPECT_EQ(audio_test::CountNonZero(out), 0);
}

}  // namespace
