/*
 * Feeds made-up pointer events to a UI system and checks what they hit, select, click and tint.
 * The tests share a fixture that holds the world and m_ui and offers helpers to create controls
 * and to press, move, release or step a frame. A typical test creates its controls, steps once so
 * that they have started, and then sends the pointer events. The step matters, because a control
 * that has not started takes no click. Positions are in a 400 by 800 canvas, and a child's
 * position counts from its parent's minimum corner.
 */
#include <gtest/gtest.h>

#include "platform/content/Reflection.h"
#include "platform/core/Log.h"
#include "tests/platform/ui/UiTestUtil.h"

namespace {

using eng::Vector2;
using EventSystemTest = uitest::UiFixture;

TEST_F(EventSystemTest, IsTheCurrentEventSystemWhileItLives) {
    EXPECT_EQ(eng::EventSystem::Current(), &m_ui);
    {
        eng::UISystem other(m_world);
        EXPECT_EQ(eng::EventSystem::Current(), &other);
    }
    // Destroying the newer system leaves no current one; it does not bring back the earlier one.
    // The test therefore sets the fixture's system again before it ends.
    EXPECT_EQ(eng::EventSystem::Current(), nullptr);
    eng::EventSystem::SetCurrent(&m_ui);
}

TEST_F(EventSystemTest, RaycastFindsTheTopmostTarget) {
    eng::GameObject* low = MakeCanvas("Low", 0);
    eng::GameObject* high = MakeCanvas("High", 5);
    // Created after "Low" but sorted above it; the low canvas's later sibling is on top of its
    // earlier one, and a child is on top of its parent.
    eng::UIImage* back = MakeImage(low, "Back", {200, 400}, {300, 300});
    eng::UIImage* front = MakeImage(low, "Front", {200, 400}, {100, 100});
    eng::UIImage* child = MakeImage(&front->GetGameObject(), "Child", {25, 25}, {20, 20});
    eng::UIImage* top = MakeImage(high, "Top", {100, 100}, {50, 50});
    eng::UIImage* underTop = MakeImage(low, "UnderTop", {100, 100}, {50, 50});
    // Raycasts work on laid-out rects and no frame is stepped here, so Layout is called by hand
    // after the controls are made and again after each group of changes.
    m_ui.Layout(400, 800);

    struct Case {
        Vector2 point;
        eng::Graphic* expected;
    };
    // front spans 150..250 x 350..450; its child is at 165..185 x 365..385
    const Case cases[] = {
        {{200, 400}, front}, {{60, 400}, back},   {{175, 375}, child},
        {{100, 100}, top},   {{10, 10}, nullptr}, {{200, 300}, back},
    };
    // {100, 100} lies in both "Top" and "UnderTop", so it tests the canvas order, while {175, 375}
    // lies in three nested or overlapping images of one canvas. {10, 10} lies outside them all.
    for (const Case& c : cases) EXPECT_EQ(m_ui.Raycast(c.point), c.expected) << c.point.x << "," << c.point.y;

    // Skipped: not a raycast target, inactive, disabled; the next one down answers.
    child->SetRaycastTarget(false);
    top->GetGameObject().SetActive(false);
    front->SetEnabled(false);
    m_ui.Layout(400, 800);
    // The point is inside child, front and back. The first no longer takes raycasts and the second
    // is disabled, which leaves back.
    EXPECT_EQ(m_ui.Raycast({175, 375}), back);
    EXPECT_EQ(m_ui.Raycast({100, 100}), underTop);

    // A nested canvas that overrides sorting goes above a higher root canvas.
    top->GetGameObject().SetActive(true);
    // The nested rect covers the whole canvas, so the overlay's local {100, 100} is also {100,
    // 100} on screen, right on top of "Top".
    eng::GameObject* nested = MakeRect(low, "Nested", {0, 0}, {400, 800}, {200, 400});
    nested->AddComponent<eng::Canvas>()->SetOverrideSorting(true);
    // An order of 10 beats the 5 of "High". It counts only while the override is on; without it
    // the nested canvas sorts with "Low" at 0, and "Top" wins again below.
    nested->GetComponent<eng::Canvas>()->SetSortingOrder(10);
    eng::UIImage* overlay = MakeImage(nested, "Overlay", {100, 100}, {10, 10});
    m_ui.Layout(400, 800);
    EXPECT_EQ(m_ui.Raycast({100, 100}), overlay);
    nested->GetComponent<eng::Canvas>()->SetOverrideSorting(false);
    m_ui.Layout(400, 800);
    EXPECT_EQ(m_ui.Raycast({100, 100}), top);
}

TEST_F(EventSystemTest, PressSelectsAndReleaseInsideClicksOnce) {
    eng::GameObject* canvas = MakeCanvas();
    int clicks = 0;
    eng::Button* button = MakeButton(canvas, "Play", {200, 100}, {100, 40}, &clicks);
    Step();

    Press({210, 105});
    // Selection happens on the press, whereas the click waits for the release.
    EXPECT_EQ(Selected(), &button->GetGameObject());
    EXPECT_TRUE(m_ui.IsPointerOverGameObject());
    EXPECT_EQ(m_ui.PressedSelectable(), button);
    EXPECT_EQ(clicks, 0);
    MoveTo({220, 110});  // moving inside keeps the click
    Release({220, 110});
    EXPECT_EQ(clicks, 1);
    // Still over a control in the release frame, so the release is not the game's either.
    EXPECT_TRUE(m_ui.IsPointerOverGameObject());
    // The release frame still counts as over a control; only a further frame without a touch
    // clears that.
    Step();
    EXPECT_FALSE(m_ui.IsPointerOverGameObject());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Selected(), &button->GetGameObject());  // the selection outlives the press
}

