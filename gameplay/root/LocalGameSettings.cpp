/*
 * Binds the tuning fields to their names in the asset and checks that their values are playable.
 * Validate changes nothing: it goes through the fields in turn and gathers a message for each
 * failure, so an author sees all the bad values together and not just the first. A field left
 * unset stays 0, which passes for the two spin speeds and the reward but fails for the other five.
 */
#include "gameplay/root/LocalGameSettings.h"

#include "platform/content/Resources.h"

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

std::vector<std::string> LocalGameSettings::Validate() const {
    std::vector<std::string> errors;
    // Messages start with the asset's resource label, or with its name when it has no resource
    // path.
    const std::string file = (ResourcePath().empty() ? Name() : eng::Resources::FileLabel(ResourcePath())) + ": ";
    auto number = [](float v) { return eng::detail::ShortNumber(v); };
    // A value outside its range would stall a level (nothing to divide by, a sud every frame, a
    // soaping time no finger holds) or break the bank (a reward that takes money or wraps it).
    auto within = [&](const char* field, float value, float lo, float hi, const char* range) {
        // Negating the in-range test also reports NaN, for which both comparisons are false;
        // testing for value < lo or value > hi would let it through.
        if (!(value >= lo && value <= hi))
            errors.push_back(file + field + ": must be " + range + ", got " + number(value));
    };
    within("TurnTableSpeed", TurnTableSpeed, -MAX_SPIN_SPEED, MAX_SPIN_SPEED,
           "between -3600 and 3600 degrees a second");
    within("DesignTableRotateSpeed", DesignTableRotateSpeed, -MAX_SPIN_SPEED, MAX_SPIN_SPEED,
           "between -3600 and 3600 degrees a second");
    // Zero must fail here, so the helper above, which accepts both its bounds, does not fit. The
    // negated form again catches NaN.
    if (!(FireRate > 0.0f && FireRate <= MAX_FIRE_RATE))
        errors.push_back(file + "FireRate: must be above 0 and at most 60 seconds, got " + number(FireRate));
    if (!(SuddingTotalTime > 0.0f && SuddingTotalTime <= MAX_SUDDING_TIME))
        errors.push_back(file + "SuddingTotalTime: must be above 0 and at most 600000 milliseconds, got " +
                         number(SuddingTotalTime));
    if (!(MinSudsSize > 0.0f && MinSudsSize <= MAX_SUDS_SIZE))
        errors.push_back(file + "MinSudsSize: must be above 0 and at most 100, got " + number(MinSudsSize));
    // The order against MinSudsSize is tested only when the maximum is itself in range, so this
    // field gives at most one message. A minimum of 5 with a maximum of 3 passes both range checks
    // and is caught by the second test.
    if (!(MaxSudsSize > 0.0f && MaxSudsSize <= MAX_SUDS_SIZE))
        errors.push_back(file + "MaxSudsSize: must be above 0 and at most 100, got " + number(MaxSudsSize));
    else if (MaxSudsSize < MinSudsSize)
        errors.push_back(file + "MaxSudsSize: must not be below MinSudsSize (" + number(MinSudsSize) + "), got " +
                         number(MaxSudsSize));
    if (InitialRewardPerLevel < 0 || InitialRewardPerLevel > MAX_REWARD_PER_LEVEL)
        errors.push_back(file + "InitialRewardPerLevel: must be between 0 and 1000000000, got " +
                         std::to_string(InitialRewardPerLevel));
    if (GiveCoinEveryX < 1)
        errors.push_back(file + "GiveCoinEveryX: must be at least 1, got " + std::to_string(GiveCoinEveryX));
    return errors;
}
