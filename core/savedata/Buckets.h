/*
 * Declares four concrete buckets that differ in their item keys, their bucket key and whether they
 * touch data after a load. Other code reaches the private BUCKET_KEY through the virtual
 * GetBucketKey, while the item keys are public so callers can name an item. AddKeys is where a
 * bucket announces its items.
 */
#pragma once
// The service package's own buckets. Each owns a fixed list of item keys.
#include <string>

#include "core/savedata/BucketBase.h"

namespace PLCore {

class BucketDevice : public BucketBase {
public:
    // The literal is what AddKeys registers, so changing its text changes the key even if the
    // constant keeps its name.
    static constexpr const char* VENDOR_ID = "vendor_id";

    std::string GetBucketKey() const override { return BUCKET_KEY; }
    void AddKeys(KeyBucketMap& keyBucketDict) override;

private:
    static constexpr const char* BUCKET_KEY = "BUCKET_DEVICE";
};

class BucketUseStats : public BucketBase {
public:
    static constexpr const char* SESSION_COUNT = "stats_session_count";
    static constexpr const char* BOOT_COUNT = "stats_boot_count";
    static constexpr const char* INSTALL_TIME = "stats_install_time";
    static constexpr const char* SESSION_COUNT_THIS_VERSION = "stats_session_count_this_version";
    static constexpr const char* BOOT_COUNT_THIS_VERSION = "stats_boot_count_this_version";
    static constexpr const char* SESSION_FINISHED_TIME_STAMP = "stats_session_finished_time_stamp";
    // From here on the literals lack the "stats_" prefix, so a prefix match would not find all of
    // this bucket's items.
    static constexpr const char* ACCUMULATIVE_SESSION_TIME = "accumulative_session_time";
    static constexpr const char* TOTAL_NUMBER_OF_PLAYS = "total_number_of_plays";
    static constexpr const char* INTERSTITIALS_WATCHED = "interstitials_watched";
    static constexpr const char* CURRENT_INSTALL_VERSION = "current_install_version";
    static constexpr const char* ORIGINAL_INSTALL_VERSION = "original_install_version";

    std::string GetBucketKey() const override { return BUCKET_KEY; }
    void AddKeys(KeyBucketMap& keyBucketDict) override;

private:
    static constexpr const char* BUCKET_KEY = "BUCKET_USE_STATS";
};

class BucketAudio : public BucketBase {
public:
    static constexpr const char* MUSIC_ENABLED = "MUSIC_ENABLED";
    static constexpr const char* SFX_ENABLED = "SFX_ENABLED";

    std::string GetBucketKey() const override { return BUCKET_KEY; }
    void AddKeys(KeyBucketMap& keyBucketDict) override;
    // Both switches are normalized here; BucketDevice and BucketUseStats keep the inherited
    // version.
    void ProcessDataFromDisk() override;

private:
    // Bucket keys share no pattern ("Audio" here, "BUCKET_DEVICE" above), so they cannot be built
    // from the class name.
    static constexpr const char* BUCKET_KEY = "Audio";
};

class BucketHaptic : public BucketBase {
public:
    static constexpr const char* HAPTIC_ENABLED = "haptic_enabled";

    std::string GetBucketKey() const override { return BUCKET_KEY; }
    void AddKeys(KeyBucketMap& keyBucketDict) override;
    void ProcessDataFromDisk() override;

private:
    static constexpr const char* BUCKET_KEY = "BUCKET_HAPTIC_MANAGER";
};

}  // namespace PLCore
