/*
 * Binds the gameplay tuning values to the names they are reflected under, and checks the two that
 * play code divides by. The check reports problems as text and changes no value.
 */
#include "gameplay/flow/LocalGameSettings.h"

ENG_DEFINE_TYPE(LocalGameSettings, eng::Asset)

void LocalGameSettings::Reflect(eng::TypeBuilder<LocalGameSettings>& t) {
    t.Field("TurnTableSpeed", &LocalGameSettings::TurnTableSpeed)
        .Field("DesignTableRotateSpeed", &LocalGameSettings::DesignTableRotateSpeed)
        .Field("FireRate", &LocalGameSettings::FireRate)
        .Field("SuddingTotalTime", &LocalGameSettings::SuddingTotalTime)
        .Field("MinSudsSize", &LocalGameSettings::MinSudsSize)
        .Field("MaxSudsSize", &LocalGameSettings::MaxSudsSize)
        .Field("InitialRewardPerLevel", &LocalGameSettings::InitialRewardPerLevel)
        .Field("GiveCoinEveryX", &LocalGameSettings::GiveCoinEveryX);
}

// An empty list means both checks passed. The negated comparison also reports NaN, for which > is
// false.
std::vector<std::string> LocalGameSettings::Validate() const {
    std::vector<std::string> errors;
    // An asset without a resource path is named by Name(); a path of "a/b" gives the prefix
    // "a/b.json: ".
    const std::string file = (ResourcePath().empty() ? Name() : ResourcePath() + ".json") + ": ";
    // Both are divisors at play time: the soaping ratio and the coin interval.
    if (!(SuddingTotalTime > 0.0f))
        errors.push_back(file + "SuddingTotalTime: must be above 0, got " + std::to_string(SuddingTotalTime));
    if (GiveCoinEveryX < 1)
        errors.push_back(file + "GiveCoinEveryX: must be at least 1, got " + std::to_string(GiveCoinEveryX));
    return errors;
}
