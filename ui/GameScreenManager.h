#pragma once
// The game's screen table: its screen identities and the template path of each, forwarding to
// the UI::ScreenManager singleton.
#include <array>
#include <cstdint>
#include <string>

namespace UI {
class Screen;
}

class GameScreenManager {
public:
    GameScreenManager() = delete;

    enum class ScreenID : std::int32_t {
        NONE = 0,
        START_SCREEN = 1,
        GAMEPLAY_SCREEN = 2,
        LEVEL_COMPLETE = 3,
        GAME_OVER = 4,
        LEVEL_SELECT = 5,
    };

    // Template paths by identity. NONE's entry is not a loadable path, so pushing NONE fails
    // as any path that names no template does.
    static const std::array<std::string, 6> ScreenNames;

    static UI::Screen* PushScreen(ScreenID screen, bool pushBehind);
    static UI::Screen* ReplaceScreen(ScreenID screen, bool pushBehind);
    static void PopScreen();

private:
    // The entry at the identity's value; none (and an error) outside the table.
    static const std::string* GetScreenName(ScreenID screen);
};
