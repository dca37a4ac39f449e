#pragma once
// The UI event system's face to the rest of the code: which control is selected, and whether
// the pointer's press landed on a control (then it is not also a press in the game world).
// The UI module drives it each frame (hit-testing canvases); services such as the auto-button
// click and the haptics selection tick only read it.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace eng {

// Base of controls that can be selected by a press (buttons, toggles, sliders).
class Selectable : public Component {
    ENG_OBJECT_TYPE(Selectable)
public:
    bool Interactable() const { return m_interactable; }
    virtual void SetInteractable(bool interactable) { m_interactable = interactable; }

protected:
    bool m_interactable = true;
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

protected:
    Ref<GameObject> m_selected;
    bool m_pressOnControl = false;
};

}  // namespace eng
