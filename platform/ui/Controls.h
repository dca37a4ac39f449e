#pragma once
// Pressable controls: buttons and toggles.
#include "platform/content/Event.h"
#include "platform/ui/EventSystem.h"

namespace eng {

// A press released on the button (that did not leave it) runs onClick: the calls bound in
// content, then the listeners added in code.
class Button final : public Selectable {
    ENG_OBJECT_TYPE(Button)
public:
    static void Reflect(TypeBuilder<Button>& t);

    Event& OnClick() { return m_onClick; }
    const Event& OnClick() const { return m_onClick; }
    // What a completed press does; callable from code to press it (does nothing when not
    // interactable).
    void Press();
    void OnSubmitPress() override { Press(); }

private:
    Event m_onClick;
};

// A switch: a completed press flips isOn, shows or hides its graphic and runs onValueChanged.
class Toggle final : public Selectable {
    ENG_OBJECT_TYPE(Toggle)
public:
    static void Reflect(TypeBuilder<Toggle>& t);

    bool IsOn() const { return m_isOn; }
    // Changes the state; runs onValueChanged when it changed and `notify`.
    void SetIsOn(bool on, bool notify = true);
    Event& OnValueChanged() { return m_onValueChanged; }
    Graphic* CheckGraphic() const;
    void SetCheckGraphic(Graphic* g);

    void OnSubmitPress() override;
    void OnEnable() override;

private:
    void ShowGraphic();

    bool m_isOn = true;
    Ref<Graphic> m_graphic;
    Event m_onValueChanged;
};

}  // namespace eng
