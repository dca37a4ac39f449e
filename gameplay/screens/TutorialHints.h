#pragma once
// Teaches the two gestures to a first-time player: an animated hand with "HOLD TO SOAP" on the
// start and soaping screens, and one with "DRAG TO WASH" once the hose is in. Each hint fades
// out while the finger is down and comes back when it lifts, until the player has done the
// gesture once (soaped an object to the end; sprayed for TUTORIAL_WASH_SECONDS), which the
// store remembers ("tutorial_done", sub keys "soap" and "wash"), so later runs show neither.
// It lives on a canvas of its own above the screens and never takes a press. The hold hint sits
// in the current screen's scene area: its label at the top, its hand on the object.
#include "platform/content/Prefab.h"
#include "platform/content/Reflection.h"
#include "platform/core/Component.h"

namespace eng {
class CanvasGroup;
class RectTransform;
}  // namespace eng
class PlayerController;

class TutorialHints : public eng::Component {
    ENG_OBJECT_TYPE(TutorialHints)
public:
    static constexpr const char* TUTORIAL_DONE = "tutorial_done";
    static constexpr const char* SOAP = "soap";
    static constexpr const char* WASH = "wash";
    // Seconds of spraying after which the player counts as having learnt to wash.
    static constexpr float TUTORIAL_WASH_SECONDS = 1.0f;

    static void Reflect(eng::TypeBuilder<TutorialHints>& t);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    float HoldAlpha() const;
    float DragAlpha() const;

private:
    void OnFinishedSoaping();
    void Animate(float time);
    void PlaceHoldHint();

    // Canvas units between the scene area's top and the hold hint's label.
    static constexpr float HINT_MARGIN = 16.0f;

    eng::Ref<eng::Prefab> m_template;
    float m_fadeSeconds = 0.25f;

    eng::Ref<eng::CanvasGroup> m_hold;
    eng::Ref<eng::CanvasGroup> m_drag;
    eng::Ref<eng::RectTransform> m_holdHand;
    eng::Ref<eng::RectTransform> m_dragHand;
    eng::Vector2 m_holdHandAt{0.0f};
    eng::Vector2 m_dragHandAt{0.0f};
    float m_holdLabelTop = 0.0f, m_holdLabelBottom = 0.0f;  // the label's plate, over the hint's centre
    eng::Ref<PlayerController> m_player;
    bool m_soapDone = false;
    bool m_washDone = false;
    float m_sprayedSeconds = 0.0f;
    float m_time = 0.0f;
    bool m_subscribed = false;
};
