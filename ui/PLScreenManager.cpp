/*
 * Registers the service package's screen types, instantiates the shared stack template for them
 * and routes both screen controls to this package's own manager.
 */
#include "ui/PLScreenManager.h"

#include "platform/content/Reflection.h"
#include "ui/ScreenStackImpl.h"

ENG_DEFINE_TYPE(PLUserInterface::Screen, eng::Component)
ENG_DEFINE_TYPE(PLUserInterface::ScreenManager, PLCore::BaseBehaviour)

template class UI::detail::BasicScreenManager<PLUserInterface::ScreenManager, PLUserInterface::Screen>;

namespace PLUserInterface {

void Screen::Reflect(eng::TypeBuilder<Screen>& t) {
    // Both methods are virtual, so a binding made here reaches a derived screen's override.
    t.Method("OnBackPressed", &Screen::OnBackPressed).Method("OnBlackClicked", &Screen::OnBlackClicked);
}

void Screen::OnBackPressed() {
    if (ScreenManager* manager = ScreenManager::Instance()) manager->PopScreen();
}

void Screen::OnBlackClicked() {
    if (ScreenManager* manager = ScreenManager::Instance()) manager->PopScreen();
}

}  // namespace PLUserInterface