TEST_F(EventSystemTest, ReleaseOutsideOrAfterLeavingDoesNotClick) {
    eng::GameObject* canvas = MakeCanvas();
    int clicks = 0;
    MakeButton(canvas, "Play", {200, 100}, {100, 40}, &clicks);
    Step();

    Press({200, 100});
    Release({350, 600});
    EXPECT_EQ(clicks, 0);

    Press({200, 100});
    MoveTo({350, 600});
    // Leaving the button drops the press for good. Coming back before the release does not restore
    // it, so the release below clicks nothing.
    EXPECT_EQ(m_ui.PressedSelectable(), nullptr);
    MoveTo({200, 100});
    Release({200, 100});
    EXPECT_EQ(clicks, 0);

    // A press and release within one frame is a click.
    Queue(eng::PointerEvent::Type::Down, {200, 100});
    // Both events wait in the queue until the single Step below, so the press and release are
    // handled in order within one frame.
    Queue(eng::PointerEvent::Type::Up, {200, 100});
    Step();
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, PressOnNothingClearsTheSelection) {
    eng::GameObject* canvas = MakeCanvas();
    eng::Button* button = MakeButton(canvas, "Play", {200, 100}, {100, 40}, nullptr);
    Step();
    Tap({200, 100});
    ASSERT_EQ(Selected(), &button->GetGameObject());

    Press({200, 600});
    // A press that hits nothing clears the selection and is left to the game, as the check for
    // being over a control shows.
    EXPECT_EQ(Selected(), nullptr);
    EXPECT_FALSE(m_ui.IsPointerOverGameObject());
    Release({200, 600});

    // A plain image is a control for "over a control" but is not selectable.
    Tap({200, 100});
    MakeImage(canvas, "Panel", {200, 600}, {100, 100});
    Press({200, 600});
    // The button was selected again just before, so this shows that a press on a plain image
    // clears the selection too.
    EXPECT_EQ(Selected(), nullptr);
    EXPECT_TRUE(m_ui.IsPointerOverGameObject());
    Release({200, 600});
}

