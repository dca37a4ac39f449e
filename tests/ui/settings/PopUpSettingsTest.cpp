// The game's settings popup from the real template, over the real audio manager (null sound
// backend) and haptics manager (recording backend): what opening shows, the paused game and
// every way of closing, the switches and their persistence, and the music-and-effects switch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "audio/AudioInterface.h"
#include "audio/AudioManager.h"
#include "core/savedata/Pelloc.h"
#include "core/savedata/ProjectSaveData.h"
#include "core/savedata/SaveDataManager.h"
#include "core/savedata/Umbrella.h"
#include "core/singletons/SceneSingleton.h"
#include "core/startup/CoreEvents.h"
#include "core/startup/DeviceSettings.h"
#include "haptics/HapticsManager.h"
#include "haptics/HapticsRecorder.h"
#include "platform/anim/AnimationSystem.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSystem.h"
#include "platform/content/Prefab.h"
#include "platform/content/Reflection.h"
#include "platform/content/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Controls.h"
#include "platform/ui/RectTransform.h"
#include "tests/support/AudioSetup.h"
#include "tests/support/CoreUiSetup.h"
#include "ui/PopUpBase.h"
#include "ui/UIAnimator.h"
#include "ui/settings/PopUpSettings.h"
#include "ui/settings/SoundToggleWidget.h"

namespace {

using PLHaptics::Haptics::HapticsManager;
using PLHaptics::Haptics::HapticsRecorder;

// Each test gets one run from Start and can have more through Restart. The preferences, project
// data, animation system and audio system last for the whole test, while the store, world, core UI
// and managers are built anew for each run. The Stored methods are public because a test body
// takes their addresses through SettingsTest, which C++ does not allow for protected members.
class SettingsTest : public ::testing::Test {
public:
    // The switches as the store holds them.
    bool StoredSfx() const { return PLCore::Pelloc::GetBool("SFX_ENABLED", true); }
    // A missing key reads as true, so true alone does not prove that anything was written; only a
    // stored false does.
    bool StoredMusic() const { return PLCore::Pelloc::GetBool("MUSIC_ENABLED", true); }
    bool StoredHaptics() const { return PLCore::Pelloc::GetBool("haptic_enabled", true); }

protected:
    SettingsTest() {
        // The preferences must be in place before Start builds the save manager on top of them.
        eng::PlayerPrefs::SetStore(&prefs);
        // LATHER_CONTENT_DIR wins when it is set and not empty; otherwise the content folder of
        // the source tree is used.
        const char* content = std::getenv("LATHER_CONTENT_DIR");
        eng::Resources::SetContentRoot(content && *content ? content : LATHER_SOURCE_DIR "/content");
        // The factory reads hapticsSupported when it is called, not when it is set here. A test
        // that changes the flag has to Restart before the change counts.
        HapticsManager::SetBackendFactory([this] { return std::make_unique<HapticsRecorder>(hapticsSupported); });
        // Content names this type; nothing else in the test refers to its registration.
        (void)SoundToggleWidget::StaticType();
        Start();
    }
    ~SettingsTest() override {
        // The run ends first, while the factory and preferences are still there. The factory is
        // then cleared because it captured this fixture, and the preferences pointer because it
        // refers to a member.
        Stop();
        HapticsManager::SetBackendFactory({});
        eng::PlayerPrefs::SetStore(nullptr);
    }

    // A new run over what the preferences store holds.
    void Restart() {
        // Saving has to come before Stop, which destroys the store. A failed ASSERT leaves only
        // Restart, not the test that called it, so the old run then simply goes on.
        ASSERT_TRUE(store->SaveToDisk());
        Stop();
        Start();
    }
    void Frame(float dt = 0.05f) { world->Step(dt); }
    // With the default step, 10 frames make 0.5 s, which the tests use as enough for a slide or a
    // closing animation to finish.
    void Frames(int n, float dt = 0.05f) {
        for (int i = 0; i < n; ++i) world->Step(dt);
    }
    float TimeScale() const { return world->Time().timeScale; }

