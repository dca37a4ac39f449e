/*
 * Guards presses with the active and interactable checks, then invokes a button's event or flips a
 * toggle, whose changes run through SetIsOn so that state, check graphic and event stay in step.
 */
#include "platform/ui/Controls.h"

#include "platform/content/Reflection.h"
#include "platform/ui/Graphic.h"

namespace eng {

ENG_DEFINE_TYPE(Button, Selectable)
ENG_DEFINE_TYPE(Toggle, Selectable)

void Button::Reflect(TypeBuilder<Button>& t) {
    t.Field("m_onClick", &Button::m_onClick).Method("Press", &Button::Press);
}

void Button::Press() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    m_onClick.Invoke();
}

void Toggle::Reflect(TypeBuilder<Toggle>& t) {
    t.Field("m_isOn", &Toggle::m_isOn)
        .Field("m_graphic", &Toggle::m_graphic)
        .Field("m_onValueChanged", &Toggle::m_onValueChanged);
}

void Toggle::SetIsOn(bool on, bool notify) {
    if (on == m_isOn) return;
    // State and graphic change before the event runs, so a listener reading IsOn sees the new
    // value, and one setting that same value again returns early.
    m_isOn = on;
    ShowGraphic();
    if (notify) m_onValueChanged.Invoke();
}

Graphic* Toggle::CheckGraphic() const { return m_graphic.Get(); }

void Toggle::SetCheckGraphic(Graphic* g) {
    m_graphic = g;
    ShowGraphic();
}

void Toggle::OnSubmitPress() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    SetIsOn(!m_isOn);
}

void Toggle::OnEnable() {
    // The base call applies the tint at once; the check graphic's visibility is separate and needs
    // its own refresh.
    Selectable::OnEnable();
    ShowGraphic();
}

void Toggle::ShowGraphic() {
    if (Graphic* g = m_graphic.Get()) g->SetEnabled(m_isOn);
}

}  // namespace eng
