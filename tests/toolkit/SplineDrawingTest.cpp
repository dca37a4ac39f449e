// Lines along splines and patterns, objects placed along splines: counts, ends, templates with
// and without a line renderer, missing references and absurd densities from content.
#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/content/Prefab.h"
#include "platform/content/Resources.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/graphics/LineRenderer.h"
#include "tests/toolkit/ToolkitFixture.h"
#include "toolkit/PatternMovement.h"
#include "toolkit/Spline.h"
#include "toolkit/SplineDrawing.h"

namespace {
namespace fs = std::filesystem;
using eng::Vector3;
using namespace PLGameplay;
using toolkittest::ExpectNear;

// A content root of the test's own with a few templates.
class SplineDrawingTest : public toolkittest::WorldTest {
protected:
    // The process id in this path keeps test processes running at the same time from deleting each
    // other's templates.
    fs::path root;
    fs::path previousRoot;
    // The template files are written before the content root is switched, and what was loaded
    // under the old root is dropped first. A test body then finds its templates on disk and
    // nothing loaded earlier under the same names.
    void SetUp() override {
        // The content root is static state that outlives the test, so it must be read here, before
        // SetContentRoot replaces it. TearDown puts it back.
        previousRoot = eng::Resources::ContentRoot();
        root = fs::path(::testing::TempDir()) / ("toolkit_drawing_" + std::to_string(::getpid()));
        // Process ids are reused, so a run that died before TearDown can have left this directory
        // behind.
        fs::remove_all(root);
        // An ofstream does not create missing directories. Without this, Write would fail silently
        // and the templates would be missing.
        fs::create_directories(root / "Resources" / "Prefabs");
        Write(
            "Line",
            R"({"template": {"name": "Line", "components": [{"type": "LineRenderer", "fields": {"widthMultiplier": 0.3}}]}})");
        Write("Empty", R"({"template": {"name": "Empty"}})");
        Write("Marker", R"({"template": {"name": "Marker"}})");
        eng::Resources::UnloadAll();
        eng::Resources::SetContentRoot(root);
    }
    // Loaded templates go before the root they came from, and the files are deleted once nothing
    // points at them any more.
    void TearDown() override {
        eng::Resources::UnloadAll();
        eng::Resources::SetContentRoot(previousRoot);
        fs::remove_all(root);
    }
    void Write(const std::string& name, const std::string& text) {
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement, before a Load can read it.
        std::ofstream(root / "Resources" / "Prefabs" / (name + ".json")) << text;
    }
    // The name is relative to the Resources directory and has no extension: "Line" becomes
    // Prefabs/Line, the file Write made as Resources/Prefabs/Line.json.
    eng::Prefab* Template(const std::string& name) { return eng::Resources::Load<eng::Prefab>("Prefabs/" + name); }
    // The caller picks the object: the drawer tests put the spline beside the drawer, while the
    // placer test gives it an object of its own. With the default points a position on the curve
    // is (1 + 3t, 0, 0), which the expected values below rely on.
    Spline* MakeSpline(eng::GameObject* o) {
        auto* s = o->AddComponent<Spline>();  // the reset spline: x from 1 to 4
        return s;
    }
};

TEST_F(SplineDrawingTest, DrawerSamplesAccuracyPlusOnePoints) {
    // The count is floor(accuracy) + 1: 2.5 gives 3 points and 0 gives the start alone. At -1 the
    // sum is 0, so the line is made but stays empty.
    struct Case {
        float accuracy;
        int points;
    } cases[] = {{100, 101}, {10, 11}, {2.5f, 3}, {0, 1}, {-1, 0}};
    for (const Case& c : cases) {
        eng::GameObject* o = Make("Drawn");
        Spline* spline = MakeSpline(o);
        auto* drawer = o->AddComponent<SplineDrawer>();
        drawer->SetSpline(spline);
        drawer->SetAccuracy(c.accuracy);
        Step();
        eng::LineRenderer* line = drawer->LineRender();
        ASSERT_NE(line, nullptr);
        // No template is set here, so the drawer makes its own line object under itself, with this
        // fixed name.
        EXPECT_EQ(line->GetGameObject().Name(), "LineRender");
        EXPECT_EQ(&line->GetTransform().Parent()->GetGameObject(), o);
        // This has to be an ASSERT, since the positions read below are indexed by the expected
        // count.
        ASSERT_EQ(line->PositionCount(), c.points) << "accuracy " << c.accuracy;
        if (c.points > 0) ExpectNear(line->GetPosition(0), {1, 0, 0}, 1e-5f);
        // The last sample is at t = floor(accuracy) / accuracy: the end for whole accuracies.
        if (c.points > 1) {
            // For accuracy 2.5 this is 2 / 2.5 = 0.8, so the last point lies at x = 3.4, short of
            // the end at 4.
            const float t = std::floor(c.accuracy) / c.accuracy;
            ExpectNear(line->GetPosition(c.points - 1), {1 + 3 * t, 0, 0}, 1e-3f);
        }
    }
}

TEST_F(SplineDrawingTest, DrawerTemplatesAndRealtimeUpdates) {
    // A template with a line renderer: its own settings stay, the points are the spline's.
    eng::GameObject* a = Make("WithTemplate");
    Spline* spline = MakeSpline(a);
    auto* drawer = a->AddComponent<SplineDrawer>();
    drawer->SetSpline(spline);
    drawer->SetAccuracy(4);
    drawer->SetLineTemplate(Template("Line"));
    drawer->SetUpdateInRealtime(true);
    Step();
    ASSERT_NE(drawer->LineRender(), nullptr);
    EXPECT_EQ(drawer->LineRender()->GetGameObject().Name(), "Line");
    // The width comes from the template's file, which shows that the drawer fills in points
    // without resetting the renderer's other fields.
    EXPECT_FLOAT_EQ(drawer->LineRender()->WidthMultiplier(), 0.3f);
    EXPECT_EQ(drawer->LineRender()->PositionCount(), 5);
    // Edited points show after the next physics step.
    spline->SetControlPoint(3, {4, 2, 0});
    // The frame is longer than the default 1/60 s so that a physics step falls inside it; the
    // redraw depends on one.
    Step(0.05f);
    // With accuracy 4 the sample at index 4 is t = 1, where the curve meets its last control point
    // exactly.
    ExpectNear(drawer->LineRender()->GetPosition(4), {4, 2, 0}, 1e-5f);

    // A template without one draws nothing, and no fallback line is made.
    eng::GameObject* b = Make("WithEmptyTemplate");
    auto* empty = b->AddComponent<SplineDrawer>();
    empty->SetSpline(MakeSpline(b));
    empty->SetLineTemplate(Template("Empty"));
    Step();
    EXPECT_EQ(empty->LineRender(), nullptr);
    // The copy of the template stays as the one child. A fallback line would make the count 2.
    EXPECT_EQ(b->GetTransform().ChildCount(), 1);
    EXPECT_EQ(b->GetTransform().GetChild(0)->GetGameObject().Name(), "Empty");
}

TEST_F(SplineDrawingTest, MissingReferencesAreReported) {
    // The capture must exist before Step, because the missing references are reported during that
    // step.
    eng::LogCapture log;
    eng::GameObject* o = Make("Drawer");
    auto* drawer = o->AddComponent<SplineDrawer>();
    auto* placer = o->AddComponent<SplinePlacer>();
    Step();
    EXPECT_EQ(drawer->LineRender(), nullptr);
    EXPECT_TRUE(log.Contains("Drawer: Spline is null")) << log.Text();
    EXPECT_TRUE(log.Contains("Object to spawn on spline is null")) << log.Text();
    EXPECT_TRUE(placer->Placed().empty());
    EXPECT_EQ(o->GetTransform().ChildCount(), 0);
}

TEST_F(SplineDrawingTest, PlacerPlacesCeilDensityCopies) {
    // The copies stand at t = i / density for i below ceil(density). Density 2.5 gives three, at t
    // = 0, 0.4 and 0.8, so x = 1, 2.2 and 3.4. Unlike the drawer's points, they do not reach the
    // end at a whole density: 3 stops at t = 2/3, x = 3.
    struct Case {
        float density;
        std::vector<float> xs;  // x = 1 + 3t on the reset spline
    } cases[] = {
        {3, {1, 2, 3}}, {2.5f, {1, 2.2f, 3.4f}}, {1, {1}}, {0, {}}, {-2, {}},
    };
    for (const Case& c : cases) {
        eng::GameObject* o = Make("Placer");
        o->GetTransform().SetPosition({0, 5, 0});  // the copies still go where the spline says
        auto* placer = o->AddComponent<SplinePlacer>();
        placer->SetSpline(MakeSpline(Make("Path")));
        placer->SetObjectToSpawn(Template("Marker"));
        placer->SetDensity(c.density);
        Step();
        ASSERT_EQ(placer->Placed().size(), c.xs.size()) << "density " << c.density;
        for (size_t i = 0; i < c.xs.size(); ++i) {
            eng::GameObject* copy = placer->Placed()[i].Get();
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(copy->GetTransform().Parent(), &o->GetTransform());
            // The parent stands at y = 5 and the copy still has world y = 0, so placement is in
            // world space. A local position would be off by 5.
            ExpectNear(copy->GetTransform().Position(), {c.xs[i], 0, 0}, 1e-4f);
        }
    }
}

TEST_F(SplineDrawingTest, PlacedCopiesFaceAlongTheSpline) {
    eng::GameObject* path = Make("Path");
    auto* spline = path->AddComponent<Spline>();
    // Seven points make two cubic segments that share the point (0, 0, 3). The direction jumps
    // there from +z to +x, so the copy at t = 0.5 shows which segment owns the joint.
    spline->SetPoints({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {1, 0, 3}, {2, 0, 3}, {3, 0, 3}});
    struct Case {
        SplinePlacer::DirectionVector up;
        Vector3 expectedUp;
    } cases[] = {{SplinePlacer::DirectionVector::UP, {0, 1, 0}}, {SplinePlacer::DirectionVector::DOWN, {0, -1, 0}}};
    for (const Case& c : cases) {
        eng::GameObject* o = Make("Placer");
        auto* placer = o->AddComponent<SplinePlacer>();
        placer->SetSpline(spline);
        placer->SetObjectToSpawn(Template("Marker"));
        placer->SetDensity(2);
        placer->SetFaceDirection(true);
        placer->SetRotationDirection(c.up);
        Step();
        ASSERT_EQ(placer->Placed().size(), 2u);
        const eng::Transform& first = placer->Placed()[0]->GetTransform();
        const eng::Transform& second = placer->Placed()[1]->GetTransform();
        ExpectNear(first.Forward(), {0, 0, 1}, 1e-4f);   // the first segment runs along +z
        ExpectNear(second.Forward(), {1, 0, 0}, 1e-4f);  // t = 0.5 starts the second, along +x
        // DOWN turns the copy upside down about its direction of travel; the forward checks above
        // are the same for both cases.
        ExpectNear(first.Up(), c.expectedUp, 1e-4f);
    }
}

// A spline whose object is moved, turned and scaled: the copies sit on the curve as it stands in
// the world and face along it there, whichever space the spline answers in (a spline in world
// space is not moved twice).
TEST_F(SplineDrawingTest, PlacedCopiesSitOnTheCurveWhereverItsObjectStands) {
    for (const bool worldSpace : {false, true}) {
        SCOPED_TRACE(worldSpace ? "world space" : "local space");
        eng::GameObject* path = Make("Path");
        path->GetTransform().SetPosition({2, 3, -1});
        path->GetTransform().SetRotation(eng::Quat::Euler({0, 90, 0}));
        // The uneven scale reveals the order of operations. Local (1, 0, 0) scaled and then turned
        // is (0, 0, -2); turned first and then scaled it would be (0, 0, -3).
        path->GetTransform().SetLocalScale({2, 1, 3});
        auto* spline = path->AddComponent<Spline>();
        // Evenly spaced control points on a line make the position linear in t, x = 3t, so equal
        // steps in t are equal distances.
        spline->SetPoints({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
        spline->SetInWorldSpace(worldSpace);
        eng::GameObject* o = Make("Placer");
        o->GetTransform().SetPosition({0, 5, 0});
        auto* placer = o->AddComponent<SplinePlacer>();
        placer->SetSpline(spline);
        placer->SetObjectToSpawn(Template("Marker"));
        placer->SetDensity(3);
        placer->SetFaceDirection(true);
        Step();
        ASSERT_EQ(placer->Placed().size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            const float x = static_cast<float>(i);  // t = i / 3 on a straight curve from 0 to 3
            // Local +x is turned to -z and doubled.
            const eng::Transform& copy = placer->Placed()[i]->GetTransform();
            // For i = 2 this is (2, 3, -1) + (0, 0, -4) = (2, 3, -5), with nothing of the placer's
            // own height of 5 in it.
            ExpectNear(copy.Position(), Vector3(2, 3, -1) + Vector3(0, 0, -2 * x), 1e-4f);
            ExpectNear(copy.Forward(), {0, 0, -1}, 1e-4f);
        }
    }
}

TEST_F(SplineDrawingTest, AbsurdCountsFromContentAreCut) {
    eng::LogCapture log;
    eng::GameObject* o = Make("Huge");
    auto* drawer = o->AddComponent<SplineDrawer>();
    drawer->SetSpline(MakeSpline(o));
    // This is beyond the range of an int, so the limit has to apply before the value becomes a
    // count.
    drawer->SetAccuracy(1e12f);
    auto* placer = o->AddComponent<SplinePlacer>();
    placer->SetSpline(o->GetComponent<Spline>());
    placer->SetObjectToSpawn(Template("Marker"));
    placer->SetDensity(1e9f);
    Step();
    ASSERT_NE(drawer->LineRender(), nullptr);
    EXPECT_EQ(drawer->LineRender()->PositionCount(), static_cast<int>(SplineDrawer::MAX_ACCURACY) + 1);
    EXPECT_EQ(placer->Placed().size(), static_cast<size_t>(SplinePlacer::MAX_DENSITY));
    // One error comes from each of the two components, not one for each point or copy cut.
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 2) << log.Text();
}

TEST_F(SplineDrawingTest, PatternDrawerDrawsPositionMovementsOnly) {
    struct Case {
        const char* name;
        bool useTemplate;
        const char* templateName;
        size_t lines;
    } cases[] = {
        {"own lines", false, "", 2},
        {"template lines", true, "Line", 2},
        {"template without a line", true, "Empty", 0},
    };
    for (const Case& c : cases) {
        eng::GameObject* o = Make("Patterned");
        // The object stays inactive until the movements and the template are in place, so the
        // drawer does not start on a half-built object.
        o->SetActive(false);
        auto add = [o](PatternMovement::TYPE type, Vector3 a, Vector3 b) {
            auto* mv = o->AddComponent<PatternMovement>();
            mv->SetPatternType(type);
            mv->SetInitial(a);
            mv->SetEnd(b);
        };
        add(PatternMovement::TYPE::POSITION, {0, 0, 0}, {0, 2, 0});
        // The rotation sits between the two position movements, so a drawer that counted it would
        // shift the second line.
        add(PatternMovement::TYPE::ROTATION, {0, 0, 0}, {0, 90, 0});
        add(PatternMovement::TYPE::POSITION, {0, 2, 0}, {3, 2, 0});
        auto* drawer = o->AddComponent<PatternDrawer>();
        if (c.useTemplate) drawer->SetLineTemplate(Template(c.templateName));
        o->SetActive(true);
        Step();
        ASSERT_EQ(drawer->Lines().size(), c.lines) << c.name;
        if (c.lines == 2) {
            // The tolerance is 0 because the end points should be the movement's own values,
            // passed on without arithmetic.
            ExpectNear(drawer->Lines()[0]->GetPosition(1), {0, 2, 0}, 0, c.name);
            ExpectNear(drawer->Lines()[1]->GetPosition(0), {0, 2, 0}, 0, c.name);
            ExpectNear(drawer->Lines()[1]->GetPosition(1), {3, 2, 0}, 0, c.name);
        }
        // The rotation adds no child. With the "Empty" template both copies are still made,
        // although neither yields a line.
        EXPECT_EQ(o->GetTransform().ChildCount(), 2) << c.name;  // one copy or line per position movement
    }
}

TEST_F(SplineDrawingTest, ChunkEndPointAndCleanUp) {
    eng::GameObject* o = Make("Chunk");
    auto* chunk = o->AddComponent<Chunk>();
    EXPECT_EQ(chunk->EndPoint(), Vector3(0));
    EXPECT_TRUE(chunk->DrawGizmos());
    // The raw pointer must not be used once the object is destroyed; the reference can still be
    // asked and then reads as false.
    eng::Ref<eng::GameObject> ref(o);
    chunk->HandleCleanChunks();
    Step();
    EXPECT_FALSE(ref);
}

}  // namespace
