#pragma once
// Turns the player's single finger into the two phases of a level: holding soaps the object
// (SUDDING) until the soaping time is used up, then, once the hose has glided in, holding sprays
// (WASHING): the hose body follows the finger, the nozzle turns with the drag and the camera rig
// tilts towards where the water hits. It also frames the camera on each loaded object.
#include "platform/content/AnimationCurve.h"
#include "platform/content/Reflection.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace eng {
class Camera;
}
class VirtualCamera;
class SudsCannon;
class HoseController;
class CleaningTarget;
class LevelManager;
class LevelDataScriptable;
class LocalGameSettings;

class PlayerController : public eng::Component {
    ENG_OBJECT_TYPE(PlayerController)
public:
    enum class ControllerState : int { IDLE = 0, SUDDING = 1, WASHING = 2 };

    static constexpr float FINGER_TO_HOSE_OFFSET = 0.5f;
    static constexpr float MOVEMENT_SPEED = 10.0f;
    static constexpr float ROTATION_SPEED = 10.0f;
    static constexpr float HOSE_OFFSET_CAMERA = 10.0f;
    static constexpr int MIN_MOUSE_SPEED = 1;

    static void Reflect(eng::TypeBuilder<PlayerController>& t);

    // Milliseconds of held finger in this level's soaping phase.
    float SoapTimer() const { return m_suddingTimer; }
    ControllerState State() const { return m_controllerState; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnGameStarted();
    void OnLevelComplete();
    void PositionCamera();
    void SoapingStep();
    void WashingStep();
    void TryRotateCameraAndHose();
    // The hose body's follow target moved into the part of the screen it may use.
    eng::Vector3 KeepHoseInView(const eng::Camera& camera, const eng::Vector3& target) const;
    eng::Routine DelaySwitchToHose();

    eng::Ref<eng::Transform> m_cameraholderTransform;
    eng::AnimationCurve m_cameraRotationCurve;
    eng::Ref<eng::Camera> m_playerCamera;
    eng::Ref<VirtualCamera> m_virtualCam;
    eng::Ref<SudsCannon> m_leftCannon;
    eng::Ref<SudsCannon> m_rightCannon;
    eng::Ref<eng::Transform> m_hoseParent;
    eng::Ref<HoseController> m_hose;
    eng::Vector3 m_hoseEndPos{0.0f};
    eng::Ref<eng::Transform> m_cameraLookAt;
    // Where the hose body may follow the finger: the share of the screen (x from the left, y up
    // from the bottom) that the finger's point is kept inside, so the whole body stays in view
    // and below the top bar, and the lowest world height of the body, so it never sinks into the
    // floor. The aim still follows the finger itself.
    eng::Vector2 m_hoseScreenMin{0.0f, 0.0f};
    eng::Vector2 m_hoseScreenMax{1.0f, 1.0f};
    float m_hoseMinHeight = -1e9f;
    // How far below the finger (a share of the screen's height) the hose body follows it: the
    // body hangs under the finger, clear of the object between the finger and the aim.
    float m_hoseBelowFinger = 0.0f;

    eng::Ref<CleaningTarget> m_activeCleaningTarget;
    eng::Ref<LevelManager> m_levelManager;
    eng::Ref<LevelDataScriptable> m_activeLevel;
    ControllerState m_controllerState = ControllerState::IDLE;
    float m_suddingTimer = 0.0f;
    eng::Ref<LocalGameSettings> m_localGameSettings;
    eng::Vector3 m_mouseDelta{0.0f};
    eng::Vector3 m_lastMousePos{0.0f};
    bool m_subscribed = false;
};

ENG_ENUM(PlayerController::ControllerState, IDLE, SUDDING, WASHING)
