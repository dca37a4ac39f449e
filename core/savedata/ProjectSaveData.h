#pragma once
// The project's side of the persistent store: its two buckets and the bucket provider that
// start-up hands to SaveDataManager::Initialise.
#include <memory>
#include <string>
#include <vector>

#include "core/savedata/BucketBase.h"
#include "core/savedata/SaveDataManager.h"

namespace PLCore {

// Base of a project's bucket provider.
class SaveDataInterface : public SaveDataManager::IDelegate {
public:
    ~SaveDataInterface() override = default;
};

}  // namespace PLCore

// The gameplay values: money, level reached, upgrade levels and purchases (sub key: the upgrade
// name), the time stamp for offline earnings, and which first-time hints the player has
// outgrown (sub key: the gesture).
class BucketGameplaySubmodule : public PLCore::BucketBase {
public:
    static constexpr const char* SIMPLE_BANK_MONEY = "simple_bank_money";
    static constexpr const char* PROGRESS_MANAGER_LEVEL = "progress_manager_level";
    static constexpr const char* UPGRADE_MANAGER_UPGRADE = "upgrade_manager_upgrade";
    static constexpr const char* WHILE_AWAY_TIME_STAMP = "while_away_time_stamp";
    static constexpr const char* UPGRADE_PURCHASED = "upgrade_purchased";
    static constexpr const char* TUTORIAL_DONE = "tutorial_done";

    std::string GetBucketKey() const override { return BUCKET_KEY; }
    void AddKeys(PLCore::KeyBucketMap& keyBucketDict) override;
    // The purchase and tutorial flags (one per upgrade name or gesture) are switches.
    void ProcessDataFromDisk() override;

private:
    static constexpr const char* BUCKET_KEY = "BUCKET_GAMEPLAYSUBMODULE";
};

// The project's sample bucket; nothing writes it.
class BucketGameplay : public PLCore::BucketBase {
public:
    static constexpr const char* SAMPLE_KEY = "sample_ley";

    std::string GetBucketKey() const override { return BUCKET_KEY; }
    void AddKeys(PLCore::KeyBucketMap& keyBucketDict) override;

private:
    static constexpr const char* BUCKET_KEY = "BUCKET_GAMEPLAY";
};

class ProjectSaveDataInterface : public PLCore::SaveDataInterface {
public:
    // Appends a BucketGameplaySubmodule, then a BucketGameplay.
    void CreateProjectBuckets(std::vector<std::unique_ptr<PLCore::BucketBase>>& bucketsToAdd) override;
};
