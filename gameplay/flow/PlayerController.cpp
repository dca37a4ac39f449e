/*
 * Runs a small state machine driven by gameplay events and one pointer. The game start event
 * enters soaping, a full soaping timer starts a routine whose hose callback enters washing, and
 * level completion goes back to idle; Update runs the step of the current state. Awake subscribes
 * to the events, and Start fetches the settings, without which the soaping step does nothing. Both
 * steps work on the active cleaning target, which is fetched again when an object loads and when
 * the game starts.
 */
#include "gameplay/flow/PlayerController.h"

#include <algorithm>
#include <cmath>

#include "core/events/GameplayEvents.h"
#include "gameplay/cleaning/CleaningTarget.h"
#include "gameplay/cleaning/HoseController.h"
#include "gameplay/cleaning/SudsCannon.h"
#include "gameplay/flow/LevelManager.h"
#include "gameplay/flow/VirtualCamera.h"
#include "gameplay/root/GameManager.h"
#include "platform/core/Input.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/graphics/Camera.h"

ENG_DEFINE_TYPE(PlayerController, eng::Component)

void PlayerController::Reflect(eng::TypeBuilder<PlayerController>& t) {
    t.Field("m_cameraholderTransform", &PlayerController::m_cameraholderTransform)
        .Field("m_cameraRotationCurve", &PlayerController::m_cameraRotationCurve)
        .Field("m_playerCamera", &PlayerController::m_playerCamera)
        .Field("m_virtualCam", &PlayerController::m_virtualCam)
        .Field("m_leftCannon", &PlayerController::m_leftCannon)
        .Field("m_rightCannon", &PlayerController::m_rightCannon)
        .Field("m_hoseParent", &PlayerController::m_hoseParent)
        .Field("m_hose", &PlayerController::m_hose)
        .Field("m_hoseEndPos", &PlayerController::m_hoseEndPos)
        .Field("m_cameraLookAt", &PlayerController::m_cameraLookAt)
        .Field("m_hoseScreenMin", &PlayerController::m_hoseScreenMin)
        .Field("m_hoseScreenMax", &PlayerController::m_hoseScreenMax)
        .Field("m_hoseMinHeight", &PlayerController::m_hoseMinHeight)
        .Field("m_hoseBelowFinger", &PlayerController::m_hoseBelowFinger);
}

void PlayerController::Awake() {
    GameplayEvents::GameStarted.Subscribe<&PlayerController::OnGameStarted>(this);
    GameplayEvents::LevelComplete.Subscribe<&PlayerController::OnLevelComplete>(this);
    GameplayEvents::ObjectLoadedEvent.Subscribe<&PlayerController::PositionCamera>(this);
    m_subscribed = true;
    // An object already on the turntable (the level flow woke first) is framed now: its loaded
    // event comes only at the end of this frame, after the frame has been drawn.
    if (LevelManager* levels = LevelManager::ExistingInstance(); levels && levels->ActiveCleaningTarget())
        PositionCamera();
}

// Does nothing when Awake never ran, and clearing the flag makes a second call harmless.
void PlayerController::OnDestroy() {
    if (!m_subscribed) return;
    GameplayEvents::GameStarted.Unsubscribe<&PlayerController::OnGameStarted>(this);
    GameplayEvents::LevelComplete.Unsubscribe<&PlayerController::OnLevelComplete>(this);
    GameplayEvents::ObjectLoadedEvent.Unsubscribe<&PlayerController::PositionCamera>(this);
    m_subscribed = false;
}

void PlayerController::Start() {
    if (GameManager* root = GameManager::Instance()) m_localGameSettings = root->GetLocalGameSettings();
    m_levelManager = LevelManager::Instance();
    if (m_levelManager) m_activeLevel = m_levelManager->GetActiveLevelScriptable();
    // One finger steers everything; a second must not move the pointer.
    eng::Input::SetMultiTouchEnabled(false);
}