    // Presses the template's settings button and lets the popup open.
    PopUpSettings* Open() {
        eng::LogCapture log;
        // The count is compared with its value before the press and not with 1, so a second popup
        // can be opened over the first.
        const int before = PLCore::PopUpBase::NumPopupsActive();
        settingsButton->GetComponent<eng::Button>()->Press();
        PopUpSettings* popup = nullptr;
        // Children are searched from last to first so that the newest popup is found when several
        // are open; with three children the indices tried are 2, 1, 0. Popups already waiting to
        // be destroyed are passed over.
        for (int i = canvas->GetTransform().ChildCount(); i-- > 0 && !popup;) {
            eng::GameObject& child = canvas->GetTransform().GetChild(i)->GetGameObject();
            if (!child.IsDestroyPending()) popup = child.GetComponent<PopUpSettings>();
        }
        // EXPECT is used because ASSERT cannot leave a function that returns a value. A null popup
        // therefore reaches the caller, who must check it.
        EXPECT_NE(popup, nullptr) << log.Text();
        EXPECT_EQ(PLCore::PopUpBase::NumPopupsActive(), before + 1);
        EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << log.Text();
        EXPECT_EQ(log.Count(eng::LogLevel::Warning), 0) << log.Text();
        Frame();
        return popup;
    }
    // Returns null for a path that does not exist. State and Press below use the result unchecked,
    // so they need a path that is there, though it may lie in a hidden row.
    static eng::GameObject* Child(const eng::Component& c, const char* path) {
        eng::Transform* t = c.GetTransform().Find(path);
        return t ? &t->GetGameObject() : nullptr;
    }
    static std::string State(const eng::Component& popup, const char* togglePath) {
        return Child(popup, togglePath)->GetComponent<eng::Animator>()->CurrentStateName();
    }
    static void Press(const eng::Component& popup, const char* path) {
        Child(popup, path)->GetComponent<eng::Button>()->Press();
    }

    static constexpr const char* SOUND = "Panel/SoundRow/Toggle";
    static constexpr const char* HAPTIC = "Panel/HapticRow/Toggle";

