/*
 * Pins down when lifecycle calls reach components: waking, starting, the update passes, enabling,
 * pausing and destruction. Recorder components write "label.Call" entries into one shared journal,
 * and the tests compare its contents and order after stepping a world. Small local components and
 * a probe system cause changes in the middle of a frame or activation cascade. The journal belongs
 * to the process rather than to a world, so it must be cleared before each sequence being
 * measured.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "Recorder.h"
#include "platform/core/Engine.h"

namespace {

using test::AddRecorder;
using test::Journal;

// Each test gets a fresh world, but the journal would still hold the previous test's entries
// without this clearing.
struct LifecycleTest : ::testing::Test {
    void SetUp() override { Journal().clear(); }
    eng::World world;
};

// Returns the entries that start with the prefix, in journal order. Searching backwards from
// position 0 can match only at the very start, so "a." doesn't pick up an entry that has it
// further along.
std::vector<std::string> Filter(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& s : Journal())
        if (s.rfind(prefix, 0) == 0) out.push_back(s);
    return out;
}

TEST_F(LifecycleTest, FrameOrder) {
    eng::GameObject* go = world.CreateGameObject("A");
    AddRecorder(go, "a");
    // Adding to an active object wakes the component at once, before any step; Start is left to
    // the frame.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    Journal().clear();
    // Equal to the step length below, so each frame runs exactly one fixed update.
    world.Time().fixedDeltaTime = 0.02f;
    world.Step(0.02f);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
    Journal().clear();
    // Destruction is deferred: the object still gets a full frame of updates, and is disabled and
    // destroyed after LateUpdate.
    world.Destroy(go);
    world.Step(0.02f);
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"a.FixedUpdate", "a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
}

// Only Update: it must stay in that pass and leave the other two.
class UpdateOnly : public eng::Component {
public:
    void Update() override { test::Journal().push_back("u.Update"); }
};

TEST_F(LifecycleTest, PassesKeepOnlyComponentsThatOverrideThemInWakeOrder) {
    world.Time().fixedDeltaTime = 0.02f;
    world.CreateGameObject("U")->AddComponent<UpdateOnly>();
    AddRecorder(world.CreateGameObject("A"), "a");
    world.CreateGameObject("Plain")->AddComponent<eng::Component>();
    // Three transforms, the plain component, the recorder and the update-only one, all woken.
    for (int pass : {eng::World::kFixedUpdatePass, eng::World::kUpdatePass, eng::World::kLateUpdatePass})
        EXPECT_EQ(world.PassCount(pass), 6u);
    Journal().clear();
    // Stepping is what thins the passes. Each held 6 components before; afterwards the fixed and
    // late passes keep the recorder, and the update pass keeps the recorder and the update-only
    // component.
    for (int frame = 0; frame < 3; ++frame) world.Step(0.02f);
    EXPECT_EQ(world.PassCount(eng::World::kFixedUpdatePass), 1u);
    EXPECT_EQ(world.PassCount(eng::World::kUpdatePass), 2u);
    EXPECT_EQ(world.PassCount(eng::World::kLateUpdatePass), 1u);
    // Leaving a pass changes nothing for those that stay: every frame, in wake order.
    EXPECT_EQ(Filter("u.Update"), std::vector<std::string>(3, "u.Update"));
    EXPECT_EQ(Filter("a.LateUpdate").size(), 3u);
    // The dot in the search text below matters: "a.FixedUpdate" and "a.LateUpdate" contain
    // "Update" but not ".Update", so they stay out.
    std::vector<std::string> updates;
    for (const std::string& s : Journal())
        if (s.find(".Update") != std::string::npos) updates.push_back(s);
    EXPECT_EQ(updates,
              (std::vector<std::string>{"u.Update", "a.Update", "u.Update", "a.Update", "u.Update", "a.Update"}));
    // Destroyed components leave the passes they were in.
    world.Destroy(world.Find("A"));
    // The step carries out the pending destruction. The update-only component remains in its pass,
    // and the fixed pass becomes empty.
    world.Step(0.02f);
    EXPECT_EQ(world.PassCount(eng::World::kUpdatePass), 1u);
    EXPECT_EQ(world.PassCount(eng::World::kFixedUpdatePass), 0u);
}

TEST_F(LifecycleTest, FixedStepsCatchUpWithScaledTime) {
    eng::GameObject* go = world.CreateGameObject("A");
    AddRecorder(go, "a");
    world.Time().fixedDeltaTime = 0.02f;
    world.Step(0.05f);  // two steps, 0.01 carried
    EXPECT_EQ(Filter("a.FixedUpdate").size(), 2u);
    Journal().clear();
    world.Step(0.03f);  // 0.04 accumulated: two more
    EXPECT_EQ(Filter("a.FixedUpdate").size(), 2u);
    Journal().clear();
    // With time stopped, half a second adds nothing to the fixed-step accumulator, but the frame
    // itself still runs its one Update.
    world.Time().timeScale = 0.0f;
    world.Step(0.5f);
    EXPECT_TRUE(Filter("a.FixedUpdate").empty());
    EXPECT_EQ(Filter("a.Update").size(), 1u);
}

TEST_F(LifecycleTest, InactiveObjectsWakeOnFirstActivationOneAfterAnother) {
    eng::GameObject* first = world.CreateGameObject("First");
    first->SetActive(false);
    AddRecorder(first, "f1");
    AddRecorder(first, "f2");
    // Its own flag is on, but the inactive parent keeps it from waking.
    eng::GameObject* second = world.CreateGameObject("Second", &first->GetTransform());
    AddRecorder(second, "s");
    EXPECT_TRUE(Journal().empty());  // nothing runs on an inactive object

    first->SetActive(true);
    // The cascade finishes one component (Awake, then OnEnable) before it starts the next, and a
    // parent's components come before those of its children.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"f1.Awake", "f1.OnEnable", "f2.Awake", "f2.OnEnable", "s.Awake",
                                                   "s.OnEnable"}));
    Journal().clear();
    first->SetActive(false);
    first->SetActive(true);
    // Awake only ever once; enable/disable every time.
    EXPECT_EQ(Filter("f1."), (std::vector<std::string>{"f1.OnDisable", "f1.OnEnable"}));
}

TEST_F(LifecycleTest, ObjectIsActiveForItsSiblingsBeforeItsOwnAwake) {
    // A component reading another object's component during the activation cascade finds it
    // (the object is already active), although its Awake has not run yet.
    struct Reader : eng::Component {
        test::Recorder* seen = nullptr;
        // The search passes over inactive objects, so a non-null result proves that B was already
        // active when A woke.
        void Awake() override { seen = GetWorld()->FindObjectOfType<test::Recorder>(); }
    };
    eng::GameObject* root = world.CreateGameObject("Root");
    root->SetActive(false);
    // Created before B, so it wakes first; the other way round, the recorder would already be
    // awake and the test would show nothing.
    eng::GameObject* a = world.CreateGameObject("A", &root->GetTransform());
    auto* reader = a->AddComponent<Reader>();
    eng::GameObject* b = world.CreateGameObject("B", &root->GetTransform());
    auto* rec = AddRecorder(b, "b");
    root->SetActive(true);
    EXPECT_EQ(reader->seen, rec);
    EXPECT_EQ(Journal().front(), "b.Awake");
}

TEST_F(LifecycleTest, DisabledComponentGetsNoUpdatesAndStartsWhenEnabled) {
    eng::GameObject* go = world.CreateGameObject("A");
    auto* r = AddRecorder(go, "a");
    // Awake and OnEnable have already run by now, but Start is still owed. It must wait until the
    // component is enabled again rather than run or be lost while it is off.
    r->SetEnabled(false);
    world.Step(0.016f);
    EXPECT_TRUE(Filter("a.Update").empty());
    EXPECT_TRUE(Filter("a.Start").empty());
    r->SetEnabled(true);
    world.Step(0.016f);
    EXPECT_EQ(Filter("a.Start").size(), 1u);
    EXPECT_EQ(Filter("a.Update").size(), 1u);
}

TEST_F(LifecycleTest, ExceptionIsLoggedWithObjectNameAndLoopGoesOn) {
    struct Thrower : eng::Component {
        void Update() override { throw std::runtime_error("boom"); }
    };
    eng::GameObject* bad = world.CreateGameObject("BadObject");
    bad->AddComponent<Thrower>();
    // Created after the throwing object, so its Update comes later in the same pass and shows that
    // the exception didn't cut the pass short.
    AddRecorder(world.CreateGameObject("Good"), "g");
    eng::LogCapture log;
    world.Step(0.016f);
    world.Step(0.016f);
    EXPECT_TRUE(log.Contains("BadObject")) << log.Text();
    EXPECT_TRUE(log.Contains("boom"));
    // One error per frame: throwing doesn't take the component out of the update pass.
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 2);
    EXPECT_EQ(Filter("g.Update").size(), 2u);
}

TEST_F(LifecycleTest, PauseResumeAndQuitReachEveryLiveComponent) {
    AddRecorder(world.CreateGameObject("A"), "a");
    eng::GameObject* off = world.CreateGameObject("B");
    AddRecorder(off, "b");
    off->SetActive(false);  // awake but inactive: still notified
    Journal().clear();
    world.SendApplicationPause(true);
    world.SendApplicationPause(false);
    world.SendApplicationQuit();
    // Each notification goes to all components, in wake order, before the next one is sent.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"a.Pause", "b.Pause", "a.Resume", "b.Resume", "a.Quit", "b.Quit"}));
}

TEST_F(LifecycleTest, DestroyDuringUpdateOfAnotherComponentIsSafe) {
    struct Killer : eng::Component {
        eng::Ref<eng::GameObject> victim;
        void Update() override {
            // The reference reads as none once the victim is gone, so the second frame doesn't
            // destroy it again and OnDestroy is recorded once.
            if (victim) eng::Destroy(victim.Get());
        }
    };
    eng::GameObject* victim = world.CreateGameObject("Victim");
    AddRecorder(victim, "v");
    eng::GameObject* k = world.CreateGameObject("Killer");
    k->AddComponent<Killer>()->victim = victim;
    world.Step(0.016f);
    world.Step(0.016f);
    EXPECT_EQ(Filter("v.OnDestroy").size(), 1u);
    EXPECT_EQ(world.Find("Victim"), nullptr);
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsBeforeRenderAndUpdatesNextFrame) {
    struct Spawner : eng::Component {
        bool done = false;
        void Update() override {
            if (done) return;
            // Set first so that later frames don't add another recorder.
            done = true;
            test::AddRecorder(&GetGameObject(), "late");
        }
    };
    eng::GameObject* go = world.CreateGameObject("S");
    go->AddComponent<Spawner>();
    world.Step(0.016f);
    // Woken at once and started before the frame is drawn, but no Update or LateUpdate until
    // the next frame.
    EXPECT_EQ(Filter("late."), (std::vector<std::string>{"late.Awake", "late.OnEnable", "late.Start"}));
    world.Step(0.016f);
    EXPECT_EQ(Filter("late.Start").size(), 1u);
    EXPECT_EQ(Filter("late.Update").size(), 1u);
}

// Wherever in a frame (or between frames) a component wakes, its Start runs before the first
// render that can show it and before the next hit-testing of pointer presses, exactly once, and
// before its first Update.
TEST_F(LifecycleTest, ComponentWokenAnywhereStartsBeforeItIsDrawnOrTakesInput) {
    // Marks the frame's input and drawing points in the same journal as the recorders, so their
    // order can be compared by index. Its two callbacks let a test run code at a chosen point
    // inside a frame.
    struct Probe : eng::System {
        std::function<void()> onLateUpdate, onFrameEnd;
        void OnFrameBegin(eng::World&) override { Journal().push_back("hit-test"); }
        void OnLateUpdate(eng::World&) override {
            // The exchange empties the slot before the call, making the callback run once even
            // though the hook runs every frame.
            if (auto f = std::exchange(onLateUpdate, nullptr)) f();
        }
        void OnRender(eng::World&) override { Journal().push_back("render"); }
        void OnFrameEnd(eng::World&) override {
            if (auto f = std::exchange(onFrameEnd, nullptr)) f();
        }
    };
    struct Spawner : eng::Component {
        bool armed = false;
        void Update() override {
            if (!std::exchange(armed, false)) return;
            test::AddRecorder(&GetGameObject(), "late");
        }
    };
    enum class Where { BetweenFrames, Update, LateSystem, FrameEnd };
    for (Where where : {Where::BetweenFrames, Where::Update, Where::LateSystem, Where::FrameEnd}) {
        SCOPED_TRACE(static_cast<int>(where));
        eng::World w;
        Probe probe;
        w.AddSystem(&probe);
        eng::GameObject* go = w.CreateGameObject("S");
        auto* spawner = go->AddComponent<Spawner>();
        // Lets the spawner go through its first frame beforehand, so the journal cleared next will
        // hold just what follows the spawn.
        w.Step(0.016f);
        Journal().clear();
        const auto spawn = [go] { test::AddRecorder(go, "late"); };
        // The first case spawns right here. The others only arm a trigger, which goes off inside
        // the first step of the loop below.
        switch (where) {
            case Where::BetweenFrames: spawn(); break;
            case Where::Update: spawner->armed = true; break;
            case Where::LateSystem: probe.onLateUpdate = spawn; break;
            case Where::FrameEnd: probe.onFrameEnd = spawn; break;
        }
        for (int i = 0; i < 3; ++i) w.Step(0.016f);
        const std::vector<std::string>& j = Journal();
        // Gives the index of the first matching entry at or after the starting index, or the
        // journal's size if there is none. Clamping the start keeps the iterator in range when an
        // earlier lookup found nothing.
        const auto at = [&j](const std::string& what, size_t from = 0) {
            auto it = std::find(j.begin() + static_cast<std::ptrdiff_t>(std::min(from, j.size())), j.end(), what);
            return static_cast<size_t>(it - j.begin());
        };
        const size_t awake = at("late.Awake");
        const size_t start = at("late.Start");
        // Since a missing entry yields the journal's size, this must hold before the comparisons
        // below mean anything.
        ASSERT_LT(start, j.size());
        EXPECT_EQ(Filter("late.Start").size(), 1u);
        EXPECT_LT(awake, start);
        // Looks from the wake onwards, because earlier frames' marks don't matter. Woken at frame
        // end, the component has missed that frame's render, so its Start must come before the
        // next frame's "hit-test" mark.
        EXPECT_LT(start, at("render", awake)) << "drawn before it started";
        EXPECT_LT(start, at("hit-test", awake)) << "took input before it started";
        EXPECT_LT(start, at("late.Update"));
        // The probe is declared after the world and so is destroyed first; removing it keeps the
        // world from holding a pointer to a dead system.
        w.RemoveSystem(&probe);
    }
}

// A component that removes itself (a duplicate scene singleton does so in Awake) or another
// component while its object is being activated or deactivated: every other component of the
// object gets each call exactly once, whichever way the object came in (a tree adopted whole, as
// scene loads and template copies come in, or an object switched on).
TEST_F(LifecycleTest, RemovingComponentsDuringTheCascadeSkipsNoOtherComponent) {
    enum class When { Awake, OnEnable, OnDisable };
    enum class Whom { Itself, TheOneBefore, TheOneAfter };
    struct Remover : eng::Component {
        When when = When::Awake;
        Whom whom = Whom::Itself;
        // References rather than pointers: after the victim is removed they read as none, so a
        // second OnEnable finds nothing left to remove.
        eng::Ref<eng::Component> before, after;
        void Remove() {
            eng::Component* victim =
                whom == Whom::Itself ? this : (whom == Whom::TheOneBefore ? before.Get() : after.Get());
            // When the victim is this component, nothing may touch its members after this call,
            // which is why the callers do no further work.
            if (victim) GetWorld()->DestroyImmediate(victim);
        }
        void Awake() override {
            if (when == When::Awake) Remove();
        }
        void OnEnable() override {
            if (when == When::OnEnable) Remove();
        }
        void OnDisable() override {
            if (when == When::OnDisable) Remove();
        }
    };
    struct Case {
        When when;
        Whom whom;
        bool adopt;  // the tree comes in whole, else an inactive object is switched on
    };
    std::vector<Case> cases;
    for (When when : {When::Awake, When::OnEnable, When::OnDisable})
        for (Whom whom : {Whom::Itself, Whom::TheOneBefore, Whom::TheOneAfter})
            for (bool adopt : {true, false}) cases.push_back({when, whom, adopt});
    // Three moments, three victims and two ways in make 18 cases, each with its own world and an
    // emptied journal.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.when)) + "/" + std::to_string(static_cast<int>(c.whom)) +
                     (c.adopt ? " adopted" : " switched on"));
        eng::World w;
        Journal().clear();
        // Built outside any world, so adding components wakes nothing and the entire cascade
        // happens later in one go.
        std::unique_ptr<eng::GameObject> tree = eng::GameObject::CreateDetached("Root");
        eng::GameObject* child = tree->AddChild(eng::GameObject::CreateDetached("Child"));
        // Taken before the tree is moved into the world, which leaves the unique pointer empty.
        eng::GameObject* object = tree.get();
        auto* first = test::AddRecorder(object, "first");
        // Sits between the first and second recorders, so the victim may be a component the
        // cascade has already passed or one it has yet to reach.
        auto* remover = object->AddComponent<Remover>();
        remover->when = c.when;
        remover->whom = c.whom;
        auto* second = test::AddRecorder(object, "second");
        test::AddRecorder(object, "third");
        test::AddRecorder(child, "child");
        remover->before = first;
        remover->after = second;
        if (c.adopt) {
            w.Adopt(std::move(tree));
        } else {
            // Switched off before adoption, so adopting wakes nothing and the cascade comes from
            // SetActive instead.
            tree->SetActive(false);
            w.Adopt(std::move(tree))->SetActive(true);
        }
        w.Step(0.016f);
        // Switching off triggers the OnDisable cases; switching on again checks that the remaining
        // components are enabled a second time but not woken again.
        object->SetActive(false);
        object->SetActive(true);
        w.Step(0.016f);
        const std::vector<std::string> survivors = [&] {
            std::vector<std::string> out{"third", "child"};
            // Removal in Awake or OnEnable strikes during the first activation, so the victim
            // misses later calls and isn't checked. With OnDisable it has already lived through a
            // full frame and must still show one Awake, Start and OnDisable, so it stays in the
            // list.
            const bool removesAtOnce = c.when != When::OnDisable;
            if (!(removesAtOnce && c.whom == Whom::TheOneBefore)) out.push_back("first");
            if (!(removesAtOnce && c.whom == Whom::TheOneAfter)) out.push_back("second");
            return out;
        }();
        for (const std::string& label : survivors) {
            SCOPED_TRACE(label);
            EXPECT_EQ(Filter(label + ".Awake").size(), 1u);
            EXPECT_EQ(Filter(label + ".Start").size(), 1u);
            EXPECT_EQ(Filter(label + ".OnDisable").size(), 1u);
            // A lower bound, because a victim removed in OnDisable is enabled once while the
            // others are enabled twice; the same goes for Update.
            EXPECT_GE(Filter(label + ".OnEnable").size(), 1u);
            EXPECT_GE(Filter(label + ".Update").size(), 1u);
        }
        // Twice enabled (first activation and the switch back on), once disabled in between:
        // the third component, never touched by the remover, sees exactly that.
        EXPECT_EQ(Filter("third.OnEnable").size(), 2u);
        EXPECT_EQ(Filter("third.OnDisable").size(), 1u);
        EXPECT_EQ(Filter("third.Update").size(), 2u);
    }
}

}  // namespace