// Puts the look-at point on the object, raised by the level's CameraYOffset: an object at y 2 with
// an offset of 1.5 is looked at y 3.5. Without a target the point stays where it was.
void PlayerController::PositionCamera() {
    // Awake can call this before Start has filled m_levelManager, hence the fallback to the
    // singleton.
    LevelManager* levels = m_levelManager.Get() ? m_levelManager.Get() : LevelManager::Instance();
    if (!levels) return;
    m_activeCleaningTarget = levels->ActiveCleaningTarget();
    LevelDataScriptable* level = levels->GetActiveLevelScriptable();
    // The tilt follows the level being played, like the look-at height.
    if (level) m_activeLevel = level;
    eng::Transform* lookAt = m_cameraLookAt.Get();
    if (CleaningTarget* target = m_activeCleaningTarget.Get(); target && lookAt) {
        const float yOffset = level ? level->CameraYOffset : 0.0f;
        lookAt->SetPosition(target->GetTransform().Position() + eng::Vector3(0.0f, yOffset, 0.0f));
    }
    if (VirtualCamera* vcam = m_virtualCam.Get()) vcam->SetLookAt(lookAt);
    // Washing tilts the rig step by step from its current rotation, so without this reset a new
    // object would start with the tilt left by the previous one.
    if (eng::Transform* rig = m_cameraholderTransform.Get()) rig->SetRotation(eng::Quat::Identity());
}

void PlayerController::OnGameStarted() {
    LevelManager* levels = m_levelManager.Get() ? m_levelManager.Get() : LevelManager::Instance();
    m_activeCleaningTarget = levels ? levels->ActiveCleaningTarget() : nullptr;
    m_controllerState = ControllerState::SUDDING;
    // A timer still full from the last level would fail the test in SoapingStep and block soaping.
    m_suddingTimer = 0.0f;
}

void PlayerController::OnLevelComplete() {
    if (HoseController* hose = m_hose.Get()) hose->HideHose();
    m_controllerState = ControllerState::IDLE;
}

void PlayerController::Update() {
    switch (m_controllerState) {
        case ControllerState::IDLE: break;
        case ControllerState::SUDDING: SoapingStep(); break;
        case ControllerState::WASHING: WashingStep(); break;
    }
}

// The timer counts milliseconds, so the frame time in seconds is multiplied by 1000: 1500 ms held
// out of a total of 3000 grows the bubbles to 0.5. A total of 0 or less never enters the first
// branch, so the division is not reached, and neither is the switch to the hose.
void PlayerController::SoapingStep() {
    const LocalGameSettings* settings = m_localGameSettings.Get();
    if (!settings) return;
    const float total = settings->SuddingTotalTime;
    if (eng::Input::GetMouseButton(0) && m_suddingTimer < total) {
        if (SudsCannon* left = m_leftCannon.Get()) left->TryEnableParticle();
        if (SudsCannon* right = m_rightCannon.Get()) right->TryEnableParticle();
        m_suddingTimer += eng::Time::DeltaTime() * 1000.0f;
        if (CleaningTarget* target = m_activeCleaningTarget.Get()) target->GrowBubbles(m_suddingTimer / total);
        // Passed on one frame per phase, since the full timer then fails the outer test; the event
        // and the routine therefore start once. The timer is not cut at the total: 2990 ms plus a
        // 16 ms frame gives a last ratio of about 1.002.
        if (m_suddingTimer >= total) {
            GameplayEvents::SendFinisedSoapingEvent();
            StartRoutine(DelaySwitchToHose());
        }
    } else if (eng::Input::GetMouseButtonUp(0)) {
        // A release pauses the timer without resetting it, so the next press goes on from the time
        // already held.
        if (SudsCannon* left = m_leftCannon.Get()) left->TryDisableParticle();
        if (SudsCannon* right = m_rightCannon.Get()) right->TryDisableParticle();
    }
}

