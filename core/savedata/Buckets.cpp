/*
 * Fills in the two hooks that the bucket classes override. Each AddKeys runs the BucketBase
 * version first and then passes this bucket's own item keys to RegisterKey, using the caller's map
 * throughout. The audio and haptic buckets also send their on/off keys through NormalizeSwitch in
 * ProcessDataFromDisk.
 */
#include "core/savedata/Buckets.h"

namespace PLCore {

void BucketDevice::AddKeys(KeyBucketMap& keyBucketDict) {
    BucketBase::AddKeys(keyBucketDict);
    RegisterKey(keyBucketDict, VENDOR_ID);
}

void BucketUseStats::AddKeys(KeyBucketMap& keyBucketDict) {
    BucketBase::AddKeys(keyBucketDict);
    // Declaring a constant in the class does not register it; a new statistics key must be added
    // to this list too.
    for (const char* key :
         {SESSION_COUNT, BOOT_COUNT, INSTALL_TIME, SESSION_COUNT_THIS_VERSION, BOOT_COUNT_THIS_VERSION,
          SESSION_FINISHED_TIME_STAMP, ACCUMULATIVE_SESSION_TIME, TOTAL_NUMBER_OF_PLAYS, INTERSTITIALS_WATCHED,
          CURRENT_INSTALL_VERSION, ORIGINAL_INSTALL_VERSION}) {
        RegisterKey(keyBucketDict, key);
    }
}

void BucketAudio::AddKeys(KeyBucketMap& keyBucketDict) {
    BucketBase::AddKeys(keyBucketDict);
    RegisterKey(keyBucketDict, MUSIC_ENABLED);
    RegisterKey(keyBucketDict, SFX_ENABLED);
}

void BucketHaptic::AddKeys(KeyBucketMap& keyBucketDict) {
    BucketBase::AddKeys(keyBucketDict);
    RegisterKey(keyBucketDict, HAPTIC_ENABLED);
}

void BucketAudio::ProcessDataFromDisk() {
    NormalizeSwitch(MUSIC_ENABLED);
    NormalizeSwitch(SFX_ENABLED);
}

void BucketHaptic::ProcessDataFromDisk() { NormalizeSwitch(HAPTIC_ENABLED); }

}  // namespace PLCore
