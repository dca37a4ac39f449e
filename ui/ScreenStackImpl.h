/*
 * Keeps a stack of UI screens, each created from a template under one root canvas. An operation
 * given a path loads the template and hands it to its pointer overload, which instantiates the
 * copy before it touches the stack. Screens that leave the stack are queued, and DoScreenSwap, the
 * common last step, hides the previous screen and destroys the queued ones. SetRootCanvas has to
 * come first, since no screen can be created without a canvas. A refused operation logs an error
 * and leaves the stack as it was.
 */
#pragma once
// Definitions of the screen stack's operations; included by the two managers' sources, which
// instantiate them explicitly.
#include <string>

#include "platform/content/Prefab.h"
#include "platform/content/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "ui/ScreenStack.h"

namespace UI::detail {

// Returns the component on the loaded prefab's root, not a new copy, so it has to go through
// InstantiateScreen before it can stand on the stack.
template <class Self, class ScreenT>
ScreenT* BasicScreenManager<Self, ScreenT>::GetScreenModel(std::string_view path) const {
    eng::Prefab* prefab = eng::Resources::Load<eng::Prefab>(path);
    if (!prefab || !prefab->Root()) {
        eng::Log::Error(std::string(ManagerName()) + ": no screen template at '" + std::string(path) + "'");
        return nullptr;
    }
    ScreenT* screen = prefab->Root()->template GetComponent<ScreenT>();
    if (!screen) {
        eng::Log::Error(std::string(ManagerName()) + ": the template '" + std::string(path) + "' has no " +
                        ScreenT::StaticType().Name() + " on its root");
        return nullptr;
    }
    return screen;
}

// The template is checked before the canvas because the second error message reads the template's
// name. The operation text serves only the log.
template <class Self, class ScreenT>
ScreenT* BasicScreenManager<Self, ScreenT>::InstantiateScreen(const ScreenT* screen, const char* operation) const {
    if (!screen) {
        eng::Log::Error(std::string(ManagerName()) + ": " + operation + " was given no screen template");
        return nullptr;
    }
    eng::Canvas* canvas = m_canvas.Get();
    if (!canvas) {
        eng::Log::Error(std::string(ManagerName()) + ": " + operation + " '" + screen->Name() +
                        "' before SetRootCanvas (or after the canvas was destroyed)");
        return nullptr;
    }
    // Placed by its local layout under the canvas, as the last (topmost) child.
    return eng::Instantiate(*screen, &canvas->GetTransform(), false);
}

// Counts stack entries, not living screens: an entry whose object is already gone still counts,
// which is why callers test the pointer they get from an entry for null.
template <class Self, class ScreenT>
bool BasicScreenManager<Self, ScreenT>::RequireScreens(size_t count, const char* operation) const {
    if (m_screenStack.size() >= count) return true;
    eng::Log::Error(std::string(ManagerName()) + ": " + operation + " needs " + std::to_string(count) +
                    (count == 1 ? " screen" : " screens") + " on the stack, which holds " +
                    std::to_string(m_screenStack.size()) + " (empty stack)");
    return false;
}

// A failed load ends here with null; GetScreenModel has already logged the reason.
template <class Self, class ScreenT>
ScreenT* BasicScreenManager<Self, ScreenT>::PushScreen(std::string_view screenName, bool pushBehind) {
    const ScreenT* model = GetScreenModel(screenName);
    return model ? PushScreen(model, pushBehind) : nullptr;
}

template <class Self, class ScreenT>
ScreenT* BasicScreenManager<Self, ScreenT>::PushScreen(const ScreenT* screen, bool pushBehind) {
    ScreenT* instance = InstantiateScreen(screen, "PushScreen");
    if (!instance) return nullptr;
    // Read before the push, because afterwards the new instance is on top. When it is null there
    // is nothing to hide or to go behind.
    ScreenT* prevScreen = GetCurrentScreen();
    m_screenStack.push(instance);
    // The instance was added as the last child; this moves it from the topmost place to the one
    // the previous screen held.
    if (pushBehind && prevScreen)
        instance->GetTransform().SetSiblingIndex(prevScreen->GetTransform().GetSiblingIndex());
    DoScreenSwap(prevScreen, instance);
    return instance;
}

template <class Self, class ScreenT>
ScreenT* BasicScreenManager<Self, ScreenT>::ReplaceScreen(std::string_view screenName, bool pushBehind) {
    // Checked before the load as well, so a call on an empty stack neither loads the template nor
    // logs twice.
    if (!RequireScreens(1, "ReplaceScreen")) return nullptr;
    const ScreenT* model = GetScreenModel(screenName);
    return model ? ReplaceScreen(model, pushBehind) : nullptr;
}

template <class Self, class ScreenT>
ScreenT* BasicScreenManager<Self, ScreenT>::ReplaceScreen(const ScreenT* screen, bool pushBehind) {
    // Checked before instantiating, so a refused call leaves no stray copy on the canvas.
    if (!RequireScreens(1, "ReplaceScreen")) return nullptr;
    ScreenT* instance = InstantiateScreen(screen, "ReplaceScreen");
    if (!instance) return nullptr;
    // Copied out before the pop, since the old entry is still needed for the sibling order, the
    // destroy queue and the swap.
    eng::Ref<ScreenT> prev = m_screenStack.top();
    m_screenStack.pop();
    ScreenT* prevScreen = prev.Get();
    if (pushBehind && prevScreen)
        instance->GetTransform().SetSiblingIndex(prevScreen->GetTransform().GetSiblingIndex());
    // Must be queued before DoScreenSwap, which empties the queue in this same call; added later,
    // the old screen would stay alive until the next swap.
    m_screensToDestory.push_back(prev);
    m_screenStack.push(instance);
    DoScreenSwap(prevScreen, instance);
    return instance;
}

template <class Self, class ScreenT>
ScreenT* BasicScreenManager<Self, ScreenT>::ReplaceAllScreens(std::string_view screenName) {
    if (!RequireScreens(1, "ReplaceAllScreens")) return nullptr;
    const ScreenT* model = GetScreenModel(screenName);
    return model ? ReplaceAllScreens(model) : nullptr;
}

// Level 0 keeps no entry: the whole stack is queued for destruction and the new screen becomes the
// only one.
template <class Self, class ScreenT>
ScreenT* BasicScreenManager<Self, ScreenT>::ReplaceAllScreens(const ScreenT* screen) {
    return ReplaceScreenAtStackLevel(screen, 0);
}

template <class Self, class ScreenT>
void BasicScreenManager<Self, ScreenT>::ReplaceScreenAtStackLevel(std::string_view screenName, int stackLevel) {
    if (!RequireScreens(1, "ReplaceScreenAtStackLevel")) return;
    const ScreenT* model = GetScreenModel(screenName);
    if (model) ReplaceScreenAtStackLevel(model, stackLevel);
}

// The level is the number of bottom entries to keep. With four screens and level 1, three are
// popped, the bottom one stays, and the new screen brings the stack to two. A level at or above
// the stack's size pops nothing, so the call then acts like a push.
template <class Self, class ScreenT>
ScreenT* BasicScreenManager<Self, ScreenT>::ReplaceScreenAtStackLevel(const ScreenT* screen, int stackLevel) {
    // Has to precede the cast in the loop below: -1 as size_t is the largest value, and nothing
    // would be popped.
    if (stackLevel < 0) {
        eng::Log::Error(std::string(ManagerName()) + ": ReplaceScreenAtStackLevel with the negative level " +
                        std::to_string(stackLevel));
        return nullptr;
    }
    if (!RequireScreens(1, "ReplaceScreenAtStackLevel")) return nullptr;
    ScreenT* instance = InstantiateScreen(screen, "ReplaceScreenAtStackLevel");
    if (!instance) return nullptr;
    // Read before the loop removes it. Only the old top needs hiding; the screens below were
    // deactivated when they were covered.
    ScreenT* prevScreen = m_screenStack.top().Get();
    // Topmost first, so they are destroyed in that order.
    while (m_screenStack.size() > static_cast<size_t>(stackLevel)) {
        m_screensToDestory.push_back(m_screenStack.top());
        m_screenStack.pop();
    }
    m_screenStack.push(instance);
    DoScreenSwap(prevScreen, instance);
    return instance;
}

// Refuses to take the last screen: with one on the stack the call only logs an error.
template <class Self, class ScreenT>
void BasicScreenManager<Self, ScreenT>::PopScreen() {
    // The new top is read after the old one is removed, so a pop needs two screens.
    if (!RequireScreens(2, "PopScreen")) return;
    eng::Ref<ScreenT> prev = m_screenStack.top();
    m_screenStack.pop();
    ScreenT* newScreen = m_screenStack.top().Get();
    m_screensToDestory.push_back(prev);
    DoScreenSwap(prev.Get(), newScreen);
    // The uncovered screen was deactivated when it was covered; it is the current screen again.
    if (newScreen) newScreen->GetGameObject().SetActive(true);
}

// A previous screen that stays on the stack, as after a push, is only deactivated here; one that
// was popped or replaced is also in the queue and gets destroyed. Activating the uncovered screen
// is left to PopScreen.
template <class Self, class ScreenT>
void BasicScreenManager<Self, ScreenT>::DoScreenSwap(ScreenT* prevScreen, ScreenT* /*newScreen*/) {
    if (prevScreen) prevScreen->GetGameObject().SetActive(false);
    // Taken out first: destruction notifications may reach this manager again.
    std::vector<eng::Ref<ScreenT>> doomed;
    // Leaves the member empty, so a nested call finds nothing to destroy a second time.
    doomed.swap(m_screensToDestory);
    for (const eng::Ref<ScreenT>& screen : doomed) {
        ScreenT* s = screen.Get();
        // A queued screen may already be gone when its turn comes.
        if (!s) continue;
        eng::GameObject& object = s->GetGameObject();
        if (eng::World* world = object.GetWorld()) world->Destroy(&object);
    }
}

// The scaler is looked up once, at this moment; one added to the canvas later goes unnoticed until
// the next call. Null clears both references. Screens already on the stack are not moved to the
// new canvas.
template <class Self, class ScreenT>
void BasicScreenManager<Self, ScreenT>::SetRootCanvas(eng::Canvas* canvas) {
    m_canvas = canvas;
    m_canvasScaler = canvas ? canvas->GetComponent<eng::CanvasScaler>() : nullptr;
}

template <class Self, class ScreenT>
eng::Canvas* BasicScreenManager<Self, ScreenT>::GetCanvas() const {
    return m_canvas.Get();
}

template <class Self, class ScreenT>
eng::Vector2 BasicScreenManager<Self, ScreenT>::GetCanvasRefResolution() const {
    if (const eng::CanvasScaler* scaler = m_canvasScaler.Get()) return scaler->ReferenceResolution();
    eng::Log::Error(std::string(ManagerName()) + ": GetCanvasRefResolution needs a canvas scaler on the root canvas");
    return eng::Vector2(0.0f);
}

template <class Self, class ScreenT>
eng::Vector2 BasicScreenManager<Self, ScreenT>::GetCanvasResolution() const {
    const eng::Canvas* canvas = m_canvas.Get();
    if (!canvas) {
        eng::Log::Error(std::string(ManagerName()) + ": GetCanvasResolution before SetRootCanvas");
        return eng::Vector2(0.0f);
    }
    eng::UiPlacement placement;
    // A canvas that cannot be placed gives a zero size, so callers that divide by the result must
    // check it.
    if (!eng::ui::PlaceObject(canvas->GetGameObject(), placement)) return eng::Vector2(0.0f);
    return {placement.rect.width, placement.rect.height};
}

// Self is the concrete manager, so messages from this shared code name the manager that was
// actually used.
template <class Self, class ScreenT>
const char* BasicScreenManager<Self, ScreenT>::ManagerName() {
    return Self::StaticType().Name().c_str();
}

}  // namespace UI::detail