// The state stays SUDDING during the wait and the glide, with the full timer blocking more soap;
// only the callback switches to WASHING. Without a hose the routine ends and the state does not
// change.
eng::Routine PlayerController::DelaySwitchToHose() {
    co_await eng::WaitForSeconds{1.0f};
    HoseController* hose = m_hose.Get();
    if (!hose) co_return;
    // The hose calls back a second later; the controller may be gone by then.
    eng::Ref<PlayerController> self(this);
    hose->BringHoseIn(m_hoseEndPos, [self] {
        if (PlayerController* controller = self.Get()) controller->m_controllerState = ControllerState::WASHING;
    });
}

void PlayerController::WashingStep() {
    HoseController* hose = m_hose.Get();
    eng::Camera* camera = m_playerCamera.Get();
    // A clean object has nothing left to wash: the hose has left and the finger no longer
    // brings it back while the turntable spins.
    if (const CleaningTarget* target = m_activeCleaningTarget.Get(); target && target->IsClean()) return;
    if (!eng::Input::GetMouseButton(0)) {
        if (eng::Input::GetMouseButtonUp(0) && hose) hose->EnableHose(false);
        return;
    }
    if (!hose || !camera) return;
    hose->EnableHose(true);

    const eng::Vector3 pointer = eng::Input::MousePosition();
    const float dt = eng::Time::DeltaTime();
    const eng::Vector3 camPos = camera->GetTransform().Position();

    // Aim through a point above the finger, so the finger does not cover where the water lands.
    const int halfHeight = eng::Screen::Height() / 2;
    // On a screen 1920 pixels high the aim lies 960 * 0.5 = 480 pixels above the finger.
    const eng::Vector3 aimScreen(pointer.x, pointer.y + static_cast<float>(halfHeight) * FINGER_TO_HOSE_OFFSET,
                                 pointer.z);
    const eng::Ray ray = camera->ScreenPointToRay(aimScreen);
    const eng::Vector3 aim = camPos + ray.direction * HoseController::MAX_RAY_DIST;

    if (eng::Transform* body = m_hoseParent.Get()) {
        VirtualCamera* virtualCam = m_virtualCam.Get();
        eng::Transform* vcam = virtualCam ? &virtualCam->GetTransform() : nullptr;
        const eng::Vector3 bodyPos = body->Position();
        const float forwardZ = vcam ? vcam->Forward().z : 0.0f;
        const float vcamZ = vcam ? vcam->Position().z : 0.0f;
        // A share of 0.1 on a screen 1920 pixels high puts the body's point 192 pixels under the
        // finger.
        const float below = m_hoseBelowFinger * static_cast<float>(eng::Screen::Height());
        const eng::Vector3 w =
            camera->ScreenToWorldPoint(eng::Vector3(pointer.x, pointer.y - below, forwardZ - bodyPos.z));
        // Only x and y of w are used. The depth is the virtual camera's z minus the body's own,
        // which settles at half the camera's z: with the camera at -10 and the body at -4 the
        // target is -6, and a half step lands on -5.
        const eng::Vector3 target = KeepHoseInView(*camera, eng::Vector3(w.x, w.y, vcamZ - bodyPos.z));
        // The target's depth mirrors the body's own about half the virtual camera's: a step of
        // more than half the way would flip the body between two depths every frame (below 20
        // fps) instead of settling it.
        body->SetPosition(eng::Vec3::Lerp(bodyPos, target, std::min(dt * MOVEMENT_SPEED, 0.5f)));
    }

    eng::Transform& nozzle = hose->GetTransform();
    // The unit vector keeps the direction of the drag and drops its speed, so the yaw stays within
    // 90 degrees either way: a drag straight to the right asks for 90, a diagonal one for about
    // 64.
    m_mouseDelta = eng::Vec3::Normalized(pointer - m_lastMousePos);
    const eng::Quaternion turn = eng::Quat::Euler(nozzle.LocalEulerAngles().x, m_mouseDelta.x * 90.0f, 0.0f);
    nozzle.SetLocalRotation(eng::Quat::Slerp(nozzle.LocalRotation(), turn, dt * ROTATION_SPEED));

    hose->UpdateHose(aim, camPos);
    TryRotateCameraAndHose();
    // Stored last, because the nozzle's turn needs the pointer of the previous washing frame;
    // stored earlier, the delta would be zero.
    m_lastMousePos = pointer;
}

