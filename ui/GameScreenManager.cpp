/*
 * Turns a screen identity into a template path and hands it to the UI::ScreenManager singleton. It
 * keeps no state of its own: the path table is constant and the stack belongs to the manager. A
 * null result means a bad identity, no manager, or a push or replacement that the manager refused.
 */
#include "ui/GameScreenManager.h"

#include "platform/core/Log.h"
#include "ui/ScreenManager.h"

// The game-over path really ends in a doubled "n"; its template is stored under that name.
const std::array<std::string, 6> GameScreenManager::ScreenNames = {
    "NONE",
    "Prefabs/Screens/StartScreen",
    "Prefabs/Screens/GameScreen",
    "Prefabs/Screens/LevelCompleteScreen",
    "Prefabs/Screens/GameOverScreenn",
    "Prefabs/Screens/LevelSelectScreen",
};

const std::string* GameScreenManager::GetScreenName(ScreenID screen) {
    const auto index = static_cast<std::int32_t>(screen);
    // The identity's value is the table index, so the table must keep the enum's order. With six
    // entries, 5 is the last accepted value; 6 or -1 is logged and gives null.
    if (index < 0 || static_cast<size_t>(index) >= ScreenNames.size()) {
        eng::Log::Error("GameScreenManager: the screen identity " + std::to_string(index) +
                        " is outside the screen table (0.." + std::to_string(ScreenNames.size() - 1) + ")");
        return nullptr;
    }
    return &ScreenNames[static_cast<size_t>(index)];
}

UI::Screen* GameScreenManager::PushScreen(ScreenID screen, bool pushBehind) {
    const std::string* name = GetScreenName(screen);
    if (!name) return nullptr;
    UI::ScreenManager* manager = UI::ScreenManager::Instance();
    return manager ? manager->PushScreen(*name, pushBehind) : nullptr;
}

UI::Screen* GameScreenManager::ReplaceScreen(ScreenID screen, bool pushBehind) {
    const std::string* name = GetScreenName(screen);
    if (!name) return nullptr;
    UI::ScreenManager* manager = UI::ScreenManager::Instance();
    return manager ? manager->ReplaceScreen(*name, pushBehind) : nullptr;
}

void GameScreenManager::PopScreen() {
    // Without a manager there is no stack to pop, and the call does nothing.
    if (UI::ScreenManager* manager = UI::ScreenManager::Instance()) manager->PopScreen();
}
