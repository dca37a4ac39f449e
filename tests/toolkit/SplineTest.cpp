// The Bezier spline: evaluation by parameter and by length, length, editing with modes and
// loop, closest point, and content that does not make a whole spline.
#include <cmath>
#include <vector>

#include "platform/content/Reflection.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "tests/toolkit/ToolkitFixture.h"
#include "toolkit/Spline.h"

namespace {
using eng::Vector3;
using PLGameplay::Spline;
using Mode = Spline::BezierControlPointMode;
using toolkittest::ExpectNear;

// Checks a Bezier spline component through its public interface: evaluation, measurement, editing
// under handle modes and loop, and survival of malformed content. Splines are mostly built from
// anchors that Polyline expands with evenly spaced handles, so that expected positions can be
// worked out by hand. Points are stored as anchor, handle, handle, anchor, so n segments take 3n +
// 1 points and anchors sit at indices divisible by three. Points and flags are set while the
// object is inactive and then it is activated, because waking is when the spline prepares its
// length table.
class SplineTest : public toolkittest::WorldTest {
protected:
    // A spline woken with these points (the length table is built when it wakes).
    Spline* MakeSpline(std::vector<Vector3> points, bool distributed = false) {
        eng::GameObject* o = Make("Spline");
        // Keeps the component from waking when it is added. On an active object it would wake
        // inside AddComponent, before the points and the distributed flag are set.
        o->SetActive(false);
        auto* s = o->AddComponent<Spline>();
        s->Points() = std::move(points);
        s->SetDistributedEvaluation(distributed);
        o->SetActive(true);
        return s;
    }
    // Straight segments: handles a third of the way along each.
    static std::vector<Vector3> Polyline(const std::vector<Vector3>& anchors) {
        // The first anchor goes in once and each further anchor adds three points, so three
        // anchors give seven points with anchors at 0, 3 and 6. At least one anchor is needed,
        // since the first is read unchecked.
        std::vector<Vector3> p{anchors[0]};
        for (size_t i = 1; i < anchors.size(); ++i) {
            const Vector3 a = anchors[i - 1], b = anchors[i];
            // Handles at one and two thirds make the cubic linear in its parameter. From (0, 0, 0)
            // to (3, 0, 0) they lie at x = 1 and x = 2, and the segment is x = 3t.
            p.push_back(a + (b - a) / 3.0f);
            p.push_back(a + (b - a) * (2.0f / 3.0f));
            p.push_back(b);
        }
        return p;
    }
};

// The reset curve is x = 1 + 3t, so t = 0.5 gives 2.5 and both the length and the derivative are
// 3. Parameters outside 0 to 1 behave like the nearer end, for position and velocity alike.
TEST_F(SplineTest, ResetSplineEvaluatesAndMeasuresAlongTheXAxis) {
    Spline* s = MakeSpline({});  // no points: created as the reset spline
    ASSERT_EQ(s->ControlPointCount(), 4);
    EXPECT_EQ(s->CurveCount(), 1);
    struct Case {
        float t;
        Vector3 expected;
    } cases[] = {
        {-1.0f, {1, 0, 0}}, {0.0f, {1, 0, 0}}, {0.5f, {2.5f, 0, 0}}, {1.0f, {4, 0, 0}}, {7.0f, {4, 0, 0}},
    };
    for (const Case& c : cases) ExpectNear(s->GetPoint(c.t), c.expected, 1e-5f, "t=" + std::to_string(c.t));
    EXPECT_NEAR(s->GetLengthApproximately(0, 1, 100), 3.0f, 1e-3f);
    EXPECT_NEAR(s->GetLengthApproximately(1, 0, 100), 3.0f, 1e-3f);  // the ends in either order
    // An empty range has to measure exactly zero, hence the comparison without tolerance.
    EXPECT_EQ(s->GetLengthApproximately(0.4f, 0.4f, 100), 0.0f);
    ExpectNear(s->GetVelocity(0.5f), {3, 0, 0}, 1e-4f);
    ExpectNear(s->GetVelocity(2.0f), {3, 0, 0}, 1e-4f);
}

TEST_F(SplineTest, LastAnchorAndBeyondEndTheLastSegment) {
    Spline* s = MakeSpline(Polyline({{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {5, 2, 0}}));
    ASSERT_EQ(s->CurveCount(), 3);
    // Scaling t = 1 by three segments gives 3, one past the last segment index of 2, so the end
    // must resolve to the end of segment 2.
    ExpectNear(s->GetPoint(1.0f), {5, 2, 0}, 1e-5f);
    ExpectNear(s->GetPoint(1.5f), {5, 2, 0}, 1e-5f);
    ExpectNear(s->GetPoint(-0.5f), {0, 0, 0}, 1e-5f);
    // Raw evaluation puts anchor k at k / n.
    ExpectNear(s->GetPoint(1.0f / 3.0f), {1, 0, 0}, 1e-4f);
    // In float, k / 3 may fall just before or just after the joint. Both neighbouring segments
    // share that anchor, so either choice gives the same position within the tolerance.
    ExpectNear(s->GetPoint(2.0f / 3.0f), {1, 2, 0}, 1e-4f);
    // The tangent of the second (vertical) segment.
    ExpectNear(eng::Vec3::Normalized(s->GetVelocity(0.5f)), {0, 1, 0}, 1e-4f);
}

TEST_F(SplineTest, LengthTableMapsTheParameterToShareOfLength) {
    // The first segment three times as long as the second.
    Spline* s = MakeSpline(Polyline({{0, 0, 0}, {3, 0, 0}, {4, 0, 0}}), true);
    const auto& d = s->SegmentDistribution();
    ASSERT_EQ(d.size(), 2u);
    // The lengths 3 and 1 add up to 4, which gives shares of 0.75 and 0.25. With distribution on,
    // the joint therefore sits at t = 0.75 instead of the raw 0.5.
    EXPECT_NEAR(d[0], 0.75f, 0.01f);
    EXPECT_NEAR(d[1], 0.25f, 0.01f);
    // The shares come from approximate measurement, so distributed positions get a wide tolerance.
    // The raw call below passes false, bypasses the table and can be checked tightly.
    ExpectNear(s->GetPoint(0.75f), {3, 0, 0}, 0.05f);                // distributed
    ExpectNear(s->GetPointInternal(0.5f, false), {3, 0, 0}, 1e-4f);  // raw
    // Constant speed: equal parameter steps cover equal lengths.
    for (float t = 0.0f; t < 1.0f; t += 0.125f) EXPECT_NEAR(s->GetPoint(t).x, 4.0f * t, 0.06f) << "t=" << t;
    // The end stays exact even though the table is approximate: rounding in the shares must not
    // stop the curve short of its last anchor.
    ExpectNear(s->GetPoint(1.0f), {4, 0, 0}, 1e-5f);
}

// The step is 1 / accuracy held between 0.001 and 0.2: 10 gives 0.1, 2 would give 0.5 and is cut
// to 0.2, and 5000 is held at 0.001. Zero, negative and NaN accuracies also give 0.2, so a
// sampling loop still gets a step it can advance by.
TEST_F(SplineTest, AccuracyToStepSize) {
    struct Case {
        float accuracy, step;
    } cases[] = {{0, 0.2f},    {-3, 0.2f},     {2, 0.2f},      {5, 0.2f},  {10, 0.1f},
                 {100, 0.01f}, {1000, 0.001f}, {5000, 0.001f}, {NAN, 0.2f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Spline::AccuracyToStepSize(c.accuracy), c.step) << "accuracy " << c.accuracy;
}

TEST_F(SplineTest, ATinyRangeIsMeasuredWithoutHanging) {
    Spline* s = MakeSpline({});
    // The next float after 0.5 is only about 6e-8 away, far less than the step of 0.001 for this
    // accuracy. Adding a fraction of such a range to a float can leave it unchanged, and a loop
    // waiting for it to reach the end would never finish.
    const float a = 0.5f, b = std::nextafter(0.5f, 1.0f);
    EXPECT_NEAR(s->GetLengthApproximately(a, b, 5000), 0.0f, 1e-5f);
}

// An anchor takes its adjoining handles along by the same offset, which keeps the tangents through
// it. In a loop points 0 and 6 are one joint, so moving either one also moves the other and both
// handles 1 and 5, while the remaining points stay put.
TEST_F(SplineTest, MovingAnAnchorCarriesItsHandles) {
    struct Case {
        const char* name;
        bool loop;
        int index;
        std::vector<int> movedAlong;  // points that move by the same offset
    } cases[] = {
        {"inner anchor", false, 3, {2, 3, 4}},
        {"first anchor", false, 0, {0, 1}},
        {"last anchor", false, 6, {5, 6}},
        {"loop, first anchor", true, 0, {0, 1, 5, 6}},
        {"loop, last anchor", true, 6, {0, 1, 5, 6}},
    };
    for (const Case& c : cases) {
        Spline* s = MakeSpline(Polyline({{0, 0, 0}, {3, 0, 0}, {3, 3, 0}}));
        if (c.loop) {
            s->SetLoop(true);
            ExpectNear(s->GetControlPoint(6), s->GetControlPoint(0), 0, c.name);
        }
        // Copied after SetLoop, which has already brought the two end anchors together. An earlier
        // copy would count that change as part of the edit.
        const std::vector<Vector3> before = s->Points();
        const Vector3 delta(0.5f, -1, 2);
        s->SetControlPoint(c.index, before[static_cast<size_t>(c.index)] + delta);
        for (int i = 0; i < 7; ++i) {
            const bool moves = std::find(c.movedAlong.begin(), c.movedAlong.end(), i) != c.movedAlong.end();
            ExpectNear(s->GetControlPoint(i), before[static_cast<size_t>(i)] + (moves ? delta : Vector3(0)), 1e-5f,
                       std::string(c.name) + ", point " + std::to_string(i));
        }
    }
}

// Free leaves handle 2 alone. Mirrored reflects handle 4 through the anchor: 2 * (3, 0, 0) - (3,
// 2, 0) = (3, -2, 0). Aligned takes only the opposite direction and keeps handle 2 at its own
// distance of 1, giving (3, -1, 0).
TEST_F(SplineTest, ModesKeepTheOppositeHandle) {
    struct Case {
        Mode mode;
        Vector3 expectedOpposite;
    } cases[] = {
        // Handle 4 moved to (3, 2, 0) around anchor 3 at (3, 0, 0); handle 2 was at (2, 0, 0).
        {Mode::Free, {2, 0, 0}},
        {Mode::Mirrored, {3, -2, 0}},
        {Mode::Aligned, {3, -1, 0}},  // the same line, its length (1) kept
    };
    for (const Case& c : cases) {
        Spline* s = MakeSpline(Polyline({{0, 0, 0}, {3, 0, 0}, {3, 3, 0}}));
        // A mode belongs to an anchor together with its handles, so setting it through handle 4
        // must also show at handle 2 and anchor 3.
        s->SetControlPointMode(4, c.mode);
        EXPECT_EQ(s->GetControlPointMode(2), c.mode);
        EXPECT_EQ(s->GetControlPointMode(3), c.mode);
        s->SetControlPoint(4, {3, 2, 0});
        ExpectNear(s->GetControlPoint(4), {3, 2, 0}, 1e-5f);
        ExpectNear(s->GetControlPoint(2), c.expectedOpposite, 1e-5f, std::to_string(static_cast<int>(c.mode)));
    }
}

// In an open spline each end anchor has a single handle, so a mode there has nothing opposite to
// adjust and point 5 must not change at all. A loop makes handles 1 and 5 opposite across the
// joint, and mirroring (0, 1, 0) about the origin gives (0, -1, 0).
TEST_F(SplineTest, EndAnchorsEnforceModesOnlyInALoop) {
    Spline* open = MakeSpline(Polyline({{0, 0, 0}, {3, 0, 0}, {3, 3, 0}}));
    open->SetControlPointMode(0, Mode::Mirrored);
    const Vector3 before = open->GetControlPoint(5);
    open->SetControlPoint(1, {0, 1, 0});
    ExpectNear(open->GetControlPoint(5), before, 0);

    Spline* loop = MakeSpline(Polyline({{0, 0, 0}, {3, 0, 0}, {3, 3, 0}}));
    loop->SetLoop(true);
    loop->SetControlPointMode(0, Mode::Mirrored);
    EXPECT_EQ(loop->GetControlPointMode(6), Mode::Mirrored);  // copied to the other end
    loop->SetControlPoint(1, {0, 1, 0});
    ExpectNear(loop->GetControlPoint(5), {0, -1, 0}, 1e-5f);  // the handle before the closing anchor
}

TEST_F(SplineTest, LoopInWorldSpaceClosesOnTheStoredPoint) {
    Spline* s = MakeSpline(Polyline({{0, 0, 0}, {3, 0, 0}, {3, 3, 0}}));
    s->GetTransform().SetPosition({10, 0, 0});
    s->SetInWorldSpace(true);
    // Closing the loop works on stored, local points. Were the stored origin taken for a world
    // position, conversion through the transform at x = 10 would put the anchor at x = -10.
    s->SetLoop(true);
    ExpectNear(s->GetControlPoint(0), {0, 0, 0}, 1e-5f);  // not moved by the world conversion
    ExpectNear(s->GetControlPoint(6), {0, 0, 0}, 1e-5f);
    ExpectNear(s->GetPoint(0), {10, 0, 0}, 1e-5f);
    // Editing takes world positions in world-space mode.
    s->SetControlPoint(3, {13, 1, 0});
    // World x = 13 less the transform's 10 is stored as 3, and the getter returns the stored
    // value.
    ExpectNear(s->GetControlPoint(3), {3, 1, 0}, 1e-5f);
}

// An insertion adds an anchor and two handles, so 7 points become 10. The new anchor lies at x = 2
// between 0 and 4, and its handles lie halfway to each neighbour, at x = 1 and x = 3.
TEST_F(SplineTest, AddPointAtIndexSplitsASegment) {
    Spline* s = MakeSpline(Polyline({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}}), true);
    s->AddPointAtIndex(1);
    ASSERT_EQ(s->ControlPointCount(), 10);
    EXPECT_EQ(s->CurveCount(), 3);
    ExpectNear(s->GetControlPoint(3), {2, 0, 0}, 1e-5f);  // the midpoint between anchors 0 and 1
    ExpectNear(s->GetControlPoint(2), {1, 0, 0}, 1e-5f);
    ExpectNear(s->GetControlPoint(4), {3, 0, 0}, 1e-5f);
    ExpectNear(s->GetControlPoint(6), {4, 0, 0}, 1e-5f);  // the old anchor moved three places on
    ExpectNear(s->GetControlPoint(9), {4, 4, 0}, 1e-5f);
    // Distributed evaluation reads a table of the new segment count, not past the old one's end.
    EXPECT_EQ(s->SegmentDistribution().size(), 3u);
    ExpectNear(s->GetPoint(1.0f), {4, 4, 0}, 1e-5f);

    struct Ignored {
        int index;
    } ignored[] = {{0}, {-1}, {4}, {100}};
    // The index counts anchors, not points. Four anchors now have indices 0 to 3, so 4 is one past
    // the last, and 0 has no preceding anchor with which to form a segment to split.
    for (const Ignored& c : ignored) {
        s->AddPointAtIndex(c.index);
        EXPECT_EQ(s->ControlPointCount(), 10) << c.index;
    }
}

TEST_F(SplineTest, FindClosestPointSamplesBelowOne) {
    Spline* s = MakeSpline({});  // x from 1 to 4
    float t = 0;
    // The result is the best sample, not the true nearest point: x = 2.4 belongs to t = 0.467, but
    // the samples around it are 2.2 at 0.4 and 2.5 at 0.5, and 2.5 is nearer.
    Vector3 p = s->FindClosestPoint({2.4f, 5, 0}, t, 10);
    EXPECT_NEAR(t, 0.5f, 1e-5f);  // samples 0, 0.1, ...: x = 1 + 3t, nearest 2.5 at t = 0.5
    ExpectNear(p, {2.5f, 0, 0}, 1e-4f);
    p = s->FindClosestPoint({100, 0, 0}, t, 10);
    EXPECT_NEAR(t, 0.9f, 1e-5f);  // t = 1 is never sampled
    ExpectNear(p, {3.7f, 0, 0}, 1e-4f);
    p = s->FindClosestPoint({-100, 0, 0}, t, 10);
    EXPECT_EQ(t, 0.0f);
}

TEST_F(SplineTest, IndexErrorsAreReportedAndChangeNothing) {
    Spline* s = MakeSpline({});
    const std::vector<Vector3> before = s->Points();
    // Opened once the spline exists, so the count below covers the four bad calls, one error each.
    // The valid indices are 0 to 3; the getter answers zero and the setters leave the points
    // alone.
    eng::LogCapture log;
    EXPECT_EQ(s->GetControlPoint(4), Vector3(0));
    s->SetControlPoint(-1, {9, 9, 9});
    s->SetControlPoint(4, {9, 9, 9});
    s->SetControlPointMode(7, Mode::Mirrored);
    EXPECT_EQ(s->Points(), before);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 4);
}

TEST_F(SplineTest, ContentThatIsNoWholeSplineIsReportedAndDoesNotCrash) {
    // Two and five points do not fit 3n + 1, and seven points with no modes lack one for each of
    // their three anchors. Four coincident points are a whole segment, so nothing is reported, but
    // a total length of zero must not turn the shares into NaN.
    struct Case {
        const char* name;
        std::vector<Vector3> points;
        size_t modes;
        bool error;
    } cases[] = {
        {"two points", {{0, 0, 0}, {1, 0, 0}}, 0, true},
        {"five points", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, 2, true},
        {"no modes", Polyline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), 0, true},
        {"zero length", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 2, false},
    };
    for (const Case& c : cases) {
        // Opened before activation so that errors reported on waking are caught.
        eng::LogCapture log;
        eng::GameObject* o = Make(c.name);
        o->SetActive(false);
        auto* s = o->AddComponent<Spline>();
        s->Points() = c.points;
        s->Modes().assign(c.modes, Mode::Free);
        s->SetDistributedEvaluation(true);
        o->SetActive(true);
        EXPECT_EQ(log.Count(eng::LogLevel::Error) > 0, c.error) << c.name << ": " << log.Text();
        // NaN fails every ordered comparison, so a clamp written with less-than and greater-than
        // lets it through. The position still has to come out finite.
        for (float t : {-1.0f, 0.0f, 0.3f, 0.99f, 1.0f, NAN}) {
            const Vector3 p = s->GetPoint(t);
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << c.name << " t=" << t;
            // Called only to show that it returns; its value is not checked.
            s->GetVelocity(t);
        }
        // Without a whole segment there is no last anchor whose mode could be asked for.
        if (s->CurveCount() >= 1) {
            EXPECT_GE(s->GetControlPointMode(s->ControlPointCount() - 1), Mode::Free);  // modes cover every anchor
            for (float share : s->SegmentDistribution()) EXPECT_TRUE(std::isfinite(share)) << c.name;
        }
    }
}

// Fields are looked up by literal name, so renaming a registered field fails here. The type is
// asserted first because the loop dereferences it.
TEST_F(SplineTest, ReadsFromContentFields) {
    const eng::TypeInfo* type = eng::TypeRegistry::Find("PLGameplay::Spline");
    ASSERT_NE(type, nullptr);
    for (const char* field : {"m_points", "m_modes", "m_loop", "m_distributedEvaluation", "m_isInWorldSpace"})
        EXPECT_NE(type->FindField(field), nullptr) << field;
}

}  // namespace
