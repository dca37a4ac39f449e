#include <cmath>

#include "FlowFixture.h"
#include "gameplay/cleaning/CleaningTarget.h"
#include "gameplay/cleaning/HoseController.h"
#include "gameplay/cleaning/SudsCannon.h"
#include "gameplay/flow/VirtualCamera.h"
#include "platform/core/Transform.h"

namespace {

using State = PlayerController::ControllerState;

class ControllerTest : public FlowTest {
protected:
    void Start() {
        LoadScene();
        Frame();  // the first target is announced
        player = Find<PlayerController>("Player");
        hose = Find<HoseController>("HoseBody/Nozzle");
        left = Find<SudsCannon>("LeftCannon");
        right = Find<SudsCannon>("RightCannon");
        ASSERT_NE(player, nullptr);
        ASSERT_NE(hose, nullptr);
    }
    // From the start screen to WASHING: soap for the whole time, then wait for the hose.
    void ToWashing() {
        GameplayEvents::SendGameStartedEvent();
        Press();
        for (int i = 0; i < 400 && player->State() != State::WASHING; ++i) Frame();
        Release();
        Frame();
        ASSERT_EQ(player->State(), State::WASHING);
    }
    eng::Transform& Rig() const { return world->Find("CameraRig")->GetTransform(); }
    eng::Transform& HoseBody() const { return world->Find("HoseBody")->GetTransform(); }