    // Whether the next haptics backend reports support. It takes effect when the factory runs, so
    // set it before Restart.
    bool hapticsSupported = true;
    eng::Preferences prefs;
    ProjectSaveDataInterface project;
    std::unique_ptr<PLCore::SaveDataManager> store;
    // The two systems are added to each new world and must be taken out of it before it is
    // destroyed, since they outlive it.
    eng::AnimationSystem animation;
    eng::AudioSystem audio{eng::AudioBackendKind::Null};
    std::unique_ptr<eng::World> world;
    std::unique_ptr<PLCore::CoreUI> coreUI;
    std::unique_ptr<PLAudio::AudioManager> audioManager;
    // These three pointers are set anew by every Start. A copy taken before Restart, like a popup
    // pointer, must not be used after it.
    HapticsManager* haptics = nullptr;
    eng::Canvas* canvas = nullptr;
    eng::GameObject* settingsButton = nullptr;

private:
    void Start() {
        PLCore::ResetAllSingletonsForTests();
        PLCore::Umbrella::Reset();
        // The store comes first because the managers set up further down take their saved switches
        // from it. That is how a switch left off in one run is still off in the next.
        store = std::make_unique<PLCore::SaveDataManager>();
        store->Initialise(&project);
        world = std::make_unique<eng::World>();
        // A fixed portrait screen keeps the layout measurements the same from run to run.
        world->Input().screenWidth = 1080;
        world->Input().screenHeight = 1920;
        world->AddSystem(&animation);
        world->AddSystem(&audio);
        eng::World::SetCurrent(world.get());

        testkit::CoreUiStage stage = testkit::MakeCoreUi(*world);
        canvas = stage.canvas;
        coreUI = std::move(stage.coreUI);
        PLCore::Umbrella::Instance().InitialiseCoreUmbrella(store.get(), nullptr, nullptr, nullptr, coreUI.get(),
                                                            nullptr);

        audioManager = std::make_unique<PLAudio::AudioManager>();
        audioManager->Initialise(MakeAudioInterface());
        // Audio and haptics are registered before the settings button is created, so the popup it
        // opens finds both services.
        PLCore::Umbrella::Instance().InitialiseAudioUmbrella(audioManager.get());
        haptics = world->CreateGameObject("Haptics")->AddComponent<HapticsManager>();
        haptics->Initialise();
        PLCore::Umbrella::Instance().InitialiseHapticsUmbrella(haptics);

        // The screen the button sits on stands in the same canvas.
        eng::LogCapture log;
        settingsButton = eng::Instantiate("Prefabs/Widgets/SettingsButton", &canvas->GetTransform(), false);
        // A failure here only returns from Start. The constructor carries on with a null
        // settingsButton, and Open would then dereference it.
        ASSERT_NE(settingsButton, nullptr) << log.Text();
        EXPECT_EQ(log.Count(eng::LogLevel::Error) + log.Count(eng::LogLevel::Warning), 0) << log.Text();
    }
    void Stop() {
        world->Time().timeScale = 1.0f;
        // The audio manager goes while the world and the audio system are still there.
        audioManager.reset();
        // Both systems are detached before the world is destroyed, and Start adds the same objects
        // to the next world.
        world->RemoveSystem(&animation);
        world->RemoveSystem(&audio);
        eng::World::SetCurrent(nullptr);
        world.reset();
        coreUI.reset();
        PLCore::ResetAllSingletonsForTests();
        PLCore::Umbrella::Reset();
        // The store goes last, after the umbrella that was given a plain pointer to it has been
        // reset.
        store.reset();
    }
    // The audio interface as the scene authors it.
    PLAudio::Interface::AudioInterface* MakeAudioInterface() {
        std::string why;
        auto* made = testkit::MakeAudioInterface(*world, why);
        // The helper reports what went wrong through the string, so an empty one means success.
        EXPECT_EQ(why, "");
        return made;
    }
};

TEST_F(SettingsTest, OpeningShowsTheStoredSwitchesHidesUnsupportedHapticsAndStopsTheGame) {
    // Four cases cover each mix of the two switches with haptics supported. The fifth has both on
    // without support, so the missing row cannot be put down to a switch being off.
    struct Case {
        bool sfx, haptic, supported;
    } cases[] = {
        {false, true, true}, {true, false, true}, {true, true, true}, {false, false, true}, {true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sfx " << c.sfx << " haptics " << c.haptic << " supported " << c.supported);
        hapticsSupported = c.supported;
        // The new run makes the factory build a backend with this case's support flag. It also
        // does away with the popup left open by the previous case.
        Restart();
        // The switches are set through the managers after the restart and before opening, so they
        // replace whatever the previous case saved.
        audioManager->SetSFXEnabled(c.sfx);
        haptics->SetEnabled(c.haptic);

        PopUpSettings* popup = Open();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(TimeScale(), 0.0f);
        EXPECT_EQ(State(*popup, SOUND), c.sfx ? "On" : "Off");
        // Both the animator's real state and the animation name the wrapper remembers are checked,
        // as the two are kept separately.
        EXPECT_EQ(Child(*popup, SOUND)->GetComponent<PLCore::UIAnimator>()->GetCurrentAnim(), c.sfx ? "On" : "Off");
        EXPECT_EQ(Child(*popup, "Panel/HapticRow")->ActiveSelf(), c.supported);
        // The toggle can still be found when its row is inactive, so its wrapper can be asked
        // whether anything was ever requested of it.
        auto* hapticToggle = Child(*popup, HAPTIC)->GetComponent<PLCore::UIAnimator>();
        if (c.supported) {
            EXPECT_EQ(State(*popup, HAPTIC), c.haptic ? "On" : "Off");
            EXPECT_EQ(hapticToggle->GetCurrentAnim(), c.haptic ? "On" : "Off");
        } else {
            EXPECT_EQ(hapticToggle->GetCurrentAnim(), "") << "a hidden toggle plays nothing";
            EXPECT_FALSE(hapticToggle->IsAnimationRequested());
        }
    }
}

// Without haptics the hidden vibration row leaves no hole: the close button sits under the sound
// row as it sits under the vibration row when both show, and the panel is shorter by one row.
TEST_F(SettingsTest, AHiddenHapticRowClosesUp) {
    // GetWorldCorners fills the corners starting at the bottom left, with the top left next, so
    // c[0].y is the lower edge and c[1].y the upper one.
    auto bottomOf = [](eng::GameObject* o) {
        eng::Vector3 c[4];
        o->GetComponent<eng::RectTransform>()->GetWorldCorners(c);
        return c[0].y;
    };
    auto topOf = [](eng::GameObject* o) {
        eng::Vector3 c[4];
        o->GetComponent<eng::RectTransform>()->GetWorldCorners(c);
        return c[1].y;
    };
    // The pass with haptics fills these in and the pass without compares against them, so the
    // order true, false in the loop matters.
    float gapShown = 0.0f, panelShown = 0.0f;
    for (bool supported : {true, false}) {
        SCOPED_TRACE(supported ? "haptics supported" : "no haptics");
        hapticsSupported = supported;
        Restart();
        PopUpSettings* popup = Open();
        ASSERT_NE(popup, nullptr);
        // The gap is measured from the lowest visible row: the vibration row when it shows,
        // otherwise the sound row.
        eng::GameObject* lastRow = Child(*popup, supported ? "Panel/HapticRow" : "Panel/SoundRow");
        const float gap = bottomOf(lastRow) - topOf(Child(*popup, "Panel/CloseButton"));
        const float panel = topOf(Child(*popup, "Panel")) - bottomOf(Child(*popup, "Panel"));
        EXPECT_GT(gap, 0.0f);
        if (supported) {
            gapShown = gap;
            panelShown = panel;
        } else {
            // The gap may differ by at most 1 unit. A row left as an empty space would widen it by
            // the whole height of that row.
            EXPECT_NEAR(gap, gapShown, 1.0f) << "no empty row between the sound row and the close button";
            EXPECT_LT(panel, panelShown - 100.0f) << "the panel is one row shorter";
            EXPECT_GT(bottomOf(Child(*popup, "Panel/SoundRow")), topOf(Child(*popup, "Panel/CloseButton")));
        }
        // The popup is closed and given 20 frames, 1 s, to go away before the next pass restarts.
        Press(*popup, "Panel/CloseButton");
        Frames(20);
    }
}

TEST_F(SettingsTest, EveryWayOfClosingGivesTheGameItsTimeScaleBack) {
    enum class Path { CloseControl, BackEvent, DirectClose, DestroyedByOthers };
    struct Case {
        const char* name;
        Path path;
        bool atOnce;  // restored in the same call, before the closing animation has played
    } cases[] = {
        {"close control", Path::CloseControl, true},
        {"system back", Path::BackEvent, true},
        {"direct close", Path::DirectClose, false},
        {"destroyed", Path::DestroyedByOthers, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With 0.5 a popup that put back a plain 1 would be caught. The value is set again for
        // each case, so one failing case does not spoil the next.
        world->Time().timeScale = 0.5f;  // whatever was in force, not 1
        PopUpSettings* popup = Open();
        ASSERT_NE(popup, nullptr);
        ASSERT_EQ(TimeScale(), 0.0f);
        // The popup remembers the scale from before it stopped the game, not the 0 it set itself.
        EXPECT_EQ(popup->OriginalTimeScale(), 0.5f);

        switch (c.path) {
            case Path::CloseControl: Press(*popup, "Panel/CloseButton"); break;
            case Path::BackEvent: PLCore::CoreEvents::SendSystemBackPressedEvent(); break;
            case Path::DirectClose: popup->OnClosedPopUpPressed(); break;
            // Destroy does not take effect until a frame is stepped, which is why the game is
            // still stopped right after this call.
            case Path::DestroyedByOthers: world->Destroy(&popup->GetGameObject()); break;
        }
        // No frame has run since the switch. The close control and the back event must give 0.5
        // already, while the other two paths still read 0.
        EXPECT_EQ(TimeScale(), c.atOnce ? 0.5f : 0.0f);
        // The closing animation runs in real time while the game may still be stopped.
        Frames(10);
        EXPECT_EQ(PLCore::PopUpBase::NumPopupsActive(), 0);
        EXPECT_EQ(TimeScale(), 0.5f);
        Frames(2);
        EXPECT_EQ(TimeScale(), 0.5f) << "given back once, not overwritten later";
    }
}

// Two settings popups open at once, closed in either order: the game stays stopped while one is
// open and gets back the time scale from before the first.
TEST_F(SettingsTest, TwoPopupsClosedInEitherOrderGiveBackTheScaleFromBeforeTheFirst) {
    for (bool openingOrder : {true, false}) {
        SCOPED_TRACE(openingOrder ? "closed in opening order" : "closed in reverse order");
        world->Time().timeScale = 0.5f;
        PopUpSettings* first = Open();
        // The second popup opens when the scale is already 0. If each popup put back what it saw
        // on opening, closing in opening order would end with 0 and leave the game stopped; 0.5 is
        // expected in both orders.
        PopUpSettings* second = Open();
        ASSERT_TRUE(first && second);
        ASSERT_EQ(TimeScale(), 0.0f);
        Press(openingOrder ? *first : *second, "Panel/CloseButton");
        // Checked once straight after the press and again when the closing animation is over,
        // since the scale could be given back at either moment.
        EXPECT_EQ(TimeScale(), 0.0f) << "a popup is still open";
        Frames(10);
        EXPECT_EQ(TimeScale(), 0.0f) << "a popup is still open";
        ASSERT_EQ(PLCore::PopUpBase::NumPopupsActive(), 1);
        PopUpSettings* last = nullptr;
        // The remaining popup is looked up afresh and not taken from first or second, so the
        // search also confirms that one is still in the canvas and not about to be destroyed.
        for (int i = 0; i < canvas->GetTransform().ChildCount(); ++i) {
            eng::GameObject& child = canvas->GetTransform().GetChild(i)->GetGameObject();
            if (!child.IsDestroyPending() && child.GetComponent<PopUpSettings>())
                last = child.GetComponent<PopUpSettings>();
        }
        ASSERT_NE(last, nullptr);
        Press(*last, "Panel/CloseButton");
        // Read before any frame runs: the last popup gives the scale back in the same call as its
        // press, just as a single one does.
        EXPECT_EQ(TimeScale(), 0.5f);
        Frames(10);
        EXPECT_EQ(PLCore::PopUpBase::NumPopupsActive(), 0);
        EXPECT_EQ(TimeScale(), 0.5f);
    }
}

TEST_F(SettingsTest, BackEventWithTwoPopupsOpenClosesNoneAndTheGameStaysStopped) {
    PopUpSettings* first = Open();
    ASSERT_NE(first, nullptr);
    // The second popup is shown directly through PopUpBase, without the settings button.
    auto* other = PLCore::PopUpBase::ShowPopup<PopUpSettings>(PopUpSettings::POPUP_PATH, {});
    ASSERT_NE(other, nullptr);
    Frame();
    PLCore::CoreEvents::SendSystemBackPressedEvent();
    // Ten frames are enough for a popup to close and leave the count elsewhere in these tests, so
    // a count of 2 afterwards means that neither had started closing.
    Frames(10);
    EXPECT_EQ(PLCore::PopUpBase::NumPopupsActive(), 2);
    EXPECT_EQ(TimeScale(), 0.0f);
}

TEST_F(SettingsTest, TogglesFlipPersistAndAnimateWhileTheGameIsStopped) {
    struct Case {
        const char* toggle;
        // A pointer to the fixture's reader for the stored value, so that one loop body can check
        // both switches against what was saved.
        bool (SettingsTest::*stored)() const;
    } cases[] = {{SOUND, &SettingsTest::StoredSfx}, {HAPTIC, &SettingsTest::StoredHaptics}};
    PopUpSettings* popup = Open();
    ASSERT_NE(popup, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toggle);
        // The switch has to start on, because the steps below expect the first press to turn it
        // off.
        ASSERT_TRUE((this->*c.stored)());
        Press(*popup, c.toggle);
        EXPECT_FALSE((this->*c.stored)());
        // Straight after the press the slide is playing; after 10 frames the animator has moved on
        // to the resting state. Both have to work at time scale 0, because the open popup has
        // stopped the game.
        EXPECT_EQ(State(*popup, c.toggle), "SlideOff");
        Frames(10);
        EXPECT_EQ(State(*popup, c.toggle), "Off") << "the slide ran with the time scale at 0";
        Press(*popup, c.toggle);
        EXPECT_TRUE((this->*c.stored)());
        EXPECT_EQ(State(*popup, c.toggle), "SlideOn");
        Frames(10);
        EXPECT_EQ(State(*popup, c.toggle), "On");
    }
    EXPECT_TRUE(audioManager->SFXEnabled());
    EXPECT_TRUE(haptics->Enabled());
    EXPECT_EQ(TimeScale(), 0.0f);
}

TEST_F(SettingsTest, ReopenedPopupShowsTheSwitchesAsTheyWereLeftAlsoInALaterRun) {
    PopUpSettings* popup = Open();
    ASSERT_NE(popup, nullptr);
    Press(*popup, SOUND);
    Press(*popup, HAPTIC);
    Press(*popup, "Panel/CloseButton");
    Frames(10);
    ASSERT_EQ(PLCore::PopUpBase::NumPopupsActive(), 0);

    // The first popup is gone by now, so the pointer is replaced before anything is read through
    // it.
    popup = Open();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(Child(*popup, SOUND)->GetComponent<PLCore::UIAnimator>()->GetCurrentAnim(), "Off");
    EXPECT_EQ(Child(*popup, HAPTIC)->GetComponent<PLCore::UIAnimator>()->GetCurrentAnim(), "Off");
    Press(*popup, SOUND);  // effects back on, haptics left off
    Press(*popup, "Panel/CloseButton");
    Frames(10);

    // The switches are left unequal, sound on and haptics off. The stored false for haptics cannot
    // come from the default of true, so it shows that the value was carried over.
    Restart();
    EXPECT_TRUE(audioManager->SFXEnabled());
    EXPECT_FALSE(haptics->Enabled());
    popup = Open();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(State(*popup, SOUND), "On");
    EXPECT_EQ(State(*popup, HAPTIC), "Off");
}

TEST_F(SettingsTest, SoundToggleWidgetSwitchesMusicAndEffectsTogether) {
    // Music and effects start out different on purpose. The widget shows On, following music, and
    // the first press must turn both off; flipping each by itself would have turned effects on.
    audioManager->SetMusicEnabled(true);
    audioManager->SetSFXEnabled(false);
    eng::LogCapture log;
    eng::GameObject* widget = eng::Instantiate("Prefabs/Widgets/SoundToggle", &canvas->GetTransform(), false);
    ASSERT_NE(widget, nullptr) << log.Text();
    EXPECT_EQ(log.Count(eng::LogLevel::Error) + log.Count(eng::LogLevel::Warning), 0) << log.Text();
    Frame();
    // The active flag is looked up on every call, so the same lambda can be used before and after
    // each press.
    auto shown = [&](const char* path) { return widget->GetTransform().Find(path)->GetGameObject().ActiveSelf(); };
    EXPECT_TRUE(shown("On"));
    EXPECT_FALSE(shown("Off"));

    widget->GetComponent<eng::Button>()->Press();
    EXPECT_FALSE(audioManager->MusicEnabled());
    EXPECT_FALSE(audioManager->SFXEnabled());
    EXPECT_FALSE(StoredMusic());
    EXPECT_FALSE(StoredSfx());
    EXPECT_FALSE(shown("On"));
    EXPECT_TRUE(shown("Off"));

    widget->GetComponent<eng::Button>()->Press();
    EXPECT_TRUE(audioManager->MusicEnabled());
    EXPECT_TRUE(audioManager->SFXEnabled());
    EXPECT_TRUE(shown("On"));
    EXPECT_FALSE(shown("Off"));
}

TEST_F(SettingsTest, SoundToggleWidgetStartsShowingTheStoredMusicSwitch) {
    // Only music is switched off. Effects stay on, so a widget that started from the effects
    // switch would show On and fail the checks below.
    audioManager->SetMusicEnabled(false);
    Restart();
    // The canvas here is the one made by the restart, and the widget is created after the new
    // audio manager has read the saved switches.
    eng::GameObject* widget = eng::Instantiate("Prefabs/Widgets/SoundToggle", &canvas->GetTransform(), false);
    ASSERT_NE(widget, nullptr);
    Frame();
    EXPECT_FALSE(widget->GetTransform().Find("On")->GetGameObject().ActiveSelf());
    EXPECT_TRUE(widget->GetTransform().Find("Off")->GetGameObject().ActiveSelf());
}

}  // namespace
