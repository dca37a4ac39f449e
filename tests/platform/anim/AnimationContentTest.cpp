/*
 * Loads clips, controllers and a popup prefab from the test data folder and checks what came out
 * of the files, which mistakes were logged, and how the result plays. The fixture sets the content
 * root before a test loads anything and adds an AnimationSystem to its world, so World::Step is
 * what moves the animators. Animation events end up in EventProbe::s_log, and error messages in a
 * LogCapture that has to exist before the load it watches.
 */
#include <gtest/gtest.h>

#include "platform/content/Prefab.h"
#include "tests/platform/anim/AnimTestTypes.h"

namespace {

using eng::AnimationClip;
using eng::Animator;
using eng::AnimatorController;

// Clips, controllers and a template read from tests/platform/anim/data.
class AnimationContentTest : public ::testing::Test {
protected:
    // The event log is static and outlives a single test, so it is emptied here; otherwise entries
    // from an earlier test would show up in the comparisons.
    AnimationContentTest() {
        EventProbe::s_log.clear();
        eng::Resources::SetContentRoot(LATHER_ANIM_TEST_DATA);
        m_world.AddSystem(&m_system);
    }
    // This body runs before the members are destroyed, so the resources are unloaded while m_world
    // still exists.
    ~AnimationContentTest() override { eng::Resources::UnloadAll(); }

    // Declared before m_world because members are destroyed in reverse order: the world holds a
    // pointer to this system and has to go first.
    eng::AnimationSystem m_system;
    eng::World m_world;
};

TEST_F(AnimationContentTest, ClipsAndControllersLoadFromTheirFiles) {
    eng::LogCapture log;
    auto* clip = eng::Resources::Load<AnimationClip>("Anim/Fade");
    auto* controller = eng::Resources::Load<AnimatorController>("Anim/Panel");
    ASSERT_NE(clip, nullptr) << log.Text();
    ASSERT_NE(controller, nullptr) << log.Text();
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << log.Text();
    EXPECT_FLOAT_EQ(clip->Length(), 1);
    EXPECT_FALSE(clip->Loop());
    ASSERT_EQ(clip->Curves().size(), 3u);
    // Channels count from 0, so 3 is the fourth one, the place of a in Tint's r, g, b, a.
    EXPECT_EQ(clip->Curves()[1].firstChannel, 3);
    EXPECT_TRUE(clip->Curves()[0].step) << "\"active\" is discrete";
    ASSERT_EQ(clip->Events().size(), 2u);
    EXPECT_EQ(clip->Events()[0].method, "Hit") << "events are kept in time order";

    ASSERT_EQ(controller->States().size(), 4u);
    EXPECT_EQ(controller->DefaultState(), controller->FindState("Hidden"));
    const auto& fadeIn = controller->States()[controller->FindState(Animator::StringToHash("FadeIn"))];
    // Comparing pointers shows that the controller's clip reference and the direct Load above give
    // one shared object, not two copies.
    EXPECT_EQ(fadeIn.clip.Get(), clip);
    EXPECT_FLOAT_EQ(fadeIn.speed, 2);
    EXPECT_EQ(fadeIn.nextIndex, controller->FindState("Shown"));
    // A state without a clip is valid and keeps an empty reference.
    EXPECT_FALSE(controller->States()[controller->FindState("Empty")].clip);
    EXPECT_TRUE(eng::Resources::Load<AnimationClip>("Anim/Shown")->Loop());
}

TEST_F(AnimationContentTest, BadBindingsAreReportedWithFileCurveAndPropertyAndTheRestPlays) {
    eng::LogCapture log;
    auto* clip = eng::Resources::Load<AnimationClip>("Anim/Bad");
    ASSERT_NE(clip, nullptr);
    // Four of the five curves are refused, each with its index in the file, and one event. The
    // error count of exactly 5 below shows that nothing else was reported, and the one curve left
    // is curves[1].
    const char* expected[] = {
        "Anim/Bad.json: curves[0]: no animatable property 'localPositon.x' on Transform (curve on 'Panel'; left out)",
        "Anim/Bad.json: curves[2]: 'localScale' needs 3 curves, got 1",
        "Anim/Bad.json: curves[3]: 'color.q': Tint.color has 4 channels and no channel 'q'",
        "Anim/Bad.json: curves[4]: no animatable property 'alpha' on Nothing",
        "Anim/Bad.json: events[0]: time: expected a time of 0 or more, got -1",
    };
    for (const char* line : expected) EXPECT_TRUE(log.Contains(line)) << line << "\n" << log.Text();
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 5) << log.Text();
    ASSERT_EQ(clip->Curves().size(), 1u);
    EXPECT_EQ(clip->Events().size(), 1u);
    EXPECT_FLOAT_EQ(clip->Length(), 2) << "without a length, the last key's time";

    // The surviving curve and event are then played: x is 1 after 0.5 s, and the remaining "Ping"
    // has fired by 1 s.
    AnimatorController controller;
    controller.AddState("Bad", clip);
    eng::GameObject* o = m_world.CreateGameObject("Walker");
    o->AddComponent<EventProbe>();
    o->AddComponent<Animator>()->SetController(&controller);
    m_world.Step(0.25f);
    m_world.Step(0.25f);
    EXPECT_FLOAT_EQ(o->GetTransform().LocalPosition().x, 1);
    m_world.Step(0.25f);
    m_world.Step(0.25f);
    EXPECT_EQ(EventProbe::s_log, (std::vector<std::string>{"Ping"}));
}