// Clamps in screen space, then in world height. With shares of 0.1 to 0.9 on a screen 1000 pixels
// wide, a target at x 950 is brought back to 900.
eng::Vector3 PlayerController::KeepHoseInView(const eng::Camera& camera, const eng::Vector3& target) const {
    // Where the target shows on the screen, kept inside the allowed share of it, at its depth.
    const eng::Vector3 screen = camera.WorldToScreenPoint(target);
    eng::Vector3 kept = target;
    // A point behind the camera has no usable screen position, so it gets the height limit only.
    if (screen.z > 0.0f) {
        const float width = static_cast<float>(eng::Screen::Width());
        const float height = static_cast<float>(eng::Screen::Height());
        const eng::Vector2 lo = m_hoseScreenMin;
        // Raises an upper limit set below the lower one, because std::clamp is undefined when its
        // bounds are reversed.
        const eng::Vector2 hi = glm::max(m_hoseScreenMin, m_hoseScreenMax);
        const float x = std::clamp(screen.x, lo.x * width, hi.x * width);
        const float y = std::clamp(screen.y, lo.y * height, hi.y * height);
        if (x != screen.x || y != screen.y) {
            kept = camera.ScreenToWorldPoint(eng::Vector3(x, y, screen.z));
            // Going back from the screen can shift the world z when the view is tilted, and the
            // caller's depth has to survive.
            kept.z = target.z;
        }
    }
    // Applied last, so the lowest height wins even where it pushes the body out of its share of
    // the screen.
    kept.y = std::max(kept.y, m_hoseMinHeight);
    return kept;
}

// Turns the height of the spray hit into d, from -1 at the object's bottom through 0 at its centre
// to 1 at its top. For bounds from 0 to 4, a hit at 3 gives 0.5, one at 0.5 gives -0.75 and one at
// 9 is held at 1.
void PlayerController::TryRotateCameraAndHose() {
    CleaningTarget* target = m_activeCleaningTarget.Get();
    HoseController* hose = m_hose.Get();
    eng::Transform* rig = m_cameraholderTransform.Get();
    const LevelDataScriptable* level = m_activeLevel.Get();
    if (!target || !hose || !rig || !level) return;

    const eng::Bounds bounds = target->GetMeshBounds();
    const float c = bounds.center.y;
    const float top = bounds.Max().y;
    const float bottom = bounds.Min().y;
    const float y = hose->SprayHitY();
    float d = 0.0f;
    // A flat object has no height to split; dividing by it would leave the rig at NaN for good.
    if (top > c && bottom < c) {
        if (y > c) d = std::min(y - c, top - c) / (top - c);
        else d = -std::min(c - y, c - bottom) / (c - bottom);
    }

    const float a = level->MaxCameraAngle;
    const eng::Quaternion up = eng::Quat::Euler(a, 0.0f, 0.0f);
    const eng::Quaternion down = eng::Quat::Euler(-a, 0.0f, 0.0f);
    // A blend of 0 is the full tilt down, 0.5 is level and 1 is the full tilt up; the clamp keeps
    // a curve that overshoots within the level's MaxCameraAngle.
    const float blend = eng::Mathf::Clamp01(m_cameraRotationCurve.Evaluate(d));
    const eng::Quaternion tilt = eng::Quat::Lerp(down, up, blend);
    // Covers a fifth of the remaining way per second, roughly: a 0.02 s frame moves 0.4 percent of
    // it, so a jump in the hit height shows as a slow drift.
    rig->SetRotation(eng::Quat::Lerp(rig->Rotation(), tilt, eng::Time::DeltaTime() * 0.2f));
}
