/*
 * Registers the item keys of the project's two buckets, creates the buckets for start-up, and runs
 * the loaded flag values through NormalizeSwitch.
 */
#include "core/savedata/ProjectSaveData.h"

void BucketGameplaySubmodule::AddKeys(PLCore::KeyBucketMap& keyBucketDict) {
    BucketBase::AddKeys(keyBucketDict);
    for (const char* key : {SIMPLE_BANK_MONEY, PROGRESS_MANAGER_LEVEL, UPGRADE_MANAGER_UPGRADE, WHILE_AWAY_TIME_STAMP,
                            UPGRADE_PURCHASED, TUTORIAL_DONE}) {
        RegisterKey(keyBucketDict, key);
    }
}

void BucketGameplaySubmodule::ProcessDataFromDisk() {
    // Matching is by prefix because a flag's full key is its item key with the sub key joined on.
    // The keys are copied out first, so NormalizeSwitch may change m_data without disturbing a
    // loop over it.
    std::vector<std::string> flags;
    for (const auto& [key, value] : m_data)
        if (key.rfind(UPGRADE_PURCHASED, 0) == 0 || key.rfind(TUTORIAL_DONE, 0) == 0) flags.push_back(key);
    for (const std::string& key : flags) NormalizeSwitch(key);
}

void BucketGameplay::AddKeys(PLCore::KeyBucketMap& keyBucketDict) {
    BucketBase::AddKeys(keyBucketDict);
    RegisterKey(keyBucketDict, SAMPLE_KEY);
}

void ProjectSaveDataInterface::CreateProjectBuckets(std::vector<std::unique_ptr<PLCore::BucketBase>>& bucketsToAdd) {
    bucketsToAdd.push_back(std::make_unique<BucketGameplaySubmodule>());
    bucketsToAdd.push_back(std::make_unique<BucketGameplay>());
}
