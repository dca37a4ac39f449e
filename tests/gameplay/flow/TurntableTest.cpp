/*
 * Drives the washing turntable, its coin dispenser and the hose rope by frames through a loaded
 * scene. Each test first edits the scene's JSON, then calls LoadScene and steps frames, so an edit
 * made after loading would not reach the objects. Timings are counted in frames, with 30 frames
 * making half a second. The rope tests build their own line between two anchors, move one end and
 * watch how the controller changes the rest length.
 */
#include <functional>

#include "FlowFixture.h"
#include "gameplay/cleaning/CleaningTarget.h"
#include "gameplay/cleaning/CoinDispenser.h"
#include "gameplay/cleaning/Rotator.h"
#include "gameplay/flow/RopeController.h"
#include "platform/core/Transform.h"
#include "platform/graphics/SpriteRenderer.h"
#include "platform/physics/Rope.h"
#include "ui/UIAnimator.h"

namespace {

class TurntableTest : public FlowTest {
protected:
    // Looked up by name on each call, so it is usable only once LoadScene has run.
    Rotator* Table() const { return Find<Rotator>("Turntable"); }
    float Yaw() const { return Table()->GetTransform().LocalEulerAngles().y; }
};

struct SpinCase {
    bool designArena;
    float degreesPerSecond;
};

class SpinTest : public TurntableTest, public ::testing::WithParamInterface<SpinCase> {};

TEST_P(SpinTest, SpinsAboutItsUpAxisAtTheTunedSpeed) {
    // Has to be set before LoadScene, because the flag is read from the scene data.
    Fields("GameRoot", "GameManager")["DesignArena"] = GetParam().designArena;
    LoadScene();
    EXPECT_FALSE(Table()->CanRotate());
    Frame();
    EXPECT_TRUE(Table()->CanRotate());
    const float start = Yaw();
    Frames(30);
    // Half a second at 30 degrees per second is 15 degrees, at 90 it is 45. The plain difference
    // holds as long as the yaw does not wrap on the way.
    EXPECT_NEAR(Yaw() - start, GetParam().degreesPerSecond * 0.5f, 0.05f);
    // Only the turntable's own yaw changes.
    EXPECT_NEAR(Table()->GetTransform().LocalEulerAngles().x, 0.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Modes, SpinTest, ::testing::Values(SpinCase{false, 30}, SpinCase{true, 90}));

TEST_F(TurntableTest, EndSpinPlaysCleanSpinShowsParticlesAndCallsBackOnceWhenDone) {
    LoadScene();
    Frame();
    int calls = 0;
    Table()->PlayEndSequenceAnim([&calls] { ++calls; });
    EXPECT_TRUE(world->Find("Turntable/Particles") != nullptr);
    EXPECT_EQ(calls, 0);
    Frames(30);
    EXPECT_EQ(calls, 0);
    auto* animator = world->Find("Turntable")->GetComponent<PLCore::UIAnimator>();
    EXPECT_EQ(animator->GetCurrentAnim(), "CleanSpin");
    // Taken in the middle of the clip and compared 100 frames later, so the check spans both the
    // rest of the clip and the time after it.
    const float yaw = Yaw();
    Frames(40);  // the clip lasts one second
    EXPECT_EQ(calls, 1);
    Frames(60);
    EXPECT_EQ(calls, 1);
    // The table keeps turning through and after the end sequence.
    EXPECT_GT(std::abs(Yaw() - yaw), 1.0f);
}

TEST_F(TurntableTest, EndSpinOfTheLevelFlowShowsTheLevelCompleteScreen) {
    LoadScene();
    Frame();
    EventCounter complete(GameplayEvents::LevelComplete);
    // The callback hands over to the level flow, so LevelComplete may go out only when the clip
    // ends, between frame 30 and frame 70.
    Table()->PlayEndSequenceAnim([] { LevelManager::Instance()->ObjectFullyCleaned(); });
    Frames(30);
    EXPECT_EQ(complete.count, 0);
    Frames(40);
    EXPECT_EQ(complete.count, 1);
}

TEST_F(TurntableTest, CoinsAppearAtTheTargetsCentreThenFlyUpAndFade) {
    // A turned dispenser shows that coins take its rotation, while their position comes from the
    // target's bounds.
    SceneObject("CoinDispenser")["transform"] = {{"rotation", {0, 45, 0}}};
    LoadScene();
    Frame();
    CleaningTarget* target = LevelManager::Instance()->ActiveCleaningTarget();
    ASSERT_NE(target, nullptr);
    const eng::Bounds bounds = target->GetMeshBounds();
    eng::GameObject* first = CoinDispenser::Instance()->DispenseCoin();
    eng::GameObject* second = CoinDispenser::Instance()->DispenseCoin();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    for (eng::GameObject* coin : {first, second}) {
        EXPECT_EQ(coin->GetTransform().Parent(), nullptr);
        EXPECT_TRUE(eng::Vec3::Approximately(coin->GetTransform().Position(), bounds.center, 1e-4f));
        EXPECT_LT(eng::Quat::Angle(coin->GetTransform().Rotation(), eng::Quat::Euler(0, 45, 0)), 1e-2f);
    }
    // The coin's root stays where it was dispensed; the rise and the fade happen on its first
    // child, hence the local position.
    eng::Transform& sprite = first->GetTransform().GetChild(0)->GetGameObject().GetTransform();
    Frames(30);
    const float halfway = sprite.LocalPosition().y;
    EXPECT_GT(halfway, 1.0f);
    Frames(35);
    EXPECT_GT(sprite.LocalPosition().y, halfway);
    EXPECT_NEAR(sprite.LocalPosition().y, 3.0f, 0.1f);
    EXPECT_LT(sprite.GetGameObject().GetComponent<eng::SpriteRenderer>()->GetColor().a, 0.05f);
}

TEST_F(TurntableTest, NoCoinWithoutATarget) {
    Fields("LevelFlow", "LevelManager")["m_levelScriptables"] = Json::array();
    // Opened before LoadScene so that it is in place when the report is made.
    eng::LogCapture log;  // the empty list is reported
    LoadScene();
    EXPECT_EQ(CoinDispenser::Instance()->DispenseCoin(), nullptr);
}

// A hose line from a fixed start to an end the test moves.
class RopeTest : public FlowTest {
protected:
    // Adds the two anchors and the line to the scene data; call it before LoadScene. The start is
    // fixed at height 5, so an end at the origin gives a span of 5.
    void AddRope(float restLength, const eng::Vector3& end) {
        Json start = Object("RopeStart");
        start["transform"] = {{"position", {0, 5, 0}}};
        Json finish = Object("RopeEnd");
        finish["transform"] = {{"position", {end.x, end.y, end.z}}};
        scene["objects"].push_back(start);
        scene["objects"].push_back(finish);
        // Rope, cursor and controller share one object, so a lookup of "HoseLine" finds whichever
        // of the three is asked for.
        scene["objects"].push_back(Object(
            "HoseLine", {Component("Rope", {{"startAnchor", "/RopeStart"},
                                            {"endAnchor", "/RopeEnd"},
                                            {"segmentCount", 16},
                                            {"restLength", restLength}}),
                         Component("RopeCursor", {{"rope", "/HoseLine"}, {"position", 0.0}}),
                         Component("RopeController", {{"m_rope", "/HoseLine"}, {"m_ropeCursor", "/HoseLine"}})}));
    }
    eng::Rope* Line() const { return Find<eng::Rope>("HoseLine"); }
    eng::Transform& End() const { return world->Find("RopeEnd")->GetTransform(); }
};

TEST_F(RopeTest, StretchedRopeIsLetOut) {
    AddRope(5, {0, 0, 0});
    LoadScene();
    Frame();
    // The cursor was authored at 0, so the first frame has moved it to the far end of the line.
    EXPECT_NEAR(Find<eng::RopeCursor>("HoseLine")->NormalizedPosition(), 1.0f, 1e-6f);
    const float rest = Line()->RestLength();
    End().SetPosition({0, 5, 14});  // far beyond twice the rope's length
    Frames(3);
    EXPECT_GT(Line()->RestLength(), rest + 1.0f);
    // Growth keeps going until the stretch is at most twice the rest length.
    Frames(240);
    EXPECT_LE(Line()->CalculatedLength() / Line()->RestLength(), RopeController::TENS_UP + 0.05f);
}

TEST_F(RopeTest, SlackRopeIsTakenInUntilItIsAboutTaut) {
    // 30 units of rope over a gap of 6 leave plenty of slack to take in.
    AddRope(30, {0, 5, 6});
    LoadScene();
    Frames(120);
    const float rest = Line()->RestLength();
    // Between anchors 6 apart the line settles taut, neither let out again nor hanging.
    EXPECT_LT(rest, 6.0f);
    EXPECT_GT(rest, RopeController::MIN_ROPE_SIZE);
    const float ratio = Line()->CalculatedLength() / rest;
    EXPECT_GT(ratio, 1.0f);
    EXPECT_LT(ratio, RopeController::TENS_UP);
    // A further second shows that the length has come to rest and does not swing between growing
    // and shrinking.
    Frames(60);
    EXPECT_NEAR(Line()->RestLength(), rest, 0.05f);
}

TEST_F(RopeTest, ARopeWithoutLengthGetsTheMinimum) {
    // Outside the simulation the rope reports its authored rest length, here 0.
    world->RemoveSystem(&physics);
    // Both anchors sit at the same point, so neither the span nor the authored length gives the
    // rope any size.
    AddRope(0, {0, 5, 0});
    LoadScene();
    ASSERT_EQ(Line()->RestLength(), 0.0f);
    Frame();
    EXPECT_NEAR(Line()->RestLength(), RopeController::MIN_ROPE_SIZE, 1e-3f);
}

TEST_F(RopeTest, LevelCompleteFreezesTheLength) {
    AddRope(5, {0, 0, 0});
    LoadScene();
    Frames(5);
    GameplayEvents::SendLevelCompleteEvent();
    EXPECT_FALSE(Find<RopeController>("HoseLine")->CanUpdate());
    const float rest = Line()->RestLength();
    // The same pull adds more than one unit within three frames in StretchedRopeIsLetOut; here the
    // length must stay exactly equal for 30.
    End().SetPosition({0, 5, 14});
    Frames(30);
    EXPECT_EQ(Line()->RestLength(), rest);
}

}  // namespace
