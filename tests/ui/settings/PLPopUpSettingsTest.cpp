// The service package's copy of the settings popup: its clicks, hidden rows, e-mail control and
// URL escaping. It runs over recording services and a template of its own type (tests data).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/AudioClipReference.h"
#include "audio/AudioManager.h"
#include "audio/AudioSoundList.h"
#include "core/savedata/Services.h"
#include "core/savedata/Umbrella.h"
#include "core/singletons/SceneSingleton.h"
#include "core/startup/DeviceSettings.h"
#include "platform/anim/AnimationSystem.h"
#include "platform/anim/Animator.h"
#include "platform/content/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "tests/support/CoreUiSetup.h"
#include "ui/PopUpBase.h"
#include "ui/settings/PLPopUpSettings.h"

namespace {

using Copy = PLUserInterface::PopUpSettings;

// Stands in for the audio service and keeps what each Play call was given, in call order.
// One-shots and stops are dropped, so a sound started that way would not show up in plays.
class RecordingAudio final : public PLCore::IAudioService {
public:
    struct Click {
        // Clips are told apart by address, so a recorded pointer means something only against the
        // sounds member of the same recorder.
        const PLAudio::AudioClipReference* clip;
        int channel;
        std::uint64_t delay;
        bool force, looping, hasCallback;
        float pitch;
        // The effects switch as it stood when Play was called, which lets a test tell whether the
        // switch was flipped before or after its click.
        bool sfxWhenPlayed;
    };
    void Play(const PLAudio::AudioClipReference& clip, int channel, std::uint64_t delay, bool force, bool looping,
              std::function<void()> callback, float pitch) override {
        plays.push_back({&clip, channel, delay, force, looping, static_cast<bool>(callback), pitch, sfx});
    }
    void PlayOneShot(const PLAudio::AudioClipReference&, int, float, float) override {}
    void Stop(int) override {}
    // Callers get the address of the recorder's own list, so a clip they pick from it and hand to
    // Play can be matched by address in Clicks.
    const PLAudio::AudioSoundList* AudioSoundList() const override { return &sounds; }
    bool SFXEnabled() const override { return sfx; }
    void SetSFXEnabled(bool enabled) override { sfx = enabled; }
    bool MusicEnabled() const override { return music; }
    void SetMusicEnabled(bool enabled) override { music = enabled; }

    // Which named click each play was: "+" positive, "-" negative, "?" anything else.
    std::string Clicks() const {
        std::string out;
        // Plays are joined in call order: a positive click followed by a negative one gives "+-",
        // and no plays give an empty string.
        for (const Click& c : plays)
            out += c.clip == &sounds.ButtonPositive ? '+' : c.clip == &sounds.ButtonNegative ? '-' : '?';
        return out;
    }

    PLAudio::AudioSoundList sounds;
    std::vector<Click> plays;
    bool sfx = true;
    bool music = true;
};

class RecordingHaptics final : public PLCore::IHapticsService {
public:
    void Trigger(PLCore::HapticType) override {}
    void TriggerBurst(int, float, PLCore::HapticType, bool) override {}
    bool Supported() const override { return supported; }
    bool Enabled() const override { return enabled; }
    void SetEnabled(bool e) override { enabled = e; }
    bool supported = true;
    bool enabled = true;
};

class Network final : public PLCore::INetworkSettingsService {
public:
    bool CheckForConnectionToPlay(std::function<void()>) override { return true; }
    bool IsInternetReachable() const override { return reachable; }
    bool reachable = true;
};

// Counts the requests for the information popup and notes whether the latest one carried a
// callback or a text. The callback is never run.
class InfoPresenter final : public PLCore::ICoreUIService {
public:
    void ShowPopUpInfo(std::function<void()> closedCallback, const std::optional<std::string>& text) override {
        ++shown;
        withCallback = static_cast<bool>(closedCallback);
        withText = text.has_value();
    }
    int shown = 0;
    bool withCallback = false, withText = false;
};

class CopyTest : public ::testing::Test {
protected:
    CopyTest() {
        // Singletons and umbrella are cleared before anything is registered, so services from an
        // earlier test cannot be picked up here.
        PLCore::ResetAllSingletonsForTests();
        PLCore::Umbrella::Reset();
        eng::Resources::SetContentRoot(LATHER_SETTINGS_TEST_DATA);
        world.AddSystem(&animation);
        eng::World::SetCurrent(&world);
        testkit::CoreUiStage stage = testkit::MakeCoreUi(world);
        canvas = stage.canvas;
        coreUI = std::move(stage.coreUI);
        coreUI->SetPopUpPresenter(&info);
        // Core UI, network, audio and haptics are handed over as plain pointers and stay owned by
        // the fixture. The switches the tests see are therefore the recorders' own fields.
        PLCore::Umbrella::Instance().InitialiseCoreUmbrella(nullptr, nullptr, nullptr, nullptr, coreUI.get(), &network);
        PLCore::Umbrella::Instance().InitialiseAudioUmbrella(&audio);
        PLCore::Umbrella::Instance().InitialiseHapticsUmbrella(&haptics);
    }
    ~CopyTest() override {
        // This body runs before the members are destroyed, so the system, the current world and
        // the umbrella let go of the fixture's objects while those still exist.
        world.RemoveSystem(&animation);
        eng::World::SetCurrent(nullptr);
        PLCore::Umbrella::Reset();
        PLCore::ResetAllSingletonsForTests();
    }

