#pragma once
// Answers a press on a control that can't act now (an upgrade the player can't afford): the
// control shakes from side to side and a dull click sounds, so the press is not met with
// silence. It only reacts; the control itself stays switched off.
#include "audio/AudioClipReference.h"
#include "platform/content/Reflection.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace eng {
class Button;
class RectTransform;
}  // namespace eng

namespace PLGameplay {

class RefusedPressFeedback : public eng::Component {
    ENG_OBJECT_TYPE(RefusedPressFeedback)
public:
    static void Reflect(eng::TypeBuilder<RefusedPressFeedback>& t);

    void Update() override;
    void OnDisable() override;

    // Starts the shake and the click (also what a refused press does).
    void Refuse();
    bool IsShaking() const { return m_shaking; }

private:
    void EndShake();

    eng::Ref<eng::Button> m_button;
    PLAudio::AudioClipReference m_sound;
    float m_amplitude = 14.0f;  // pixels of the reference layout
    float m_duration = 0.35f;   // seconds, real time (it also answers while the game is paused)

    bool m_shaking = false;
    float m_elapsed = 0.0f;
    eng::Vector2 m_restPosition{0.0f};
};

}  // namespace PLGameplay
