#pragma once
// The game's screen stack (UI::ScreenManager) and the base of every game screen (UI::Screen).
// The game changes screens only through its table GameScreenManager.
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "ui/ScreenStack.h"
#include "ui/UIAnimator.h"

namespace eng {
template <class C>
class TypeBuilder;
}

// The identity a screen template declares for itself. Distinct from GameScreenManager::ScreenID,
// whose numbering differs.
enum class ScreenID : std::int32_t {
    NONE = 0,
    START_SCREEN = 1,
    GAMEPLAY_SCREEN = 2,
    SHOP_SCREEN = 3,
    CHALLENGES_SCREEN = 4,
    ENDLESS_CUP_SELECTION_SCREEN = 5,
    CHALLENGES_MAP_SCREEN = 6,
    XP_REWARD_SCREEN = 7,
    RESULT_SCREEN = 8,
    MULTIPLAYER_LOBBY = 9,
    MULTIPLAYER_GAMEPLAY_SCREEN = 10,
    MULTIPLAYER_GAMEOVER_SCREEN = 11,
    NUM = 12,
};

namespace UI {

// On the root object of every screen template.
class Screen : public eng::Component {
    ENG_OBJECT_TYPE(Screen)
public:
    static void Reflect(eng::TypeBuilder<Screen>& t);

    ScreenID GetScreenID() const { return m_screenID; }

    // Bound to a screen's back control and to presses on its black area; both pop the stack.
    virtual void OnBackPressed();
    virtual void OnBlackClicked();

protected:
    eng::Ref<PLCore::UIAnimator> m_uiAnimator;

private:
    ScreenID m_screenID = ScreenID::NONE;
};

class ScreenManager final : public detail::BasicScreenManager<ScreenManager, Screen> {
    ENG_OBJECT_TYPE(ScreenManager)
};

}  // namespace UI