TEST_F(EventSystemTest, NonInteractableControlsNeitherSelectNorClick) {
    eng::GameObject* canvas = MakeCanvas();
    int clicks = 0;
    eng::Button* button = MakeButton(canvas, "Buy", {200, 100}, {100, 40}, &clicks);
    // Only clicking and selecting are turned off. The button still takes raycasts, so a press on
    // it does not fall through to the game.
    button->SetInteractable(false);
    Step();
    Press({200, 100});
    EXPECT_EQ(Selected(), nullptr);
    EXPECT_TRUE(m_ui.IsPointerOverGameObject());  // it still catches the press
    Release({200, 100});
    EXPECT_EQ(clicks, 0);

    // Switched off by a canvas group above it.
    button->SetInteractable(true);
    auto* group = canvas->AddComponent<eng::CanvasGroup>();
    group->SetInteractable(false);
    // The button's own flag is true again here, so the result shows that a group on a parent is
    // taken into account, and without a frame in between.
    EXPECT_FALSE(button->IsInteractable());
    Tap({200, 100});
    EXPECT_EQ(clicks, 0);
    group->SetInteractable(true);
    Tap({200, 100});
    EXPECT_EQ(clicks, 1);

    // Made non-interactable while held: the release does nothing.
    Press({200, 100});
    // The press began while the button could be used, so the state must be checked again at the
    // release.
    button->SetInteractable(false);
    Release({200, 100});
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, CanvasGroupThatDoesNotBlockLetsPressesThrough) {
    eng::GameObject* canvas = MakeCanvas();
    int below = 0, above = 0;
    MakeButton(canvas, "Below", {200, 400}, {200, 200}, &below);
    // The popup rect covers the canvas but has no graphic of its own, so only the button inside it
    // can catch a press. Both buttons contain {200, 400}.
    eng::GameObject* popup = MakeRect(canvas, "Popup", {0, 0}, {400, 800}, {200, 400});
    MakeButton(popup, "Above", {200, 400}, {100, 100}, &above);
    auto* group = popup->AddComponent<eng::CanvasGroup>();
    Step();

    Tap({200, 400});
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 0);

    group->SetBlocksRaycasts(false);
    Tap({200, 400});
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 1);

    // A group lower down that ignores its parents blocks again.
    auto* own = popup->GetTransform().GetChild(0)->GetGameObject().AddComponent<eng::CanvasGroup>();
    // This group sits on the "Above" button itself. Ignoring its parents cuts it off from the
    // popup's setting, so the button catches the press again while the popup's group stays
    // unchanged.
    own->SetIgnoreParentGroups(true);
    Tap({200, 400});
    EXPECT_EQ(above, 2);
    EXPECT_EQ(below, 1);
}

// Records whether the click had happened by the time Update ran in the same frame.
class ClickProbe : public eng::Component {
    ENG_OBJECT_TYPE(ClickProbe)
public:
    void Update() override {
        // Stores only the first frame in which the click is visible. Zero stands for not seen yet,
        // so later updates do not overwrite the number.
        if (clicks && *clicks > 0 && seenInFrame == 0) seenInFrame = eng::Time::FrameCount();
    }
    // Points to a counter owned by the test, which must outlive the updates of this component.
    // While it is null, Update does nothing.
    int* clicks = nullptr;
    uint64_t seenInFrame = 0;
};
ENG_DEFINE_TYPE(ClickProbe, eng::Component)

TEST_F(EventSystemTest, ClicksHappenBeforeUpdatesOfTheSameFrame) {
    eng::GameObject* canvas = MakeCanvas();
    int clicks = 0;
    uint64_t clickFrame = 0;
    eng::Button* button = MakeButton(canvas, "Go", {200, 100}, {100, 40}, &clicks);
    // Notes the frame in which the click is sent out. If updates ran before the click, the probe
    // would first see it one frame later and the two numbers would differ.
    button->OnClick().AddListener([&] { clickFrame = eng::Time::FrameCount(); });
    auto* probe = m_world.CreateGameObject("Probe")->AddComponent<ClickProbe>();
    probe->clicks = &clicks;
    Step();
    Tap({200, 100});
    ASSERT_EQ(clicks, 1);
    EXPECT_EQ(probe->seenInFrame, clickFrame);
}

