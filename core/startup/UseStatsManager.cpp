/*
 * Counts boots and sessions and adds up session time, keeping the totals in the save store rather
 * than in members. Initialise has to run once per start: it attaches the store, settles the
 * version and install entries, then counts the boot and its first session. After that OnAppPause
 * closes and reopens sessions, with m_inSession and m_sessionStart carrying the state between
 * calls.
 */
#include "core/startup/UseStatsManager.h"

#include <chrono>

#include "core/savedata/BucketBase.h"
#include "core/savedata/Buckets.h"
#include "core/savedata/SaveDataManager.h"
#include "core/startup/Debugger.h"
#include "core/startup/SharedSystems.h"

namespace PLCore {

std::int64_t UseStatsManager::NowMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

UseStatsManager::UseStatsManager(std::int64_t sessionStart, Clock clock)
    : m_sessionStart(sessionStart), m_clock(clock ? std::move(clock) : Clock(NowMilliseconds)) {}

void UseStatsManager::Initialise(SaveDataManager* saveDataManager) {
    m_saveDataManager = saveDataManager;
    // Without a store nothing is counted: OnAppPause returns early and the counters read 0.
    if (!m_saveDataManager) return;
    SaveDataManager& store = *m_saveDataManager;
    const std::string version = BucketBase::APPLICATION_VERSION;

    // A missing entry reads as no value, which differs from the version string, so a fresh install
    // takes this branch too. The reset has to come before the increments below, so that a
    // version's first boot ends with both per-version counters at 1.
    const bool newVersion = store.GetString(BucketUseStats::CURRENT_INSTALL_VERSION, "", std::nullopt) != version;
    if (newVersion) {
        store.SetString(BucketUseStats::CURRENT_INSTALL_VERSION, "", version);
        store.SetInt(BucketUseStats::BOOT_COUNT_THIS_VERSION, "", 0);
        store.SetInt(BucketUseStats::SESSION_COUNT_THIS_VERSION, "", 0);
    }
    if (!store.GetString(BucketUseStats::ORIGINAL_INSTALL_VERSION, "", std::nullopt))
        store.SetString(BucketUseStats::ORIGINAL_INSTALL_VERSION, "", version);
    // Zero means not stamped yet, so later runs leave the first run's session start in place.
    if (store.GetLong(BucketUseStats::INSTALL_TIME, "", 0) == 0)
        store.SetLong(BucketUseStats::INSTALL_TIME, "", m_sessionStart);

    store.SetInt(BucketUseStats::BOOT_COUNT, "", store.GetInt(BucketUseStats::BOOT_COUNT, "", 0) + 1);
    store.SetInt(BucketUseStats::BOOT_COUNT_THIS_VERSION, "",
                 store.GetInt(BucketUseStats::BOOT_COUNT_THIS_VERSION, "", 0) + 1);
    CountSession();
    Debugger::Log(SharedSystems::Systems::USE_STATS, "boot " + std::to_string(BootCount()));
}

void UseStatsManager::CountSession() {
    SaveDataManager& store = *m_saveDataManager;
    store.SetInt(BucketUseStats::SESSION_COUNT, "", store.GetInt(BucketUseStats::SESSION_COUNT, "", 0) + 1);
    store.SetInt(BucketUseStats::SESSION_COUNT_THIS_VERSION, "",
                 store.GetInt(BucketUseStats::SESSION_COUNT_THIS_VERSION, "", 0) + 1);
    m_inSession = true;
}

void UseStatsManager::OnAppPause(bool paused) {
    if (!m_saveDataManager) return;
    SaveDataManager& store = *m_saveDataManager;
    const std::int64_t now = m_clock();
    if (paused) {
        // A second pause without a resume in between ends nothing new.
        if (!m_inSession) return;
        m_inSession = false;
        // A clock set back during the session would give a negative length, so that counts as 0. A
        // session from 1000 to 61000 adds 60000 ms.
        const std::int64_t length = now > m_sessionStart ? now - m_sessionStart : 0;
        store.SetLong(BucketUseStats::ACCUMULATIVE_SESSION_TIME, "",
                      store.GetLong(BucketUseStats::ACCUMULATIVE_SESSION_TIME, "", 0) + length);
        store.SetLong(BucketUseStats::SESSION_FINISHED_TIME_STAMP, "", now);
    } else if (!m_inSession) {
        // A resume with the session still open never gets here. Without the new start, the next
        // pause would also add the time spent in the background.
        m_sessionStart = now;
        CountSession();
    }
}

int UseStatsManager::BootCount() const {
    return m_saveDataManager ? m_saveDataManager->GetInt(BucketUseStats::BOOT_COUNT, "", 0) : 0;
}
int UseStatsManager::SessionCount() const {
    return m_saveDataManager ? m_saveDataManager->GetInt(BucketUseStats::SESSION_COUNT, "", 0) : 0;
}
std::int64_t UseStatsManager::InstallTime() const {
    return m_saveDataManager ? m_saveDataManager->GetLong(BucketUseStats::INSTALL_TIME, "", 0) : 0;
}
std::int64_t UseStatsManager::AccumulativeSessionTime() const {
    return m_saveDataManager ? m_saveDataManager->GetLong(BucketUseStats::ACCUMULATIVE_SESSION_TIME, "", 0) : 0;
}

}  // namespace PLCore
