#pragma once
// The base of every popup: a template instantiated as the topmost child of the core UI's popup
// canvas, counted from its initialisation until its object is destroyed, closed with the
// negative click and, when its UIAnimator lists it, the "Outro" animation; whoever opened it
// hears of the close through its callback.
//
//   auto* settings = PLCore::PopUpBase::ShowPopup<PopUpSettings>("Prefabs/Popups/PopUpSettings", {});
//
// The system back event (CoreEvents::SendSystemBackPressedEvent, the window's Escape key)
// closes the popup when it is the only one open and it allows it.
#include <functional>
#include <string_view>
#include <type_traits>

#include "core/singletons/SceneSingleton.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"

namespace eng {
class Canvas;
template <class C>
class TypeBuilder;
}  // namespace eng

namespace PLCore {

class UIAnimator;

class PopUpBase : public BaseBehaviour {
    ENG_OBJECT_TYPE(PopUpBase)
public:
    using Action = std::function<void()>;

    static constexpr const char* ANIM_INTRO = "Intro";  // a popup opens in its template's state
    static constexpr const char* ANIM_OUTRO = "Outro";

    static void Reflect(eng::TypeBuilder<PopUpBase>& t);

    // Loads the template at the resource path and shows a copy. None when the path names no
    // template (logged), when there is no popup canvas, or when the copy's root has no T.
    template <class T>
    static T* ShowPopup(std::string_view path, Action closedCallback) {
        static_assert(std::is_base_of_v<PopUpBase, T>, "popups derive from PopUpBase");
        return static_cast<T*>(Show(LoadTemplate(path), &FindOnRoot<T>, std::move(closedCallback), path));
    }
    // Shows a copy of the given template object.
    template <class T>
    static T* ShowPopup(const eng::GameObject& popupTemplate, Action closedCallback) {
        static_assert(std::is_base_of_v<PopUpBase, T>, "popups derive from PopUpBase");
        return static_cast<T*>(Show(&popupTemplate, &FindOnRoot<T>, std::move(closedCallback), popupTemplate.Name()));
    }

    static bool IsTherePopupActive() { return s_popupsActive > 0; }
    static int NumPopupsActive() { return s_popupsActive; }
    // The core UI's popup canvas, or none.
    static eng::Canvas* GetPopupCanvas();

    // For binding to a close control.
    void OnClosedPopUpPressed() { Close(); }
    // Whether the system back event may close this popup.
    virtual bool AllowHardBackButtonPress() { return true; }

    void OnDestroy() override;

    bool IsInitialised() const { return m_initialised; }

protected:
    PopUpBase() = default;

    // The negative click, then "Outro" when listed (the close completes when it has played),
    // else the close completes at once: the closed callback runs and the object is destroyed.
    void Close();

    eng::Ref<UIAnimator> m_uiAnimator;

private:
    using Finder = PopUpBase* (*)(eng::GameObject&);
    template <class T>
    static PopUpBase* FindOnRoot(eng::GameObject& root) {
        return root.GetComponent<T>();
    }
    static const eng::GameObject* LoadTemplate(std::string_view path);
    static PopUpBase* Show(const eng::GameObject* popupTemplate, Finder find, Action closedCallback,
                           std::string_view what);

    void Initialise(Action closedCallback);
    void CompleteClose();
    void OnSystemBackPressed();
    static void PlayCloseClick();

    static int s_popupsActive;
    Action m_closedcallback;
    bool m_initialised = false;
};

}  // namespace PLCore
