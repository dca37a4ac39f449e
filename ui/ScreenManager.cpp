/*
 * Registers the game's screen types, instantiates the shared stack template for them and sends
 * both screen controls to the manager's pop.
 */
#include "ui/ScreenManager.h"

#include "platform/content/Reflection.h"
#include "ui/ScreenStackImpl.h"
#include "ui/UIAnimator.h"

// Lists the names in the order of the header's enum, 0 to 12; change both together.
// GameScreenManager numbers differently: 3 is SHOP_SCREEN here but LEVEL_COMPLETE there.
ENG_ENUM(ScreenID, NONE, START_SCREEN, GAMEPLAY_SCREEN, SHOP_SCREEN, CHALLENGES_SCREEN, ENDLESS_CUP_SELECTION_SCREEN,
         CHALLENGES_MAP_SCREEN, XP_REWARD_SCREEN, RESULT_SCREEN, MULTIPLAYER_LOBBY, MULTIPLAYER_GAMEPLAY_SCREEN,
         MULTIPLAYER_GAMEOVER_SCREEN, NUM)

ENG_DEFINE_TYPE(UI::Screen, eng::Component)
ENG_DEFINE_TYPE(UI::ScreenManager, PLCore::BaseBehaviour)

template class UI::detail::BasicScreenManager<UI::ScreenManager, UI::Screen>;

namespace UI {

void Screen::Reflect(eng::TypeBuilder<Screen>& t) {
    t.Field("m_screenID", &Screen::m_screenID)
        .Field("m_uiAnimator", &Screen::m_uiAnimator)
        .Method("OnBackPressed", &Screen::OnBackPressed)
        .Method("OnBlackClicked", &Screen::OnBlackClicked);
}

void Screen::OnBackPressed() {
    if (ScreenManager* manager = ScreenManager::Instance()) manager->PopScreen();
}

void Screen::OnBlackClicked() {
    if (ScreenManager* manager = ScreenManager::Instance()) manager->PopScreen();
}

}  // namespace UI
