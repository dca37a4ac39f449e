#pragma once
// The game's tuning values, one asset for the whole game (Settings/LocalGameSettings). Every
// field is authored; an unset field reads 0. Validate names every value a game could not be
// played with; the level flow plays no level with such tuning.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/content/Asset.h"
#include "platform/content/Reflection.h"

class LocalGameSettings : public eng::Asset {
    ENG_OBJECT_TYPE(LocalGameSettings)
public:
    static void Reflect(eng::TypeBuilder<LocalGameSettings>& t);

    float TurnTableSpeed = 0.0f;          // degrees per second
    float DesignTableRotateSpeed = 0.0f;  // degrees per second, design arena
    float FireRate = 0.0f;                // seconds between two fired suds
    float SuddingTotalTime = 0.0f;        // milliseconds of held finger
    float MinSudsSize = 0.0f;
    float MaxSudsSize = 0.0f;
    std::int64_t InitialRewardPerLevel = 0;
    std::int64_t GiveCoinEveryX = 0;  // at least 1

    // Bounds of the values a game can be played with.
    static constexpr float MAX_SPIN_SPEED = 3600.0f;
    static constexpr float MAX_FIRE_RATE = 60.0f;
    static constexpr float MAX_SUDDING_TIME = 600000.0f;
    static constexpr float MAX_SUDS_SIZE = 100.0f;
    static constexpr std::int64_t MAX_REWARD_PER_LEVEL = 1000000000;

    // Content errors ("<file>: <field>: what is wrong"), empty when the asset is usable.
    std::vector<std::string> Validate() const;
};
