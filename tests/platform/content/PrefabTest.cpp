/*
 * Tests how prefab templates are read from JSON, copied into a world and written back to disk.
 * Loading yields a prototype outside any world; Instantiate turns it into live copies in the
 * current world, and Save or SaveFrom carries edits back into the JSON. The fixture supplies the
 * content directory and makes its own World current, which has to happen before objects are
 * instantiated. A LogCapture is created ahead of the call it watches, so the tests can compare the
 * logged errors with what was loaded. The save tests unload everything and load again, so that
 * they compare against the file and not the cached prototype.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/platform/content/TestTypes.h"

namespace {

// Shared setup for the tests below. gtest builds a new fixture for each test, so a test gets its
// own world, while static state such as the awake list has to be reset by hand.
class PrefabTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so the pointer given to SetCurrent refers to a
    // finished world. The awake list is static and would otherwise still hold values from an
    // earlier test in the same process.
    PrefabTest() {
        eng::World::SetCurrent(&world);
        Counter::s_awakeValues.clear();
    }
    // The body runs before the members are destroyed, so the current-world pointer is cleared
    // while the world still exists and never dangles.
    ~PrefabTest() override { eng::World::SetCurrent(nullptr); }

    // Returns the whole file as text. A file that can't be opened gives an empty string instead of
    // an error, so a wrong path shows up later, in the parse or the text search.
    static std::string ReadFile(const std::filesystem::path& file) {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Declared before the world, so it is built first and destroyed last: the content directory
    // outlives the objects in the world.
    ContentDir content;
    eng::World world;
};

TEST_F(PrefabTest, TemplateLoadsAsAPrototypeThatNeverWakes) {
    eng::LogCapture log;
    auto* prefab = eng::Resources::Load<eng::Prefab>("Prefabs/Target");
    ASSERT_NE(prefab, nullptr);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << log.Text();
    eng::GameObject* root = prefab->Root();
    ASSERT_NE(root, nullptr);
    // Having no world is what sets the prototype apart from a live copy, whose GetWorld is the
    // fixture's world.
    EXPECT_EQ(root->GetWorld(), nullptr);
    EXPECT_EQ(root->Name(), "Target");
    EXPECT_EQ(root->Tag(), "Player");
    EXPECT_EQ(root->Layer(), 4);
    EXPECT_TRUE(eng::Vec3::Approximately(root->GetTransform().LocalPosition(), {1, 2, 3}));
    EXPECT_TRUE(eng::Vec3::Approximately(root->GetTransform().LocalEulerAngles(), {0, 90, 0}, 1e-3f));
    EXPECT_TRUE(eng::Vec3::Approximately(root->GetTransform().LocalScale(), {2, 2, 2}));
    auto* counter = root->GetComponent<Counter>();
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->Value(), 42);
    // IsAwake covers the root's Counter alone; the static list also catches a Counter deeper in
    // the template, such as the one on Body.
    EXPECT_FALSE(counter->IsAwake());
    EXPECT_TRUE(Counter::s_awakeValues.empty());
    // Find takes a path relative to the transform it is called on, and it also reaches inactive
    // objects: Nozzle is found here although it is switched off.
    eng::Transform* nozzle = root->GetTransform().Find("Body/Nozzle");
    ASSERT_NE(nozzle, nullptr);
    EXPECT_FALSE(nozzle->GetGameObject().ActiveSelf());
}

TEST_F(PrefabTest, InstancesRelinkInternalReferencesAndKeepExternalOnes) {
    auto* prefab = eng::Resources::Load<eng::Prefab>("Prefabs/Target");
    ASSERT_NE(prefab, nullptr);
    eng::GameObject* live = world.CreateGameObject("LiveThing");
    // Points the prototype, in memory only, at an object in the world. That object is not part of
    // the template, so copying has no counterpart to swap in and must carry the pointer over
    // unchanged.
    prefab->Root()->GetTransform().Find("Body")->GetGameObject().GetComponent<Mover>()->m_external = live;
    auto* shared = eng::Resources::Load<TestData>("Data/Shared");

    // Two copies are needed to show that references lead into their own copy and not into the
    // prototype or the other copy. Awake runs inside each call, root first: 42 from the root's
    // Counter, then 1 from Body's, which gives 42, 1, 42, 1 for the pair.
    eng::GameObject* a = eng::Instantiate(*prefab);
    eng::GameObject* b = eng::Instantiate(*prefab);
    ASSERT_TRUE(a && b);
    ASSERT_NE(a, b);
    for (eng::GameObject* copy : {a, b}) {
        SCOPED_TRACE(copy == a ? "first copy" : "second copy");
        EXPECT_EQ(copy->GetWorld(), &world);
        EXPECT_EQ(copy->Name(), "Target");
        EXPECT_TRUE(eng::Vec3::Approximately(copy->GetTransform().LocalPosition(), {1, 2, 3}));
        eng::GameObject& body = copy->GetTransform().Find("Body")->GetGameObject();
        eng::Transform* nozzle = copy->GetTransform().Find("Body/Nozzle");
        auto* mover = body.GetComponent<Mover>();
        ASSERT_NE(mover, nullptr);
        // The Mover sits on Body, so these references cover each direction within the copy: up to
        // the root, down to Nozzle, across to components on either object, and back to the Mover
        // itself.
        EXPECT_EQ(mover->m_object.Get(), copy);
        EXPECT_EQ(mover->m_transform.Get(), nozzle);
        EXPECT_EQ(mover->m_counter.Get(), copy->GetComponent<Counter>());
        // Both the root and Body carry a Counter, so relinking by type alone would mix up this
        // field and the one above; the owning object has to match too.
        EXPECT_EQ(mover->m_secondCounter.Get(), body.GetComponent<Counter>());
        EXPECT_EQ(mover->m_mover.Get(), mover);
        // References inside a list are relinked element by element. The size is asserted first
        // because the next two checks index into the list.
        ASSERT_EQ(mover->m_objects.size(), 2u);
        EXPECT_EQ(mover->m_objects[0].Get(), &nozzle->GetGameObject());
        EXPECT_EQ(mover->m_objects[1].Get(), copy);
        // External references stay as they were.
        EXPECT_EQ(mover->m_data.Get(), shared);
        EXPECT_EQ(mover->m_template.Get(), eng::Resources::Load<eng::Prefab>("Prefabs/Inner"));
        EXPECT_EQ(mover->m_external.Get(), live);
        // The event's bound target is the copy's own.
        auto* rootCounter = copy->GetComponent<Counter>();
        ASSERT_EQ(rootCounter->OnHit().calls.size(), 1u);
        EXPECT_EQ(rootCounter->OnHit().calls[0].target.Get(), body.GetComponent<Counter>());
        EXPECT_FALSE(nozzle->GetGameObject().ActiveInHierarchy());
    }
    // Awake ran on the copies with the loaded values already set (the inactive nozzle has none).
    EXPECT_EQ(Counter::s_awakeValues, (std::vector<int>{42, 1, 42, 1}));
    // The prototype itself is untouched.
    EXPECT_FALSE(prefab->Root()->GetComponent<Counter>()->IsAwake());
}

TEST_F(PrefabTest, EventsCallBoundMethodsAndListeners) {
    // The overload taking a path loads the template and copies it into the current world in one
    // call.
    eng::GameObject* copy = eng::Instantiate("Prefabs/Target");
    ASSERT_NE(copy, nullptr);
    auto* body = copy->GetTransform().Find("Body")->GetGameObject().GetComponent<Counter>();
    int heard = 0;
    // Adds a listener at run time beside the call bound in the template; one Invoke has to run
    // both.
    copy->GetComponent<Counter>()->OnHit().AddListener([&] { ++heard; });
    copy->GetComponent<Counter>()->OnHit().Invoke();
    // Body's Counter starts at 1 and the bound call adds 5, which gives 6.
    EXPECT_EQ(body->Value(), 6);
    EXPECT_EQ(heard, 1);
    // Drops the run-time listener, so `heard` has to stay at 1 in the second Invoke.
    copy->GetComponent<Counter>()->OnHit().RemoveAllListeners();
    // The step lets the destruction take effect before the event fires again. After it, `body`
    // points at an object that is gone and must not be used.
    world.Destroy(&body->GetGameObject());
    world.Step(0.016f);
    copy->GetComponent<Counter>()->OnHit().Invoke();  // the target is gone: nothing to call
    EXPECT_EQ(heard, 1);
}

// Waits frame by frame until the target reads as none, then reports through the flag. The Ref is
// taken by value, so it lives in the coroutine's own frame across suspensions; `sawNone` is a
// plain pointer and must stay valid until the routine has finished.
eng::Routine WatchRef(eng::Ref<eng::GameObject> target, bool* sawNone) {
    while (target) co_await eng::NextFrame{};
    *sawNone = true;
}

TEST_F(PrefabTest, DestroyedInstancesReadAsNone) {
    eng::GameObject* copy = eng::Instantiate("Prefabs/Target");
    ASSERT_NE(copy, nullptr);
    // One handle each for the object, a component on it and a transform below it: destroying the
    // root has to empty all three.
    eng::Ref<eng::GameObject> root = copy;
    eng::Ref<Counter> counter = copy->GetComponent<Counter>();
    eng::Ref<eng::Transform> nozzle = copy->GetTransform().Find("Body/Nozzle");
    // The watcher is a separate object, so the routine it runs survives the destruction of the
    // copy.
    auto* watcher = world.CreateGameObject("Watcher")->AddComponent<Counter>();
    bool sawNone = false;
    world.Step(0.016f);
    watcher->StartRoutine(WatchRef(root, &sawNone));
    // Captures the Ref by value, so the check covers a copy of the handle as well as the handle
    // itself.
    auto check = [root] { return root.Get() == nullptr; };

    world.Destroy(copy);
    world.Step(0.016f);
    EXPECT_FALSE(root);
    EXPECT_FALSE(counter);
    EXPECT_FALSE(nozzle);
    EXPECT_TRUE(check());
    // Gives the routine one more frame to resume and see the empty handle, so the test does not
    // depend on whether routines run before or after destruction within a step.
    world.Step(0.016f);
    EXPECT_TRUE(sawNone);
}

TEST_F(PrefabTest, NestedTemplatesAreCopiedWithOverrides) {
    eng::LogCapture log;
    auto* outer = eng::Resources::Load<eng::Prefab>("Prefabs/Outer");
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << log.Text();
    eng::GameObject* copy = eng::Instantiate(*outer);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->Children().size(), 2u);
    // Children keep the order of the template. The first was given a new name and position where
    // it is nested; the second keeps the name Inner but is switched off.
    eng::GameObject& wheel = *copy->Children()[0];
    eng::GameObject& plain = *copy->Children()[1];
    EXPECT_EQ(wheel.Name(), "Wheel");
    EXPECT_EQ(plain.Name(), "Inner");
    EXPECT_FALSE(plain.ActiveSelf());
    EXPECT_TRUE(eng::Vec3::Approximately(wheel.GetTransform().LocalPosition(), {5, 0, 0}));
    EXPECT_EQ(wheel.GetComponent<Counter>()->Value(), 3);
    auto* outerMover = copy->GetComponent<Mover>();
    eng::GameObject* part = &wheel.GetTransform().Find("Part")->GetGameObject();
    // References of the outer template may reach into a nested one: this one leads to an object
    // below the wheel.
    EXPECT_EQ(outerMover->m_object.Get(), part);
    EXPECT_EQ(outerMover->m_counter.Get(), wheel.GetComponent<Counter>());
    // References inside the nested template ("." is its root) point into this copy of it.
    auto* innerMover = part->GetComponent<Mover>();
    EXPECT_EQ(innerMover->m_object.Get(), &wheel);
    EXPECT_EQ(innerMover->m_counter.Get(), wheel.GetComponent<Counter>());
    // The second nested copy has its own links. Its Part has to point at `plain` and not at the
    // wheel, and being inactive does not stop the relinking.
    auto* plainMover = plain.GetTransform().Find("Part")->GetGameObject().GetComponent<Mover>();
    EXPECT_EQ(plainMover->m_object.Get(), &plain);
}

TEST_F(PrefabTest, ATemplateContainingItselfIsAnError) {
    eng::LogCapture log;
    auto* prefab = eng::Resources::Load<eng::Prefab>("Prefabs/SelfNest");
    // A template that nests itself still loads. The error is logged and the nesting stops there,
    // so the load ends instead of recursing.
    ASSERT_NE(prefab, nullptr);
    EXPECT_TRUE(
        log.Contains("Resources/Prefabs/SelfNest.json: Loop/GameObject: prefab: 'Prefabs/SelfNest' contains itself"))
        << log.Text();
    // The root has a single child, so the rest of the template is kept around the refused nesting.
    EXPECT_EQ(prefab->Root()->Children().size(), 1u);
}

TEST_F(PrefabTest, FaultyTemplatesReportEachProblemAndLoadTheRest) {
    eng::LogCapture log;
    auto* prefab = eng::Resources::Load<eng::Prefab>("Prefabs/Faulty");
    ASSERT_NE(prefab, nullptr);
    EXPECT_TRUE(log.Contains("Resources/Prefabs/Faulty.json: Faulty: unknown component type 'NoSuchType'"))
        << log.Text();
    // The newline at the end pins the end of the message; extra text after the quoted value would
    // fail the check.
    EXPECT_TRUE(log.Contains("Resources/Prefabs/Faulty.json: Faulty/Child: m_int: expected an integer, got \"ten\"\n"))
        << log.Text();
    EXPECT_TRUE(
        log.Contains("Resources/Prefabs/Faulty.json: Faulty/Child: m_object: no object at 'Nowhere' in the template"))
        << log.Text();
    EXPECT_TRUE(log.Contains("Resources/Prefabs/Faulty.json: Faulty/Child: m_mover: 'Counter' is not a Mover"))
        << log.Text();
    EXPECT_TRUE(
        log.Contains("Resources/Prefabs/Faulty.json: Faulty/Child: m_onPress[0]: no method 'NoSuchMethod' on a "
                     "component of 'Child'"))
        << log.Text();
    // Five faults are checked above and exactly five errors are allowed, so none may be reported
    // twice and no follow-up error may appear.
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 5) << log.Text();
    eng::GameObject* root = prefab->Root();
    EXPECT_EQ(root->GetComponent<Counter>()->Value(), 9);
    // The component of unknown type is left out entirely; nothing is put in its place.
    EXPECT_EQ(root->Components().size(), 2u);  // the transform and the counter
    auto* mover = root->GetTransform().Find("Child")->GetGameObject().GetComponent<Mover>();
    ASSERT_NE(mover, nullptr);
    // A field that fails to read keeps its default, here 0, while the valid m_float of the same
    // component is still read.
    EXPECT_EQ(mover->m_int, 0);
    EXPECT_FLOAT_EQ(mover->m_float, 1.5f);
    EXPECT_FALSE(mover->m_object);
}

TEST_F(PrefabTest, MissingTemplateAtInstantiateIsNull) {
    eng::LogCapture log;
    EXPECT_EQ(eng::Instantiate("Prefabs/Nope"), nullptr);
    EXPECT_TRUE(log.Contains("no resource at 'Prefabs/Nope'")) << log.Text();
    // A failed Instantiate must not leave a half-made object in the world.
    EXPECT_EQ(world.Roots().size(), 0u);
}

TEST_F(PrefabTest, LiveCopiesAndComponentCopies) {
    eng::GameObject* original = eng::Instantiate("Prefabs/Target");
    ASSERT_NE(original, nullptr);
    // Changes the live object so that it differs from its template: 42 + 8 = 50. Finding 50 in the
    // copy proves that it was taken from the object's present state and not from the prefab.
    original->GetComponent<Counter>()->Add(8);
    eng::Transform* parent = &world.CreateGameObject("Parent")->GetTransform();
    eng::GameObject* copy = eng::Instantiate(*original, parent);
    ASSERT_NE(copy, nullptr);
    // Copies of a live object get "(Clone)" added to their name; copies made from a prefab keep
    // the template's name.
    EXPECT_EQ(copy->Name(), "Target(Clone)");
    EXPECT_EQ(copy->GetTransform().Parent(), parent);
    EXPECT_EQ(copy->GetComponent<Counter>()->Value(), 50);
    auto* mover = copy->GetTransform().Find("Body")->GetGameObject().GetComponent<Mover>();
    EXPECT_EQ(mover->m_object.Get(), copy);

    // A pool copies a template's component and gets the copy's matching component back.
    auto* prefab = eng::Resources::Load<eng::Prefab>("Prefabs/Target");
    const Mover& templateMover = *prefab->Root()->GetTransform().Find("Body")->GetGameObject().GetComponent<Mover>();
    // Passing a component copies the object that owns it, here Body with its children but not the
    // root above, and returns the matching component of the new object.
    Mover* pooled = eng::Instantiate(templateMover);
    ASSERT_NE(pooled, nullptr);
    EXPECT_NE(pooled, &templateMover);
    EXPECT_EQ(pooled->GetGameObject().Name(), "Body");
    EXPECT_EQ(pooled->GetGameObject().GetWorld(), &world);
    EXPECT_EQ(pooled->m_mover.Get(), pooled);
    // Body is the top of this copy, so Nozzle is found directly below it, without the "Body/"
    // prefix used from the template's root.
    EXPECT_EQ(pooled->m_transform.Get(), pooled->GetTransform().Find("Nozzle"));
    // Outside the copied object: still the prototype's.
    EXPECT_EQ(pooled->m_object.Get(), prefab->Root());
}

TEST_F(PrefabTest, PlacedCopiesAreWhereAwakeLooks) {
    auto* prefab = eng::Resources::Load<eng::Prefab>("Prefabs/Inner");
    ASSERT_NE(prefab, nullptr);
    eng::GameObject* parentObject = world.CreateGameObject("Turntable");
    // The parent is moved and turned so that world and local values differ; with a parent at the
    // origin, mixing them up would go unnoticed.
    parentObject->GetTransform().SetPosition({10, 0, 0});
    parentObject->GetTransform().SetRotation(eng::Quat::Euler(0, 90, 0));
    eng::Quaternion rotation = eng::Quat::Euler(0, 90, 0);
    // Position and rotation are in world space even when a parent is given.
    eng::GameObject* copy = eng::Instantiate(*prefab, eng::Vector3(10, 1, 0), rotation, &parentObject->GetTransform());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetTransform().Parent(), &parentObject->GetTransform());
    EXPECT_TRUE(eng::Vec3::Approximately(copy->GetTransform().Position(), {10, 1, 0}, 1e-4f));
    // World (10, 1, 0) less the parent's (10, 0, 0) is (0, 1, 0), and a turn about the Y axis
    // leaves that offset as it is. The copy has the same world rotation as its parent, so its
    // local rotation comes out as identity.
    EXPECT_TRUE(eng::Vec3::Approximately(copy->GetTransform().LocalPosition(), {0, 1, 0}, 1e-4f));
    EXPECT_LT(eng::Quat::Angle(copy->GetTransform().LocalRotation(), eng::Quat::Identity()), 0.01f);
}

TEST_F(PrefabTest, ClassesWithoutTheirOwnTypeRecordAreNotCopiedAsTheirBase) {
    eng::GameObject* original = world.CreateGameObject("Spinners");
    original->AddComponent<testns::Spinner>()->speed = 2;
    // A subclass with no type record of its own. Copying it through the record of Spinner would
    // silently turn it into a plain Spinner.
    original->AddComponent<testns::FastSpinner>();
    eng::LogCapture log;
    eng::GameObject* copy = eng::Instantiate(*original);
    ASSERT_NE(copy, nullptr);
    // One Spinner means the subclass was skipped; copied as its base it would make two. The copy
    // as a whole still succeeds, and the loss is logged.
    EXPECT_EQ(copy->GetComponents<testns::Spinner>().size(), 1u);
    EXPECT_FLOAT_EQ(copy->GetComponent<testns::Spinner>()->speed, 2.0f);
    EXPECT_TRUE(log.Contains("a component of a class derived from testns::Spinner can't be copied")) << log.Text();
}

TEST_F(PrefabTest, SaveWritesChangedFieldsAndKeepsTheRest) {
    auto* prefab = eng::Resources::Load<eng::Prefab>("Prefabs/Editable");
    ASSERT_NE(prefab, nullptr);
    auto* mover = prefab->Root()->GetComponent<Mover>();
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->m_points.size(), 2u);
    // Edits the prototype directly, since Save writes the prototype's present state.
    mover->m_points.push_back({2, 3, 4});
    mover->m_int = 12;
    {
        eng::LogCapture log;
        ASSERT_TRUE(prefab->Save()) << log.Text();
    }
    const std::filesystem::path file = content.Path() / "Resources" / "Prefabs" / "Editable.json";
    std::string text = ReadFile(file);
    // ordered_json keeps keys in file order. The plain json type sorts them, which would make the
    // check on the first key meaningless.
    auto doc = nlohmann::ordered_json::parse(text);
    EXPECT_EQ(doc["editorNote"], "kept by the tools");
    EXPECT_EQ(doc.begin().key(), "editorNote");  // key order kept
    auto& entry = doc["template"]["components"][0];
    // Keys that the engine does not know have to survive a save, because other tools may keep data
    // there.
    EXPECT_EQ(entry["customTool"]["x"], 1);
    EXPECT_EQ(entry["fields"]["m_color"], "#FF8000");  // unchanged: written as it was
    // The field is a float, and 0.1f widened to double is about 0.100000001. Equality with 0.1
    // shows that this rounding did not reach the file.
    EXPECT_EQ(entry["fields"]["m_float"], 0.1);
    EXPECT_EQ(entry["fields"]["m_int"], 12);
    EXPECT_EQ(entry["fields"]["m_points"].size(), 3u);
    EXPECT_EQ(doc["template"]["children"][0]["transform"]["pivot"], "kept");
    EXPECT_FALSE(entry["fields"].contains("m_rect"));  // never set, still at its default
    // No file with ".tmp" in its name may be left beside the saved one.
    for (const auto& dirEntry : std::filesystem::directory_iterator(file.parent_path()))
        EXPECT_EQ(dirEntry.path().filename().string().find(".tmp"), std::string::npos) << dirEntry.path();

    // Empties the cache so that the next Load reads the saved file. `prefab` and `mover` must not
    // be used after this.
    eng::Resources::UnloadAll();
    auto* reloaded = eng::Resources::Load<eng::Prefab>("Prefabs/Editable");
    ASSERT_NE(reloaded, nullptr);
    auto* again = reloaded->Root()->GetComponent<Mover>();
    ASSERT_EQ(again->m_points.size(), 3u);
    EXPECT_TRUE(eng::Vec3::Approximately(again->m_points[2], {2, 3, 4}));
    EXPECT_EQ(again->m_int, 12);
    // The file's green value is hex 80, which is 128, and 128 / 255 is about 0.502.
    EXPECT_NEAR(again->m_color.g, 128.0f / 255.0f, 1e-6f);
}

TEST_F(PrefabTest, SaveFromALiveInstance) {
    auto* prefab = eng::Resources::Load<eng::Prefab>("Prefabs/Editable");
    ASSERT_NE(prefab, nullptr);
    eng::GameObject* instance = eng::Instantiate(*prefab);
    ASSERT_NE(instance, nullptr);
    instance->GetTransform().SetLocalPosition({9, 9, 9});  // where it was placed: not taken
    eng::Transform* sud = instance->GetTransform().Find("Sud");
    sud->SetLocalPosition({0.5f, 2, 0});
    instance->GetComponent<Mover>()->m_points = {{7, 7, 7}};
    // A live pointer to a child of the instance. Saving has to turn it into a path relative to the
    // root, "Sud", for it to mean anything in the file.
    instance->GetComponent<Mover>()->m_object = &sud->GetGameObject();
    ASSERT_TRUE(prefab->SaveFrom(*instance));

    // Forces a read from disk. The instance belongs to the world and not to the cache, so it stays
    // usable for the refused save at the end.
    eng::Resources::UnloadAll();
    auto* reloaded = eng::Resources::Load<eng::Prefab>("Prefabs/Editable");
    ASSERT_NE(reloaded, nullptr);
    eng::GameObject* root = reloaded->Root();
    // The root's position still comes from the template, while the child's new position was saved.
    EXPECT_TRUE(eng::Vec3::Approximately(root->GetTransform().LocalPosition(), {0, 0, 0}));
    EXPECT_TRUE(eng::Vec3::Approximately(root->GetTransform().Find("Sud")->LocalPosition(), {0.5f, 2, 0}));
    auto* mover = root->GetComponent<Mover>();
    ASSERT_EQ(mover->m_points.size(), 1u);
    EXPECT_TRUE(eng::Vec3::Approximately(mover->m_points[0], {7, 7, 7}));
    EXPECT_EQ(mover->m_object.Get(), &root->GetTransform().Find("Sud")->GetGameObject());
    std::string text = ReadFile(content.Path() / "Resources" / "Prefabs" / "Editable.json");
    EXPECT_NE(text.find("\"m_object\": \"Sud\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"pivot\": \"kept\""), std::string::npos) << text;

    // An instance that no longer has the template's shape is refused.
    instance->GetComponent<Mover>()->GetGameObject().AddComponent<Counter>();
    // The instance now has a Counter that the template lacks, so its parts no longer pair up one
    // to one with the template's, and SaveFrom has to return false.
    eng::LogCapture log;
    EXPECT_FALSE(reloaded->SaveFrom(*instance));
    EXPECT_TRUE(log.Contains("no longer has the template's components and children")) << log.Text();
}

}  // namespace
