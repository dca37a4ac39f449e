/*
 * Each frame it first advances a running shake, then looks for a new press on a button that is not
 * interactable. Such a press, or a direct call to Refuse, starts the shake and the sound. The
 * position held before the shake is kept in m_restPosition, and EndShake puts it back when the
 * time is up or the component is disabled.
 */
#include "economy/widgets/RefusedPressFeedback.h"

#include <cmath>

#include "audio/AudioManager.h"
#include "core/savedata/Pelloc.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Time.h"
#include "platform/ui/Controls.h"
#include "platform/ui/RectTransform.h"

ENG_DEFINE_TYPE(PLGameplay::RefusedPressFeedback, eng::Component)

namespace PLGameplay {

void RefusedPressFeedback::Reflect(eng::TypeBuilder<RefusedPressFeedback>& t) {
    t.Field("m_button", &RefusedPressFeedback::m_button)
        .Field("m_sound", &RefusedPressFeedback::m_sound)
        .Field("m_amplitude", &RefusedPressFeedback::m_amplitude)
        .Field("m_duration", &RefusedPressFeedback::m_duration);
}

void RefusedPressFeedback::Update() {
    if (m_shaking) {
        m_elapsed += eng::Time::UnscaledDeltaTime();
        auto* rect = GetGameObject().GetComponent<eng::RectTransform>();
        // Tested before the division below, so a duration of 0 ends the shake instead of dividing
        // by zero.
        if (m_elapsed >= m_duration || !rect) {
            EndShake();
        } else {
            // Three swings that die away.
            const float t = m_elapsed / m_duration;
            // With amplitude 14, the first peak comes at t = 1/12, where the sine is 1 and the
            // offset is 14 × 11/12, about 12.8.
            const float offset = m_amplitude * (1.0f - t) * std::sin(t * 6.2831853f * 3.0f);
            rect->SetAnchoredPosition(m_restPosition + eng::Vector2(offset, 0.0f));
        }
    }
    const eng::Button* button = m_button.Get();
    if (!button || button->IsInteractable() || !eng::Input::GetMouseButtonDown(0)) return;
    const auto* rect = GetGameObject().GetComponent<eng::RectTransform>();
    if (!rect) return;
    eng::Vector3 corners[4];
    rect->GetWorldCorners(corners);
    const eng::Vector3 p = eng::Input::MousePosition();
    // Corners 0 and 2 serve as the lower and upper bounds, which fits a rectangle that is not
    // rotated; the edges count as inside.
    if (p.x >= corners[0].x && p.x <= corners[2].x && p.y >= corners[0].y && p.y <= corners[2].y) Refuse();
}

void RefusedPressFeedback::Refuse() {
    auto* rect = GetGameObject().GetComponent<eng::RectTransform>();
    if (!rect) return;
    // A press during a shake restarts it, but the position is then displaced and must not be taken
    // as the resting one.
    if (!m_shaking) m_restPosition = rect->AnchoredPosition();
    m_shaking = true;
    m_elapsed = 0.0f;
    PLCore::Pelloc::PlayOneShotSFX(m_sound, 1.0f, PLAudio::AudioManager::CHANNEL_SFX, 1.0f);
}

void RefusedPressFeedback::OnDisable() { EndShake(); }

void RefusedPressFeedback::EndShake() {
    // Without a shake m_restPosition may be outdated or still zero, and writing it would move the
    // control.
    if (!m_shaking) return;
    m_shaking = false;
    if (auto* rect = GetGameObject().GetComponent<eng::RectTransform>()) rect->SetAnchoredPosition(m_restPosition);
}

}  // namespace PLGameplay
