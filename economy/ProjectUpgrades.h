#pragma once
// The game's upgrade names. "offline_earnings" is reserved for an offline-earnings upgrade,
// which this game does not register.
class ProjectUpgrades {
public:
    ProjectUpgrades() = delete;

    static constexpr const char* OFFLINE_EARNINGS = "offline_earnings";
    static constexpr const char* UPGRADE_SPRAY = "upgrade_spray";
    static constexpr const char* UPGRADE_COINS = "upgrade_coins";
};
