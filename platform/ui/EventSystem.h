#pragma once
// The UI event system's face to the rest of the code: which control is selected, and whether
// the pointer's press landed on a control (then it is not also a press in the game world).
// The UI module drives it each frame (hit-testing canvases, see UISystem.h); services such as
// the auto-button click and the haptics selection tick only read it.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"

namespace eng {

class Graphic;
template <class C>
class TypeBuilder;
template <class R>
class StructBuilder;

// Colours a control's target graphic takes in each state (they multiply its colour).
struct ColorBlock {
    Color normalColor = Color::White();
    Color highlightedColor{0.9608f, 0.9608f, 0.9608f, 1.0f};
    Color pressedColor{0.7843f, 0.7843f, 0.7843f, 1.0f};
    Color selectedColor{0.9608f, 0.9608f, 0.9608f, 1.0f};
    Color disabledColor{0.7843f, 0.7843f, 0.7843f, 0.502f};
    float colorMultiplier = 1.0f;
    float fadeDuration = 0.1f;  // seconds of unscaled time; 0 switches at once
    static void Reflect(StructBuilder<ColorBlock>& s);
};

// Base of controls that can be selected by a press (buttons, toggles, sliders).
class Selectable : public Component {
    ENG_OBJECT_TYPE(Selectable)
public:
    enum class Transition { None, ColorTint };
    enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };
    static void Reflect(TypeBuilder<Selectable>& t);

    bool Interactable() const { return m_interactable; }
    virtual void SetInteractable(bool interactable) { m_interactable = interactable; }
    // Interactable and not switched off by a canvas group above.
    bool IsInteractable() const;

    Transition GetTransition() const { return m_transition; }
    void SetTransition(Transition t) { m_transition = t; }
    const ColorBlock& Colors() const { return m_colors; }
    void SetColors(const ColorBlock& c) { m_colors = c; }
    // The graphic the transition tints: the one set, else the first graphic on this object.
    Graphic* TargetGraphic() const;
    void SetTargetGraphic(Graphic* g);

    SelectionState CurrentSelectionState() const;

    // Called by the event system: a press that began on this control ended on it.
    virtual void OnSubmitPress() {}

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

protected:
    void ApplyTransition(bool instant);

    bool m_interactable = true;
    Transition m_transition = Transition::ColorTint;
    ColorBlock m_colors;
    Ref<Graphic> m_targetGraphic;
};

// Components that want a press on their own UI element, not a click: the event system calls
// OnPointerDown on the handlers of the nearest object (from the topmost raycast-target graphic
// under the press upwards) that has one, and OnPointerUp on that object's up handlers when the
// press ends, wherever it ends. Positions are screen pixels, y up.
class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(Vector2 position) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(Vector2 position) = 0;
};

class EventSystem {
public:
    virtual ~EventSystem();
    // The event system of the running game; nullptr when there is none (plain engine tests).
    static EventSystem* Current();
    static void SetCurrent(EventSystem* system);

    GameObject* CurrentSelectedGameObject() const { return m_selected.Get(); }
    void SetSelectedGameObject(GameObject* object) { m_selected = object; }
    // True from a press that began on a raycast-target control until that press ends.
    bool IsPointerOverGameObject() const { return m_pressOnControl; }

    // The control a press is held on (none when the pointer is up or the press left it), and
    // the control a pointer that is not pressed has moved onto (a mouse hovering; a finger
    // hovers nothing once lifted).
    Selectable* PressedSelectable() const { return m_pressInside ? m_pressed.Get() : nullptr; }
    Selectable* HoveredSelectable() const { return m_hovered.Get(); }

protected:
    Ref<GameObject> m_selected;
    bool m_pressOnControl = false;
    Ref<Selectable> m_pressed;
    bool m_pressInside = false;
    Ref<Selectable> m_hovered;
};

}  // namespace eng