// A click that shows a new panel, and a second tap on the panel's button within the same frame
// (before the panel has started or been drawn): the second tap lands on the control but presses
// nothing. Once started, the button clicks as usual.
TEST_F(EventSystemTest, AControlThatHasNotStartedTakesNoClick) {
    eng::GameObject* canvas = MakeCanvas();
    int opens = 0, panelClicks = 0;
    eng::Button* open = MakeButton(canvas, "Open", {100, 100}, {80, 40}, &opens);
    eng::Button* inPanel = nullptr;
    // The panel is created in the middle of event handling, while the second tap is still waiting
    // in the queue.
    open->OnClick().AddListener([&] {
        eng::GameObject* panel = MakeRect(canvas, "Panel", {0, 0}, {400, 200}, {200, 600});
        // The panel spans 0..400 by 500..700, so the button's local {200, 100} ends up at {200,
        // 600}, exactly where the second tap goes.
        inPanel = MakeButton(panel, "Confirm", {200, 100}, {100, 40}, &panelClicks);
    });
    Step();
    Queue(eng::PointerEvent::Type::Down, {100, 100});
    Queue(eng::PointerEvent::Type::Up, {100, 100});
    Queue(eng::PointerEvent::Type::Down, {200, 600});
    Queue(eng::PointerEvent::Type::Up, {200, 600});
    Step();
    EXPECT_EQ(opens, 1);
    ASSERT_NE(inPanel, nullptr);
    EXPECT_EQ(panelClicks, 0) << "a button nobody has seen yet was pressed";
    // The button has started by the end of that frame, so the tap that follows clicks it.
    EXPECT_TRUE(inPanel->HasStarted());
    Tap({200, 600});
    EXPECT_EQ(panelClicks, 1);
}

TEST_F(EventSystemTest, ClickRunsBoundCallsAndExceptionsAreContained) {
    eng::GameObject* canvas = MakeCanvas();
    int clicks = 0;
    eng::Button* button = MakeButton(canvas, "Go", {200, 100}, {100, 40}, nullptr);
    // The exception must not leave the event system: Tap has to return normally and the message
    // has to show up in the log.
    button->OnClick().AddListener([] { throw std::runtime_error("listener failed"); });
    Step();
    eng::LogCapture log;
    Tap({200, 100});
    EXPECT_TRUE(log.Contains("listener failed")) << log.Text();
    button->OnClick().RemoveAllListeners();
    button->OnClick().AddListener([&] { ++clicks; });
    // A second tap proves that the system still delivers clicks after a listener has thrown.
    Tap({200, 100});
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, PressOnAChildGoesToTheNearestSelectableParent) {
    eng::GameObject* canvas = MakeCanvas();
    int clicks = 0;
    eng::Button* button = MakeButton(canvas, "Upgrade", {200, 100}, {200, 80}, &clicks);
    eng::GameObject* label = MakeRect(&button->GetGameObject(), "Label", {0.5f, 0.5f}, {100, 30});
    label->AddComponent<eng::Text>()->SetText("Buy");
    Step();
    m_ui.Layout(400, 800);
    // Confirms that the label, not the button, is hit first. Without this the click below could
    // pass without going through the parent search.
    ASSERT_EQ(m_ui.Raycast({200, 100}), label->GetComponent<eng::Text>());
    Tap({200, 100});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Selected(), &button->GetGameObject());
}