TEST_F(AnimationContentTest, ControllerLinksThatNameNoStateAreReported) {
    eng::LogCapture log;
    auto* controller = eng::Resources::Load<AnimatorController>("Anim/BadController");
    ASSERT_NE(controller, nullptr);
    const char* expected[] = {
        "Anim/BadController.json: states[1].clip: no resource at 'Anim/NoSuchClip'",
        "Anim/BadController.json: states[2]: a second state named 'A' (the first one is used)",
        "Anim/BadController.json: states[0]: next: no state named 'Missing'",
        "Anim/BadController.json: states: defaultState: no state named 'Nowhere' (the first state is the default)",
    };
    for (const char* line : expected) EXPECT_TRUE(log.Contains(line)) << line << "\n" << log.Text();
    // Bad links fall back instead of failing the load: the default becomes index 0, an unknown
    // next state becomes -1, and a doubled name finds the first state that has it.
    EXPECT_EQ(controller->DefaultState(), 0);
    EXPECT_EQ(controller->States()[0].nextIndex, -1);
    EXPECT_EQ(controller->FindState("A"), 0);
}

TEST_F(AnimationContentTest, APopupTemplateAnimatesActiveAndColourWhileTheGameIsPaused) {
    eng::LogCapture log;
    eng::GameObject* popup = eng::Instantiate("Prefabs/Popup");
    ASSERT_NE(popup, nullptr) << log.Text();
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << log.Text();
    auto* animator = popup->GetComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->UpdateMode(), eng::AnimatorUpdateMode::UnscaledTime);
    EXPECT_EQ(animator->CurrentStateName(), "Hidden");
    eng::GameObject* panel =
        popup->GetTransform().Find("Panel") ? &popup->GetTransform().Find("Panel")->GetGameObject() : nullptr;
    ASSERT_NE(panel, nullptr);
    Tint* tint = panel->GetComponent<Tint>();
    // Odd starting values make a stray write visible: r and b are compared exactly further down,
    // while a is driven by the clip.
    tint->color = {0.2f, 0.3f, 0.4f, 0.9f};

    m_world.Time().timeScale = 0;
    animator->Play("FadeIn");  // speed 2: a 1 s clip in 0.5 s
    // No step has run yet, so this pose was written by Play. The clip switches off the child
    // "Panel", not the popup that carries the animator, so the animator keeps running.
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_FLOAT_EQ(tint->color.a, 0);
    // 0.1 s at speed 2 is 0.2 into the clip, just short of the switch at 0.25. The next step
    // reaches 0.4, which gives alpha 0.4 and scale 1.4.
    m_world.Step(0.1f);
    EXPECT_FALSE(panel->ActiveSelf()) << "steps to active at 0.25 into the clip";
    m_world.Step(0.1f);
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_NEAR(tint->color.a, 0.4f, 1e-5f);
    EXPECT_EQ(tint->color.r, 0.2f) << "color.a leaves the other channels as they were";
    EXPECT_EQ(tint->color.b, 0.4f);
    EXPECT_NEAR(popup->GetTransform().LocalScale().x, 1.4f, 1e-5f);
    EXPECT_EQ(popup->GetTransform().LocalScale().y, 1);
    EXPECT_TRUE(EventProbe::s_log.empty());
    // Moves the clip from 0.4 to 0.6, and the "Hit" event lies in between.
    m_world.Step(0.1f);
    EXPECT_EQ(EventProbe::s_log, (std::vector<std::string>{"Hit 2"}));

    m_world.Step(0.25f);  // past the end: on to "Shown", whose colour is opaque (1, 0.5, 0.25)
    EXPECT_EQ(animator->CurrentStateName(), "Shown");
    EXPECT_EQ(EventProbe::s_log, (std::vector<std::string>{"Hit 2", "Mark faded", "Ping"}));
    EXPECT_EQ(tint->color, (eng::Color{1, 0.5f, 0.25f, 1}));
    EXPECT_NEAR(popup->GetTransform().LocalScale().z, 3, 1e-5f);
    // From 0.6 the clip needs 0.2 s more at speed 2, so 0.05 s of the 0.25 s step is left over and
    // goes to "Shown".
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.05f / 2, 1e-5f);

    animator->Play("Hidden");
    EXPECT_FALSE(panel->ActiveSelf());
}

TEST_F(AnimationContentTest, ClipsOfAControllerInUseSurviveUnloadingUnusedAssets) {
    eng::GameObject* popup = eng::Instantiate("Prefabs/Popup");
    ASSERT_NE(popup, nullptr);
    auto* fade = eng::Resources::Load<AnimationClip>("Anim/Fade");
    eng::Resources::Load<AnimationClip>("Anim/Bad");
    // Capturing starts after "Anim/Bad" is loaded, so the errors of that file do not count in the
    // check at the end.
    eng::LogCapture log;
    EXPECT_GE(eng::Resources::UnloadUnused(), 1u) << "the clip nothing refers to goes";
    // The Ref is made only after the unload, so it cannot be what kept the clip alive; until then
    // the test holds just a raw pointer.
    eng::Ref<AnimationClip> kept(fade);
    EXPECT_TRUE(kept) << "a clip of the animator's controller stays";
    auto* animator = popup->GetComponent<Animator>();
    animator->Play("FadeIn");
    // 0.2 s at speed 2 is 0.4 into the clip, past the switch at 0.25, so the kept clip really
    // drives the panel.
    m_world.Step(0.2f);
    EXPECT_TRUE(popup->GetTransform().Find("Panel")->GetGameObject().ActiveSelf());
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << log.Text();
}

}  // namespace
