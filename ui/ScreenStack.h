#pragma once
// The screen stack shared by the game's screen manager and the service package's copy: full-
// screen panels instantiated from templates under one root canvas, one on top of the other.
//
// Every push or replacement instantiates a fresh copy of a template as the last child of the
// root canvas (drawn above the screens already there) and the copy shows in the state the
// template is stored in. The screen it covers is deactivated; screens that leave the stack are
// deactivated and handed to the world's destruction in the same call, so an outgoing screen
// disappears in the call that shows its successor. The stack plays no animations and waits for
// none: a screen that leaves with an animation plays it first and asks for the change when it
// has finished.
//
// Usage errors are logged and abandon the operation with nothing changed: a path that names no
// template or a template without the screen component on its root, no root canvas yet, a
// replacement on an empty stack, a pop with fewer than two screens, a negative stack level.
#include <stack>
#include <string>
#include <string_view>
#include <vector>

#include "core/singletons/SceneSingleton.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace eng {
class Canvas;
class CanvasScaler;
}  // namespace eng

namespace UI::detail {

template <class Self, class ScreenT>
class BasicScreenManager : public PLCore::SceneSingleton<Self> {
public:
    using ScreenStackType = std::stack<eng::Ref<ScreenT>>;

    // By path: loads the template stored there (its root carries the screen component).
    ScreenT* PushScreen(std::string_view screenName, bool pushBehind);
    // Pushes an instance of the template; the screen below stays on the stack, deactivated.
    // With pushBehind the new screen is drawn just below the one it covers.
    ScreenT* PushScreen(const ScreenT* screen, bool pushBehind);
    ScreenT* ReplaceScreen(std::string_view screenName, bool pushBehind);
    // Replaces the top screen (destroyed) with an instance of the template.
    ScreenT* ReplaceScreen(const ScreenT* screen, bool pushBehind);
    ScreenT* ReplaceAllScreens(std::string_view screenName);
    ScreenT* ReplaceAllScreens(const ScreenT* screen);
    void ReplaceScreenAtStackLevel(std::string_view screenName, int stackLevel);
    // Keeps the lowest `stackLevel` screens, destroys the rest (topmost first), pushes the
    // instance.
    ScreenT* ReplaceScreenAtStackLevel(const ScreenT* screen, int stackLevel);
    // Removes and destroys the top screen. The screen it uncovers is shown again.
    void PopScreen();

    // The live stack (its top is the current screen).
    ScreenStackType& GetScreenStack() { return m_screenStack; }
    int GetScreenStackCount() const { return static_cast<int>(m_screenStack.size()); }
    // The top screen; none when the stack is empty.
    ScreenT* GetCurrentScreen() const { return m_screenStack.empty() ? nullptr : m_screenStack.top().Get(); }
    // Screens taken off the stack and not yet destroyed (empty between operations).
    const std::vector<eng::Ref<ScreenT>>& ScreensToDestroy() const { return m_screensToDestory; }

    // Stores the canvas and the scaler on its object (or none).
    void SetRootCanvas(eng::Canvas* canvas);
    eng::Canvas* GetCanvas() const;
    // The scaler's reference resolution; zero (and an error) without a scaler.
    eng::Vector2 GetCanvasRefResolution() const;
    // Width and height of the root canvas's rectangle in canvas units; zero without a canvas.
    eng::Vector2 GetCanvasResolution() const;

protected:
    void Init() override {}

private:
    ScreenT* GetScreenModel(std::string_view path) const;
    // A copy of the template as the last child of the root canvas; none (logged) when there is
    // no template or no canvas.
    ScreenT* InstantiateScreen(const ScreenT* screen, const char* operation) const;
    bool RequireScreens(size_t count, const char* operation) const;
    void DoScreenSwap(ScreenT* prevScreen, ScreenT* newScreen);
    static const char* ManagerName();

    eng::Ref<eng::Canvas> m_canvas;
    eng::Ref<eng::CanvasScaler> m_canvasScaler;
    ScreenStackType m_screenStack;
    std::vector<eng::Ref<ScreenT>> m_screensToDestory;
};

}  // namespace UI::detail
