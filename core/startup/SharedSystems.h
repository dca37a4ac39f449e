/*
 * Gives each logging system a fixed number and a printable name, so that log calls can pass a
 * typed enumerator. The two lists are tied by position alone: NAMES is indexed by the enumerator's
 * value, so entry 3 has to stay SAVE_DATA.
 */
#pragma once
// The game's logging systems: each can be switched off on its own in the Debugger.
#include <array>
#include <string_view>

class SharedSystems {
public:
    SharedSystems() = delete;

    enum class Systems : int {
        SERVER = 0,
        CLIENT = 1,
        NETWORK = 2,
        SAVE_DATA = 3,
        USE_STATS = 4,
        APP_EVENTS = 5,
        DEVICE = 6,
        PUSH_NOTIFICATIONS = 7,
        CORE_UI = 8,
        AUDIO = 9,
        HAPTICS = 10,
        STARTUP = 11,
        SCENE = 12,
        // GameStartup.cpp passes this value as a bare 13, so renumbering has to change both
        // places.
        QUEST = 13,
        GAMEPLAY = 14,
        LEVEL = 15,
        TARGET = 16,
        SUDS = 17,
        HOSE = 18,
        PLAYER = 19,
        TURNTABLE = 20,
        ROPE = 21,
        COINS = 22,
        PALETTE = 23,
        DESIGN = 24,
        BANK = 25,
        RESOURCES = 26,
        UPGRADES = 27,
        OFFLINE_EARNINGS = 28,
        EXPERIENCE = 29,
        SCORE = 30,
        PROGRESS = 31,
        UI = 32,
        SCREENS = 33,
        POPUPS = 34,
        ANIMATION = 35,
        RANKING = 36,
        TIMERS = 37,
        SPLINES = 38,
        INPUT = 39,
        ANALYTICS = 40,
        SOCIAL = 41,
        CLIENT_AB = 42,
        // One past the last system, which also makes it the length of NAMES. A new system goes
        // before it, with this value raised by one; forgetting the name still compiles and leaves
        // an empty last entry.
        MAX_SYSTEMS = 43,
    };

    // Names in system order, for log prefixes.
    static constexpr std::array<std::string_view, static_cast<int>(Systems::MAX_SYSTEMS)> NAMES = {
        "SERVER", "CLIENT", "NETWORK", "SAVE_DATA", "USE_STATS", "APP_EVENTS", "DEVICE", "PUSH_NOTIFICATIONS",
        "CORE_UI", "AUDIO", "HAPTICS", "STARTUP", "SCENE", "QUEST", "GAMEPLAY", "LEVEL", "TARGET", "SUDS", "HOSE",
        "PLAYER", "TURNTABLE", "ROPE", "COINS", "PALETTE", "DESIGN", "BANK", "RESOURCES", "UPGRADES",
        "OFFLINE_EARNINGS", "EXPERIENCE", "SCORE", "PROGRESS", "UI", "SCREENS", "POPUPS", "ANIMATION", "RANKING",
        "TIMERS", "SPLINES", "INPUT", "ANALYTICS", "SOCIAL", "CLIENT_AB",
    };
};
