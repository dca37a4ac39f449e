/*
 * Shows, closes and counts popups in a test world whose time moves when a test calls Frame or
 * Frames. The fixture installs a core UI and a recording audio manager in the shared Umbrella and
 * collects each count that PopUpShown publishes, so a test can compare callbacks, clicks and
 * counts for the same popup. Close either finishes at once or waits for an outro, but the active
 * count falls only when the object is really destroyed, so a frame must pass before a lower count
 * is expected. The last group runs the information popup from the game's own content, through the
 * facade and the presenter.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/AudioManager.h"
#include "core/savedata/Pelloc.h"
#include "core/startup/CoreEvents.h"
#include "platform/anim/Animator.h"
#include "platform/content/Prefab.h"
#include "platform/core/Log.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "tests/ui/UiTestTypes.h"
#include "ui/PopUpBase.h"
#include "ui/PopUpInfo.h"
#include "ui/UIAnimator.h"
#include "ui/UIEvents.h"

namespace {

using PLCore::PopUpBase;
using uitest::TestPopup;

constexpr const char* PLAIN = "Prefabs/Popups/Plain";
constexpr const char* WITH_OUTRO = "Prefabs/Popups/WithOutro";

// The services start-up would provide: a core UI whose interface holds the popup canvas, and a
// recording audio manager.
class PopUpTest : public uitest::UiWorldFixture {
protected:
    // Order matters: the interface gets its canvas and the core UI gets its interface before the
    // Umbrella is told of them. The popup count is static and outlives a test, so it is checked
    // here; a leftover popup would shift the absolute counts that the tests compare.
    PopUpTest() {
        m_canvas = MakeCanvas("PopupCanvas", false);
        m_interface = m_canvas->GetGameObject().AddComponent<PLCore::CoreUIInterface>();
        m_interface->SetCanvas(m_canvas);
        m_coreUI = std::make_unique<PLCore::CoreUI>(m_interface);
        PLCore::Umbrella::Instance().InitialiseCoreUmbrella(nullptr, nullptr, nullptr, nullptr, m_coreUI.get(),
                                                            nullptr);
        PLCore::Umbrella::Instance().InitialiseAudioUmbrella(&m_audio);
        m_audio.sounds.ButtonNegative.volume = 0.25f;
        PLCore::UIEvents::PopUpShown.Subscribe<&PopUpTest::OnPopUpShown>(this);
        EXPECT_EQ(PopUpBase::NumPopupsActive(), 0) << "every earlier popup was destroyed";
    }
    // The event is static and its subscription holds this fixture's address, so it has to be
    // removed before the fixture goes away.
    ~PopUpTest() override { PLCore::UIEvents::PopUpShown.Unsubscribe<&PopUpTest::OnPopUpShown>(this); }

    // Records falls as well as rises: one popup shown and then destroyed gives {1, 0}.
    void OnPopUpShown(int count) { m_counts.push_back(count); }

    TestPopup* Show(const char* path, PopUpBase::Action closed = {}) {
        return PopUpBase::ShowPopup<TestPopup>(path, std::move(closed));
    }
    // Matches by the address of the clip, so a play of a different clip with the same settings is
    // not counted.
    int NegativeClicks() const {
        int n = 0;
        for (const auto& p : m_audio.plays)
            if (p.clip == &m_audio.sounds.ButtonNegative) ++n;
        return n;
    }

    eng::Canvas* m_canvas = nullptr;
    PLCore::CoreUIInterface* m_interface = nullptr;
    // Owned here; the Umbrella is given only the raw pointer.
    std::unique_ptr<PLCore::CoreUI> m_coreUI;
    uitest::RecordingAudio m_audio;
    std::vector<int> m_counts;
};

// The backdrop gives the canvas a child that is not a popup. With two popups on top there are
// three children, so the second popup must sit at index 2, which an insertion at the front would
// not give.
TEST_F(PopUpTest, AShownPopupIsTheTopmostChildOfThePopupCanvasAndIsCounted) {
    m_world.CreateGameObject("Backdrop", &m_canvas->GetTransform());
    EXPECT_FALSE(PopUpBase::IsTherePopupActive());
    TestPopup* first = Show(PLAIN);
    TestPopup* second = Show(WITH_OUTRO);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetTransform().Parent(), &m_canvas->GetTransform());
    EXPECT_EQ(second->GetTransform().GetSiblingIndex(), m_canvas->GetTransform().ChildCount() - 1);
    EXPECT_GT(second->GetTransform().GetSiblingIndex(), first->GetTransform().GetSiblingIndex());
    EXPECT_TRUE(first->IsInitialised());
    EXPECT_EQ(PopUpBase::NumPopupsActive(), 2);
    EXPECT_TRUE(PopUpBase::IsTherePopupActive());
    EXPECT_EQ(m_counts, (std::vector<int>{1, 2}));
    EXPECT_EQ(first->Animator(), nullptr);
    ASSERT_NE(second->Animator(), nullptr);
    // The animator must be the one on this very copy. A reference still aimed at the template
    // would fail the address comparison.
    EXPECT_EQ(&second->Animator()->GetGameObject(), &second->GetGameObject());
    EXPECT_EQ(PopUpBase::GetPopupCanvas(), m_canvas);
}

// With no animator there is nothing to wait for, so the callback runs and the object is marked for
// destruction inside Close. The object itself lasts until the next Frame, which is why the popup
// can still be used below.
TEST_F(PopUpTest, CloseWithoutAnAnimatorCallsBackAndDestroysInTheSameCall) {
    int closed = 0;
    TestPopup* popup = Show(PLAIN, [&] { ++closed; });
    ASSERT_NE(popup, nullptr);
    // A Ref turns false once its object is destroyed, so it can be tested after the frame, when
    // the raw pointer no longer may be used.
    const eng::Ref<TestPopup> ref(popup);
    popup->Close();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(popup->GetGameObject().IsDestroyPending());
    EXPECT_EQ(PopUpBase::NumPopupsActive(), 1) << "counted until the object is actually destroyed";

    ASSERT_EQ(m_audio.plays.size(), 1u);
    const auto& click = m_audio.plays[0];
    EXPECT_EQ(click.clip, &m_audio.sounds.ButtonNegative);
    EXPECT_EQ(click.channel, PLAudio::AudioManager::CHANNEL_SFX);
    EXPECT_EQ(click.delay, 0u);
    EXPECT_TRUE(click.force);
    EXPECT_FALSE(click.looping);
    EXPECT_FALSE(click.hasCallback);
    EXPECT_FLOAT_EQ(click.pitch, 1.0f);

    // The popup is already pending destruction but not yet destroyed, so a second Close can still
    // reach it. It must not run the callback again.
    popup->Close();
    EXPECT_EQ(closed, 1) << "the opener hears of the close once";
    Frame();
    EXPECT_FALSE(ref);
    EXPECT_EQ(PopUpBase::NumPopupsActive(), 0);
    EXPECT_EQ(m_counts, (std::vector<int>{1, 0}));
}

// The second popup stays open throughout, so the count must go from 2 to 1, not to 0, when the
// closing one is destroyed.
TEST_F(PopUpTest, CloseWithAnOutroWaitsForItAndTheCountFollowsDestruction) {
    std::vector<std::string> closed;
    TestPopup* other = Show(PLAIN);
    TestPopup* popup = Show(WITH_OUTRO, [&] { closed.push_back("outro popup"); });
    ASSERT_TRUE(other && popup);
    const eng::Ref<TestPopup> ref(popup);
    Frame();
    popup->Close();
    EXPECT_EQ(NegativeClicks(), 1) << "the click sounds as the close starts";
    EXPECT_TRUE(closed.empty());
    EXPECT_FALSE(popup->GetGameObject().IsDestroyPending());
    EXPECT_EQ(popup->Animator()->GetAnimator()->CurrentStateName(), "Outro");

    // "Outro" lasts 0.25 s: active on the first frame, read as finished at the start of the fourth.
    Frames(3, 0.1f);
    // Three frames add up to 0.3 s, past the 0.25 s of the outro, but the end is noticed only when
    // the next frame begins. The callback must therefore still be waiting here.
    EXPECT_TRUE(closed.empty());
    EXPECT_EQ(PopUpBase::NumPopupsActive(), 2) << "a closing popup still counts";
    Frame(0.1f);
    EXPECT_EQ(closed, (std::vector<std::string>{"outro popup"}));
    EXPECT_FALSE(ref) << "destroyed at the end of the frame that completed the close";
    EXPECT_EQ(PopUpBase::NumPopupsActive(), 1);
    EXPECT_EQ(m_counts, (std::vector<int>{1, 2, 1}));
}

// Six frames of 0.1 s give 0.6 s of real time against an outro of 0.25 s. Scaled time would stay
// at zero, the outro would never end and the callback would not come.
TEST_F(PopUpTest, TheOutroRunsWhileGameTimeIsStopped) {
    int closed = 0;
    TestPopup* popup = Show(WITH_OUTRO, [&] { ++closed; });
    ASSERT_NE(popup, nullptr);
    m_world.Time().timeScale = 0.0f;
    popup->Close();
    Frames(6, 0.1f);
    EXPECT_EQ(closed, 1);
    m_world.Time().timeScale = 1.0f;
}

// The close is completed by the outro ending. With the animator stopped that never happens, so
// even after 0.6 s the popup is still counted and its callback has not run, although the click was
// played when Close began.
TEST_F(PopUpTest, AnOutroThatCannotPlayLeavesThePopupOpen) {
    int closed = 0;
    TestPopup* popup = Show(WITH_OUTRO, [&] { ++closed; });
    ASSERT_NE(popup, nullptr);
    popup->Animator()->StopAnimator();
    popup->Close();
    Frames(6, 0.1f);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(NegativeClicks(), 1);
    EXPECT_EQ(PopUpBase::NumPopupsActive(), 1);
}

// The back event needs two things at once: exactly one active popup, and that popup's consent. The
// steps change one condition at a time: two popups, then one that refuses, then one that allows
// it.
TEST_F(PopUpTest, TheBackEventClosesOnlyALonePopupThatAllowsIt) {
    int closedA = 0, closedB = 0;
    TestPopup* a = Show(PLAIN, [&] { ++closedA; });
    TestPopup* b = Show(PLAIN, [&] { ++closedB; });
    ASSERT_TRUE(a && b);

    PLCore::CoreEvents::SendSystemBackPressedEvent();
    EXPECT_EQ(closedA + closedB, 0) << "with two popups open the back event closes none";

    b->OnClosedPopUpPressed();  // the top one's close control
    // Until this frame destroys b it still counts, and the back event would go on seeing two
    // popups.
    Frame();
    ASSERT_EQ(PopUpBase::NumPopupsActive(), 1);
    a->allowBack = false;
    PLCore::CoreEvents::SendSystemBackPressedEvent();
    EXPECT_EQ(closedA, 0) << "a popup may refuse the back button";

    a->allowBack = true;
    PLCore::CoreEvents::SendSystemBackPressedEvent();
    EXPECT_EQ(closedA, 1);
    EXPECT_EQ(closedB, 1);
    Frame();
    EXPECT_EQ(PopUpBase::NumPopupsActive(), 0);
    EXPECT_EQ(PLCore::CoreEvents::SystemBackPressed.Count(), 0u) << "destroyed popups stop listening";
}

// Failure has to come before anything visible happens: no child on the canvas, no count and no
// published event.
TEST_F(PopUpTest, AMissingTemplateIsAnErrorNamingThePathAndNothingIsShown) {
    eng::LogCapture log;
    EXPECT_EQ(Show("Prefabs/Popups/Missing"), nullptr);
    EXPECT_TRUE(log.Contains("'Prefabs/Popups/Missing'")) << log.Text();
    EXPECT_GE(log.Count(eng::LogLevel::Error), 1);
    EXPECT_EQ(PopUpBase::NumPopupsActive(), 0);
    EXPECT_EQ(m_canvas->GetTransform().ChildCount(), 0);
    EXPECT_TRUE(m_counts.empty());
}

// The Plain template loads and carries a TestPopup, but the caller asks for a PopUpInfo. The type
// check on the copy fails, so null is returned and the count stays at zero.
TEST_F(PopUpTest, ACopyWithoutTheRequestedPopupTypeIsNotCounted) {
    eng::LogCapture log;
    EXPECT_EQ(PopUpBase::ShowPopup<PLCore::PopUpInfo>(PLAIN, {}), nullptr);
    EXPECT_TRUE(log.Contains("no popup component of the requested type")) << log.Text();
    EXPECT_EQ(PopUpBase::NumPopupsActive(), 0);
}

// Breaks the chain from Umbrella to canvas at a different link on each turn, and expects the same
// outcome: null, one logged reason and no count.
TEST_F(PopUpTest, WithoutAPopupCanvasNothingIsShownOrCounted) {
    for (const char* why : {"interface without a canvas", "core UI without an interface", "no core UI"}) {
        SCOPED_TRACE(why);
        // Clears the services installed by the fixture or the previous turn. This also drops the
        // pointer to that turn's local noInterface; the final turn installs null, so no such
        // pointer is left after the loop.
        PLCore::Umbrella::Reset();
        PLCore::CoreUI noInterface(nullptr);
        m_interface->SetCanvas(nullptr);
        PLCore::ICoreUIService* coreUI = std::string(why) == "no core UI"                     ? nullptr
                                         : std::string(why) == "core UI without an interface" ? &noInterface
                                                                                              : m_coreUI.get();
        PLCore::Umbrella::Instance().InitialiseCoreUmbrella(nullptr, nullptr, nullptr, nullptr, coreUI, nullptr);
        EXPECT_EQ(PopUpBase::GetPopupCanvas(), nullptr);
        eng::LogCapture log;
        EXPECT_EQ(Show(PLAIN), nullptr);
        EXPECT_TRUE(log.Contains("no popup canvas")) << log.Text();
        EXPECT_EQ(PopUpBase::NumPopupsActive(), 0);
    }
    // The stray copies are destroyed with the world without touching the count.
    int strays = 0;
    // With no canvas to be parented to, the copies are found among the world's roots, one for each
    // of the three turns.
    for (const auto& root : m_world.Roots())
        if (root->Name() == "Plain" && root->GetComponent<TestPopup>()) {
            // A copy that was never initialised was never added to the count. If destruction
            // subtracted anyway, the three strays would take the count to -3.
            EXPECT_FALSE(root->GetComponent<TestPopup>()->IsInitialised());
            m_world.Destroy(root.get());
            ++strays;
        }
    EXPECT_EQ(strays, 3) << "each copy stays where it was made";
    Frame();
    EXPECT_EQ(PopUpBase::NumPopupsActive(), 0);
}

// Reset removes both services and only the core UI is put back, so Close finds no audio manager.
// It must skip the click without logging an error and still call back.
TEST_F(PopUpTest, ClosingWithoutAnAudioManagerStillCloses) {
    PLCore::Umbrella::Reset();
    PLCore::Umbrella::Instance().InitialiseCoreUmbrella(nullptr, nullptr, nullptr, nullptr, m_coreUI.get(), nullptr);
    int closed = 0;
    TestPopup* popup = Show(PLAIN, [&] { ++closed; });
    ASSERT_NE(popup, nullptr);
    eng::LogCapture log;
    popup->Close();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << log.Text();
}

// Uses the overload that takes an object instead of a path. The live popup serves as the template,
// yet the copy is a popup in its own right, counted separately and with its own callback.
TEST_F(PopUpTest, ShowingACopyOfALiveTemplateObject) {
    TestPopup* original = Show(PLAIN);
    ASSERT_NE(original, nullptr);
    int closed = 0;
    TestPopup* copy = PopUpBase::ShowPopup<TestPopup>(original->GetGameObject(), [&] { ++closed; });
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_EQ(PopUpBase::NumPopupsActive(), 2);
    copy->Close();
    EXPECT_EQ(closed, 1);
}

// ------------------------------------------------------------------ the information popup

class PopUpInfoTest : public PopUpTest {
protected:
    // The game's own template and animations.
    PopUpInfoTest() { eng::Resources::SetContentRoot(LATHER_CONTENT_SOURCE_DIR); }
};

// Follows the whole route: facade, core UI, presenter, template, button, outro, callback. The
// popup is looked up by type in the world, and a clean log shows that the real template loaded
// without complaint.
TEST_F(PopUpInfoTest, TheFacadeShowsTheInformationPopupAndItsOkButtonClosesIt) {
    eng::LogCapture log;
    int closed = 0;
    PLCore::Pelloc::ShowPopUpInfo([&] { ++closed; }, std::string("No connection."));
    auto* popup = m_world.FindObjectOfType<PLCore::PopUpInfo>();
    ASSERT_NE(popup, nullptr) << log.Text();
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << log.Text();
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 0) << log.Text();
    EXPECT_EQ(popup->GetTransform().Parent(), &m_canvas->GetTransform());
    EXPECT_EQ(popup->GetBodyText(), "No connection.");
    EXPECT_EQ(popup->GetTitleText(), "INFO");
    EXPECT_EQ(PopUpBase::NumPopupsActive(), 1);

    // It opens while the game is paused, so it animates on real time.
    m_world.Time().timeScale = 0.0f;
    Frames(3, 0.1f);
    // The path is built from object names, so renaming the canvas or one of these template objects
    // makes the lookup fail.
    eng::GameObject* ok = m_world.Find("PopupCanvas/PopUpInfo/Panel/OkButton");
    ASSERT_NE(ok, nullptr);
    // Pressing the button, instead of calling Close, also proves that the template binds the
    // button to the popup.
    ok->GetComponent<eng::Button>()->Press();
    EXPECT_EQ(NegativeClicks(), 1);
    EXPECT_EQ(closed, 0) << "the outro plays first";
    // The real outro has to finish within these four frames, 0.4 s in all, with the game time
    // scale still at zero.
    Frames(4, 0.1f);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(PopUpBase::NumPopupsActive(), 0);
    m_world.Time().timeScale = 1.0f;
}

// Goes straight to the core service with no text and a null callback. Without an override the body
// keeps what the template stores.
TEST_F(PopUpInfoTest, WithoutOverrideTheTemplatesBodyTextStays) {
    PLCore::Umbrella::Instance().Core()->ShowPopUpInfo(nullptr);
    auto* popup = m_world.FindObjectOfType<PLCore::PopUpInfo>();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetBodyText(), "Something went wrong. Please try again later.");
}

// The callback runs once even though no popup appeared, so a caller that continues from it is not
// left waiting.
TEST_F(PopUpInfoTest, WhenThePopupCannotBeShownTheCallerCarriesOn) {
    m_interface->SetCanvas(nullptr);
    eng::LogCapture log;
    int closed = 0;
    PLCore::Pelloc::ShowPopUpInfo([&] { ++closed; });
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(log.Contains("no popup canvas")) << log.Text();
}

// The presenter set on the core UI is used instead of the default one, not in addition to it: the
// recorder gets the text and no PopUpInfo exists in the world afterwards.
TEST_F(PopUpInfoTest, AnInstalledPresenterTakesPrecedenceOverThePopupLayers) {
    struct Recorder final : PLCore::ICoreUIService {
        // Stores a marker when no text was given, so a call without an override can be told apart
        // from one with a text.
        void ShowPopUpInfo(std::function<void()>, const std::optional<std::string>& text) override {
            texts.push_back(text.value_or("(default)"));
        }
        std::vector<std::string> texts;
    } recorder;
    EXPECT_EQ(PLCore::CoreUI::DefaultPopUpPresenter(), &PLCore::PopUpInfoPresenter::Instance())
        << "linking the popup layer registers its presenter";
    m_coreUI->SetPopUpPresenter(&recorder);
    PLCore::Pelloc::ShowPopUpInfo(nullptr, std::string("x"));
    EXPECT_EQ(recorder.texts, (std::vector<std::string>{"x"}));
    EXPECT_EQ(m_world.FindObjectOfType<PLCore::PopUpInfo>(), nullptr);
}

}  // namespace