TEST_F(EventSystemTest, ColourTintFollowsTheControlState) {
    eng::GameObject* canvas = MakeCanvas();
    eng::Button* button = MakeButton(canvas, "Tint", {200, 100}, {100, 40}, nullptr);
    eng::ColorBlock colors;
    // With no fade the tint changes at once, so each check can compare with the exact colour. The
    // states have different colours to tell them apart.
    colors.fadeDuration = 0;
    colors.pressedColor = {0.5f, 0.5f, 0.5f, 1};
    colors.selectedColor = {0.9f, 0.9f, 0.9f, 1};
    colors.disabledColor = {1, 1, 1, 0.25f};
    button->SetColors(colors);
    eng::Graphic* graphic = button->TargetGraphic();
    ASSERT_EQ(graphic, button->GetComponent<eng::UIImage>());
    colors.highlightedColor = {0.8f, 0.8f, 0.8f, 1};
    button->SetColors(colors);
    Step();
    EXPECT_EQ(graphic->Tint(), eng::Color::White());
    MoveTo({200, 100});  // a mouse over it
    EXPECT_EQ(m_ui.HoveredSelectable(), button);
    EXPECT_EQ(graphic->Tint(), colors.highlightedColor);
    MoveTo({300, 300});
    EXPECT_EQ(graphic->Tint(), eng::Color::White());
    Press({200, 100});
    // The press also selects the button, but the pressed colour wins over the selected one until
    // the release.
    EXPECT_EQ(graphic->Tint(), colors.pressedColor);
    Release({200, 100});
    EXPECT_EQ(graphic->Tint(), colors.selectedColor);
    EXPECT_EQ(m_ui.HoveredSelectable(), nullptr);  // a lifted finger hovers nothing
    // A tap on an empty spot clears the selection, which returns the tint from selected to normal.
    Tap({300, 300});
    EXPECT_EQ(graphic->Tint(), eng::Color::White());
    button->SetInteractable(false);
    Step();
    EXPECT_EQ(graphic->Tint(), colors.disabledColor);
}

TEST_F(EventSystemTest, ToggleFlipsAndShowsItsGraphic) {
    eng::GameObject* canvas = MakeCanvas();
    eng::UIImage* box = MakeImage(canvas, "Sound", {200, 100}, {60, 60});
    auto* toggle = box->GetGameObject().AddComponent<eng::Toggle>();
    eng::UIImage* check = MakeImage(&box->GetGameObject(), "Check", {30, 30}, {40, 40});
    // The check mark lies over the middle of the box. Taken out of raycasts, it leaves the tap at
    // {200, 100} to the box that holds the toggle.
    check->SetRaycastTarget(false);
    toggle->SetCheckGraphic(check);
    int changes = 0;
    toggle->OnValueChanged().AddListener([&] { ++changes; });
    Step();
    ASSERT_TRUE(toggle->IsOn());
    Tap({200, 100});
    EXPECT_FALSE(toggle->IsOn());
    EXPECT_FALSE(check->Enabled());
    Tap({200, 100});
    EXPECT_TRUE(toggle->IsOn());
    EXPECT_TRUE(check->Enabled());
    EXPECT_EQ(changes, 2);
    // The second argument turns off the notification: the value is set from code and the count
    // stays at 2.
    toggle->SetIsOn(false, false);
    EXPECT_EQ(changes, 2);
}

TEST_F(EventSystemTest, DestroyedPressedButtonIsForgotten) {
    eng::GameObject* canvas = MakeCanvas();
    int clicks = 0;
    eng::Button* button = MakeButton(canvas, "Gone", {200, 100}, {100, 40}, &clicks);
    Step();
    Press({200, 100});
    // The button is destroyed while the pointer is still down. After the Step, the system must
    // hold it neither as pressed nor as selected, and the late release must not reach its
    // listener.
    eng::Destroy(&button->GetGameObject());
    Step();
    EXPECT_EQ(m_ui.PressedSelectable(), nullptr);
    EXPECT_EQ(Selected(), nullptr);
    Release({200, 100});
    EXPECT_EQ(clicks, 0);
}

}  // namespace