    PlayerController* player = nullptr;
    HoseController* hose = nullptr;
    SudsCannon* left = nullptr;
    SudsCannon* right = nullptr;
};

TEST_F(ControllerTest, SoapingCountsOnlyHeldTimeThenSwitchesToTheHose) {
    Start();
    EXPECT_FALSE(eng::Input::MultiTouchEnabled());
    EXPECT_EQ(player->State(), State::IDLE);
    // A finger in IDLE soaps nothing.
    Press();
    Frames(10);
    EXPECT_EQ(player->SoapTimer(), 0.0f);
    Release();
    Frame();

    EventCounter finished(GameplayEvents::FinisedSoapingEvent);
    GameplayEvents::SendGameStartedEvent();
    EXPECT_EQ(player->State(), State::SUDDING);
    Press();
    Frames(60);
    EXPECT_NEAR(player->SoapTimer(), 1000.0f, 0.5f);
    EXPECT_NEAR(LevelManager::Instance()->GetSoapingTimerRatio(), 1.0f / 3.0f, 1e-3f);
    EXPECT_TRUE(left->ParticleIsActive());
    EXPECT_TRUE(right->ParticleIsActive());

    // Lifting the finger pauses the timer and the foam.
    Release();
    Frame();
    EXPECT_FALSE(left->ParticleIsActive());
    EXPECT_FALSE(right->ParticleIsActive());
    const float paused = player->SoapTimer();
    Frames(30);
    EXPECT_EQ(player->SoapTimer(), paused);

    // The timer grows by the frame time in milliseconds, whatever the frame rate.
    Press();
    Frame(0.05f);
    EXPECT_NEAR(player->SoapTimer(), paused + 50.0f, 1e-3f);
    int frames = 0;
    while (finished.count == 0 && frames < 200) {
        Frame();
        ++frames;
    }
    ASSERT_EQ(finished.count, 1);
    EXPECT_GE(player->SoapTimer(), 3000.0f);
    EXPECT_LT(player->SoapTimer(), 3000.0f + 1000.0f * kFrame + 0.5f);
    EXPECT_GE(LevelManager::Instance()->GetSoapingTimerRatio(), 1.0f);
    EXPECT_EQ(player->State(), State::SUDDING);

    // A second of waiting, a second of glide, then one frame: WASHING. Holding on meanwhile
    // soaps no further.
    const eng::Vector3 start = HoseBody().Position();
    int toWashing = 0;
    while (player->State() != State::WASHING && toWashing < 400) {
        Frame();
        ++toWashing;
    }
    EXPECT_EQ(finished.count, 1);
    EXPECT_NEAR(toWashing, 121, 2);
    EXPECT_TRUE(eng::Vec3::Approximately(HoseBody().Position(), {0, 1, -5}, 1e-4f));
    EXPECT_FALSE(eng::Vec3::Approximately(start, {0, 1, -5}, 1e-4f));
}

TEST_F(ControllerTest, LoadedObjectFramesTheCamera) {
    SaveLevel(2);
    LoadScene();
    Rig().SetRotation(eng::Quat::Euler(12, 30, 0));
    Frame();
    CleaningTarget* target = LevelManager::Instance()->ActiveCleaningTarget();
    ASSERT_NE(target, nullptr);
    eng::Transform& lookAt = world->Find("CameraLookAt")->GetTransform();
    // Level 2's look-at point sits 0.3 above the target's origin.
    EXPECT_TRUE(eng::Vec3::Approximately(lookAt.Position(),
                                         target->GetTransform().Position() + eng::Vector3(0, 0.3f, 0), 1e-5f));
    auto* vcam = Find<VirtualCamera>("CameraRig/VirtualCamera");
    EXPECT_EQ(vcam->LookAt(), &lookAt);
    EXPECT_LT(eng::Quat::Angle(Rig().Rotation(), eng::Quat::Identity()), 1e-3f);
    // The rendering camera sits on the virtual camera and looks at the point.
    Frame();
    eng::Transform& camera = world->Find("MainCamera")->GetTransform();
    EXPECT_TRUE(eng::Vec3::Approximately(camera.Position(), vcam->GetTransform().Position(), 1e-5f));
    const eng::Vector3 toPoint = eng::Vec3::Normalized(lookAt.Position() - camera.Position());
    EXPECT_GT(glm::dot(camera.Forward(), toPoint), 0.9999f);
}

struct TiltCase {
    int savedLevel;
    float fingerY;    // pixels from the bottom
    float pitchSign;  // +1: pitched up by the level's angle, -1: down
    float angle;      // the level's MaxCameraAngle
};

class TiltTest : public ControllerTest, public ::testing::WithParamInterface<TiltCase> {};

TEST_P(TiltTest, RigEasesTowardsTheLevelsAngleOnTheSideTheWaterHits) {
    const TiltCase& c = GetParam();
    SaveLevel(c.savedLevel);
    Start();
    ToWashing();
    Press(270, c.fingerY);
    const eng::Quaternion goal = eng::Quat::Euler(c.pitchSign * c.angle, 0, 0);
    float firstAngle = 0.0f;
    for (int i = 0; i < 400; ++i) {
        Frame(0.1f);
        if (i == 0) firstAngle = eng::Quat::Angle(Rig().Rotation(), eng::Quat::Identity());
    }
    // Each frame covers frame time x 0.2 of the remaining turn.
    EXPECT_NEAR(firstAngle, c.angle * 0.02f, c.angle * 0.005f);
    EXPECT_LT(eng::Quat::Angle(Rig().Rotation(), goal), 0.1f);
    EXPECT_TRUE(hose->CanUpdate());
}

INSTANTIATE_TEST_SUITE_P(Levels, TiltTest,
                         ::testing::Values(TiltCase{0, 900, +1, 10}, TiltCase{0, 0, -1, 10}, TiltCase{2, 900, +1, 20},
                                           TiltCase{3, 0, -1, 25}));

TEST_F(ControllerTest, TiltUsesTheAngleOfTheLevelBeingPlayed) {
    Start();
    LevelManager::Instance()->LoadNextObject();  // level 1: 15 degrees, level 0 had 10
    Frame();
    ToWashing();
    Press(270, 900);
    Frames(400, 0.1f);
    EXPECT_LT(eng::Quat::Angle(Rig().Rotation(), eng::Quat::Euler(15, 0, 0)), 0.1f);
}

TEST_F(ControllerTest, HoseFollowsTheFingerAndTheNozzleTurnsWithTheDrag) {
    Start();
    ToWashing();
    eng::Transform& nozzle = hose->GetTransform();
    Press(200, 300);
    Frame();
    EXPECT_TRUE(hose->CanUpdate());
    float x = 200;
    for (int i = 0; i < 40; ++i) {
        x += 4;
        MoveTo(x, 300);
        Frame();
    }
    // A horizontal drag to the right turns the nozzle towards 90 degrees.
    EXPECT_NEAR(nozzle.LocalEulerAngles().y, 90.0f, 1.0f);
    EXPECT_GT(HoseBody().Position().x, 0.0f);
    // Holding still turns it back to straight.
    Frames(40);
    EXPECT_LT(eng::Quat::Angle(nozzle.LocalRotation(), eng::Quat::Identity()), 1.0f);
    // The body follows the finger to the left half of the screen.
    for (int i = 0; i < 60; ++i) {
        x -= 6;
        MoveTo(x, 300);
        Frame();
    }
    EXPECT_LT(HoseBody().Position().x, 0.0f);
    EXPECT_NEAR(nozzle.LocalEulerAngles().y, 270.0f, 1.0f);  // -90
    Release();
    Frame();
    EXPECT_FALSE(hose->CanUpdate());
}

TEST_F(ControllerTest, LevelCompleteHidesTheHoseAndGoesIdle) {
    Start();
    const eng::Vector3 start = HoseBody().Position();
    ToWashing();
    Press(300, 400);
    Frames(5);
    ASSERT_TRUE(hose->CanUpdate());
    LevelManager::Instance()->ObjectFullyCleaned();
    EXPECT_EQ(player->State(), State::IDLE);
    EXPECT_FALSE(hose->CanUpdate());
    EXPECT_TRUE(eng::Vec3::Approximately(HoseBody().Position(), start, 1e-5f));
    // Still holding: IDLE does nothing with the finger.
    Frames(10);
    EXPECT_TRUE(eng::Vec3::Approximately(HoseBody().Position(), start, 1e-5f));
    // The next level starts soaping from zero.
    Release();
    LevelManager::Instance()->LoadNextObject();
    Frame();
    GameplayEvents::SendGameStartedEvent();
    EXPECT_EQ(player->State(), State::SUDDING);
    EXPECT_EQ(player->SoapTimer(), 0.0f);
}

}  // namespace