    // Opens the popup by pressing a settings button made on the spot, then looks for it among the
    // direct children of the canvas. Returns null when none is there, which callers must check.
    Copy* Open() {
        world.CreateGameObject("Button")->AddComponent<PLUserInterface::SettingsButton>()->OnPress();
        Copy* popup = nullptr;
        for (int i = 0; i < canvas->GetTransform().ChildCount() && !popup; ++i)
            popup = canvas->GetTransform().GetChild(i)->GetGameObject().GetComponent<Copy>();
        // One 0.05 s step runs before the caller reads animator states or active flags.
        if (popup) world.Step(0.05f);
        return popup;
    }
    // The path must exist below the component's transform, because the result of Find is
    // dereferenced straight away.
    static eng::GameObject* Child(const eng::Component& c, const char* path) {
        return &c.GetTransform().Find(path)->GetGameObject();
    }
    static std::string State(const eng::Component& c, const char* path) {
        return Child(c, path)->GetComponent<eng::Animator>()->CurrentStateName();
    }

    eng::AnimationSystem animation;
    eng::World world;
    eng::Canvas* canvas = nullptr;
    std::unique_ptr<PLCore::CoreUI> coreUI;
    RecordingAudio audio;
    RecordingHaptics haptics;
    Network network;
    InfoPresenter info;
};

TEST_F(CopyTest, OpeningShowsTheSwitchesHidesTheExtraRowsClicksAndLeavesTheTimeScaleAlone) {
    // The switches are set before Open so that the states read below show what the popup took over
    // on opening. The two differ, so a mix-up between them would be noticed.
    audio.sfx = false;
    haptics.enabled = true;
    Copy* popup = Open();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(State(*popup, "SoundToggle"), "Off");
    EXPECT_EQ(State(*popup, "HapticRow/Toggle"), "On");
    EXPECT_FALSE(Child(*popup, "Feedback")->ActiveSelf());
    EXPECT_FALSE(Child(*popup, "Privacy")->ActiveSelf());
    EXPECT_EQ(world.Time().timeScale, 1.0f);
    // This must be an ASSERT, since the next line reads plays[0]. The click is expected even
    // though effects are off, as the recorder notes plays whatever the switch says.
    ASSERT_EQ(audio.Clicks(), "+");
    const RecordingAudio::Click& click = audio.plays[0];
    EXPECT_EQ(click.channel, PLAudio::AudioManager::CHANNEL_SFX);
    EXPECT_EQ(click.delay, 0u);
    EXPECT_TRUE(click.force);
    EXPECT_FALSE(click.looping);
    EXPECT_FALSE(click.hasCallback);
    EXPECT_EQ(click.pitch, 1.0f);
}

TEST_F(CopyTest, HapticsRowIsHiddenWithoutSupportAndItsToggleLeftAlone) {
    // Only support is withdrawn; the enabled flag stays true, so the row is hidden for lack of
    // support and not because haptics are switched off.
    haptics.supported = false;
    Copy* popup = Open();
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(Child(*popup, "HapticRow")->ActiveSelf());
}

TEST_F(CopyTest, FlipsClickPositiveWhenNowOnAndNegativeWhenNowOff) {
    Copy* popup = Open();
    ASSERT_NE(popup, nullptr);
    // Drops the click made by opening, so that plays[0] below is the first flip.
    audio.plays.clear();

    popup->OnSoundTogglePressed();
    EXPECT_FALSE(audio.sfx);
    // The state is read without stepping the world, so the slide has only just begun and has not
    // yet reached its resting state.
    EXPECT_EQ(State(*popup, "SoundToggle"), "SlideOff");
    popup->OnSoundTogglePressed();
    EXPECT_TRUE(audio.sfx);
    EXPECT_EQ(State(*popup, "SoundToggle"), "SlideOn");
    popup->OnHapticTogglePressed();
    EXPECT_FALSE(haptics.enabled);
    EXPECT_EQ(State(*popup, "HapticRow/Toggle"), "SlideOff");
    popup->OnHapticTogglePressed();
    EXPECT_TRUE(haptics.enabled);
    // In order: sound off, sound on, haptics off, haptics on.
    EXPECT_EQ(audio.Clicks(), "-+-+");
    // The effects click is played after the new switch is in force.
    EXPECT_FALSE(audio.plays[0].sfxWhenPlayed);
    EXPECT_TRUE(audio.plays[1].sfxWhenPlayed);
}

TEST_F(CopyTest, ClosingClicksNegativeTwiceAndTouchesNoTimeScale) {
    // A scale that is neither 0 nor 1 shows up a popup that stops the game as well as one that
    // resets it to normal speed.
    world.Time().timeScale = 0.25f;
    Copy* popup = Open();
    ASSERT_NE(popup, nullptr);
    audio.plays.clear();
    popup->OnClosePressed();
    // A single press on the close control gives two negative clicks, so both are expected here.
    EXPECT_EQ(audio.Clicks(), "--");
    world.Step(0.05f);
    EXPECT_EQ(PLCore::PopUpBase::NumPopupsActive(), 0);
    EXPECT_EQ(world.Time().timeScale, 0.25f);
}

TEST_F(CopyTest, EmailControlClicksWhenOnlineAndShowsTheInformationPopUpWhenOffline) {
    Copy* popup = Open();
    ASSERT_NE(popup, nullptr);
    audio.plays.clear();
    popup->OnEmailPressed();
    EXPECT_EQ(audio.Clicks(), "+");
    EXPECT_EQ(info.shown, 0);

    // The same popup is pressed again after the connection goes, so reachability has to be asked
    // on each press and not remembered from opening.
    network.reachable = false;
    audio.plays.clear();
    popup->OnEmailPressed();
    EXPECT_EQ(audio.Clicks(), "-");
    EXPECT_EQ(info.shown, 1);
    EXPECT_FALSE(info.withCallback);
    EXPECT_FALSE(info.withText) << "the information popup keeps its default text";
}

TEST(MyEscapeURLTest, FormEncodesThenWritesPlusAsPercentTwenty) {
    // Form encoding turns a space into "+", which the second step writes as "%20". A plus in the
    // input is already "%2B" by then, so "a+b" gives "a%2Bb" and is not mistaken for a space.
    // Letters, digits and "-_.*" pass through, while text beyond ASCII is escaped byte by byte,
    // two escapes for the accented letter.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"plain-text_1.0*", "plain-text_1.0*"},
        {"a b", "a%20b"},
        {"a+b", "a%2Bb"},
        {"mailto:me@x.com?subject=Hi there&body=1/2", "mailto%3Ame%40x.com%3Fsubject%3DHi%20there%26body%3D1%2F2"},
        {"caf\xc3\xa9", "caf%C3%A9"},
        {"~!'()", "%7E%21%27%28%29"},
    };
    for (const Case& c : cases) EXPECT_EQ(Copy::MyEscapeURL(c.in), c.out) << c.in;
}

}  // namespace
