/*
 * Works out which state a control is in and turns that state into a tint on its target graphic.
 * Enabling a control applies the tint at once, and each update then moves it towards the current
 * state's colour. The pressed, selected and hovered control is read from the current EventSystem,
 * a plain non-owning global pointer. Without one, a control is either disabled or normal.
 */
#include "platform/ui/EventSystem.h"

#include "platform/content/Reflection.h"
#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"

namespace eng {
namespace {
EventSystem* g_current = nullptr;
}

ENG_ENUM(Selectable::Transition, None, ColorTint)
ENG_DEFINE_TYPE(Selectable, Component)

void ColorBlock::Reflect(StructBuilder<ColorBlock>& s) {
    s.Field("normalColor", &ColorBlock::normalColor)
        .Field("highlightedColor", &ColorBlock::highlightedColor)
        .Field("pressedColor", &ColorBlock::pressedColor)
        .Field("selectedColor", &ColorBlock::selectedColor)
        .Field("disabledColor", &ColorBlock::disabledColor)
        .Field("colorMultiplier", &ColorBlock::colorMultiplier)
        .Field("fadeDuration", &ColorBlock::fadeDuration);
}

void Selectable::Reflect(TypeBuilder<Selectable>& t) {
    t.Field("m_interactable", &Selectable::m_interactable)
        .Field("m_transition", &Selectable::m_transition)
        .Field("m_colors", &Selectable::m_colors)
        .Field("m_targetGraphic", &Selectable::m_targetGraphic);
}

bool Selectable::IsInteractable() const {
    // The control's own flag is tested first, so the groups are combined only when their answer
    // can matter.
    if (!m_interactable) return false;
    return CanvasGroup::Combined(GetGameObject()).interactable;
}

Graphic* Selectable::TargetGraphic() const {
    if (Graphic* g = m_targetGraphic.Get()) return g;
    return GetComponent<Graphic>();
}

void Selectable::SetTargetGraphic(Graphic* g) { m_targetGraphic = g; }

Selectable::SelectionState Selectable::CurrentSelectionState() const {
    // The order of the tests is the priority. A control that is both selected and under the
    // pointer reports Selected, and holding a press on it reports Pressed until the press leaves
    // or ends.
    if (!IsInteractable()) return SelectionState::Disabled;
    const EventSystem* es = EventSystem::Current();
    if (!es) return SelectionState::Normal;
    if (es->PressedSelectable() == this) return SelectionState::Pressed;
    if (es->CurrentSelectedGameObject() == &GetGameObject()) return SelectionState::Selected;
    if (es->HoveredSelectable() == this) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::OnEnable() { ApplyTransition(true); }

void Selectable::OnDisable() {
    // Tint lives on the graphic, not on the control, so it is put back to white here; otherwise a
    // graphic that stays visible would keep its last pressed or disabled colour.
    if (m_transition == Transition::ColorTint)
        if (Graphic* g = TargetGraphic()) g->SetTint(Color::White());
}

void Selectable::Update() { ApplyTransition(false); }

void Selectable::ApplyTransition(bool instant) {
    if (m_transition != Transition::ColorTint) return;
    Graphic* g = TargetGraphic();
    if (!g) return;
    Color target;
    switch (CurrentSelectionState()) {
        case SelectionState::Normal: target = m_colors.normalColor; break;
        case SelectionState::Highlighted: target = m_colors.highlightedColor; break;
        case SelectionState::Pressed: target = m_colors.pressedColor; break;
        case SelectionState::Selected: target = m_colors.selectedColor; break;
        case SelectionState::Disabled: target = m_colors.disabledColor; break;
    }
    target = target * m_colors.colorMultiplier;
    const World* world = GetWorld();
    // A zero duration must take this path because the fade below divides by it, and without a
    // world there is no frame time to fade with.
    if (instant || m_colors.fadeDuration <= 0.0f || !world) {
        g->SetTint(target);
        return;
    }
    // Linear fade in unscaled time, so a paused game's popups still animate their buttons.
    const float step = world->Time().unscaledDeltaTime / m_colors.fadeDuration;
    // The step is per channel, and fadeDuration is the time for a full change of 1. With 0.1 s and
    // a 0.02 s frame the step is 0.2, so 1.0 to 0.7843 goes through 0.8 and arrives on the second
    // frame.
    const Color from = g->Tint();
    g->SetTint({Mathf::MoveTowards(from.r, target.r, step), Mathf::MoveTowards(from.g, target.g, step),
                Mathf::MoveTowards(from.b, target.b, step), Mathf::MoveTowards(from.a, target.a, step)});
}

EventSystem::~EventSystem() {
    // Cleared only if this system is still the current one, so destroying a replaced system leaves
    // its successor in place.
    if (g_current == this) g_current = nullptr;
}
EventSystem* EventSystem::Current() { return g_current; }
void EventSystem::SetCurrent(EventSystem* system) { g_current = system; }

}  // namespace eng
