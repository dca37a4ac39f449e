/*
 * Maps upgrade names to an index shared by two parallel vectors, levels and data assets. The price
 * and value getters look up that index, replace a negative level by the current one and let
 * UpgradeData compute the result. A separate path handles time away: OnApplicationPause stamps the
 * time on pause, and CheckOfflineEarnings, run from Configure and on resume, compares the stamp
 * with the clock and configures a popup. RegisterOfflineEarnings and the popup service belong
 * before Configure, which checks at once.
 */
#include "economy/UpgradeManager.h"

#include <chrono>
#include <stdexcept>

#include "core/format/Format.h"
#include "core/savedata/Pelloc.h"
#include "economy/Numeric.h"
#include "economy/SimpleBank.h"
#include "platform/content/Reflection.h"
#include "platform/core/Log.h"

ENG_DEFINE_TYPE(PLGameplay::UpgradeManager, PLCore::BaseBehaviour)

namespace PLGameplay {

namespace {
// A function-local static is built on first use, so a source can be installed before any manager
// exists.
UpgradeManager::UnixTimeSource& TimeSource() {
    static UpgradeManager::UnixTimeSource source;
    return source;
}
IOfflineEarningsPopUpService*& PopUpService() {
    static IOfflineEarningsPopUpService* service = nullptr;
    return service;
}
}  // namespace

StringDelegate UpgradeManager::UpgradeUpgraded;

void UpgradeManager::Reflect(eng::TypeBuilder<UpgradeManager>& t) {
    t.Field("m_upgradeData", &UpgradeManager::m_upgradeData);
}

void UpgradeManager::SetUnixTimeSource(UnixTimeSource source) { TimeSource() = std::move(source); }

std::int64_t UpgradeManager::UnixTimeMilliseconds() {
    if (TimeSource()) return TimeSource()();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void UpgradeManager::SetOfflineEarningsPopUpService(IOfflineEarningsPopUpService* service) { PopUpService() = service; }

IOfflineEarningsPopUpService* UpgradeManager::OfflineEarningsPopUpService() { return PopUpService(); }

// Both checks come before the store or any member is touched, so a rejected registration leaves no
// trace.
void UpgradeManager::Register(const std::string& name, UpgradeData* upgradeData) {
    if (m_upgradeIndex.count(name)) throw std::invalid_argument("upgrade '" + name + "' is already registered");
    if (!upgradeData) throw std::invalid_argument("upgrade '" + name + "' registered without data");
    // The highest level a player can hold: the first one whose next price no loadable balance
    // pays (a price curve that never gets there stops at the fixed cap).
    int highest = 0;
    // For a price of 5 * 10^level, level 14 costs 5 * 10^14, within the limit of 10^15, and level
    // 15 costs more, so highest is 15. A flat affordable price runs on to 10,000.
    while (highest < MAX_LOADED_UPGRADE_LEVEL && upgradeData->GetCost(highest) <= SimpleBank::MAX_LOADED_MONEY)
        ++highest;
    const int stored = PLCore::Pelloc::GetInt(UPGRADE_MANAGER_UPGRADE, 0, name);
    const int level = detail::ClampLoaded(std::string(UPGRADE_MANAGER_UPGRADE) + name, stored, 0, highest);
    // With a highest of 15, a stored 40 becomes 15 and is written back, so memory and store agree.
    if (level != stored) PLCore::Pelloc::SetInt(UPGRADE_MANAGER_UPGRADE, level, name);
    // m_nUpgrades is the position the two push operations below fill. The three containers must
    // grow together, or an index would pair one upgrade's level with another's data.
    m_upgradeIndex.emplace(name, m_nUpgrades);
    m_upgradeLevel.push_back(level);
    m_upgradeData.emplace_back(upgradeData);
    ++m_nUpgrades;
}

void UpgradeManager::RegisterOfflineEarnings(const std::string& name, UpgradeData* upgradeData) {
    // Checked first so that a failing registration leaves the offline settings alone too.
    if (m_upgradeIndex.count(name)) throw std::invalid_argument("upgrade '" + name + "' is already registered");
    if (!upgradeData) throw std::invalid_argument("upgrade '" + name + "' registered without data");
    // There is one offline key: a later call with another name takes over the role, and the
    // earlier upgrade stays registered as an ordinary one.
    m_offlineEarningsKey = name;
    m_minTimeAway = static_cast<float>(MIN_TIME_AWAY);
    m_maxTimeAway = static_cast<float>(MAX_TIME_AWAY);
    m_hasOfflineEarnings = true;
    Register(name, upgradeData);
}

void UpgradeManager::Configure(bool useLocalisedStrings) {
    m_useLocalisedStrings = useLocalisedStrings;
    // Lets OnApplicationPause act from now on. The check that follows covers the time since a
    // stamp left by an earlier run.
    m_initialised = true;
    if (m_hasOfflineEarnings) CheckOfflineEarnings();
}

int UpgradeManager::IndexOf(std::string_view upgradeName) const {
    // The map's transparent comparator (std::less<>) finds a string_view without building a
    // temporary string.
    auto it = m_upgradeIndex.find(upgradeName);
    if (it == m_upgradeIndex.end())
        throw std::out_of_range("upgrade '" + std::string(upgradeName) + "' is not registered");
    return it->second;
}

const UpgradeData& UpgradeManager::DataOf(int index, std::string_view upgradeName) const {
    const UpgradeData* data = m_upgradeData[static_cast<std::size_t>(index)].Get();
    // Tested at each use because the asset can go away after registration; the logic_error sets
    // this apart from the out_of_range of an unknown name.
    if (!data) throw std::logic_error("the data of upgrade '" + std::string(upgradeName) + "' was unloaded");
    return *data;
}

int UpgradeManager::LevelOrCurrent(int index, int level) const {
    // Level 0 is a real level, so only negatives mean the current one: with a current level of 3,
    // -1 gives 3 and 0 gives 0.
    return level < 0 ? m_upgradeLevel[static_cast<std::size_t>(index)] : level;
}

int UpgradeManager::GetLevel(std::string_view upgradeName) const {
    return m_upgradeLevel[static_cast<std::size_t>(IndexOf(upgradeName))];
}

std::int64_t UpgradeManager::GetCost(std::string_view upgradeName, int level) const {
    const int index = IndexOf(upgradeName);
    return DataOf(index, upgradeName).GetCost(LevelOrCurrent(index, level));
}

float UpgradeManager::GetValue(std::string_view upgradeName, int level) const {
    const int index = IndexOf(upgradeName);
    return DataOf(index, upgradeName).GetValue(LevelOrCurrent(index, level));
}

std::string UpgradeManager::GetCostFormatted(std::string_view upgradeName, int level) const {
    const int index = IndexOf(upgradeName);
    return DataOf(index, upgradeName).GetCostFormatted(LevelOrCurrent(index, level), "#,##0");
}

std::string UpgradeManager::GetValueFormatted(std::string_view upgradeName, int level) const {
    const int index = IndexOf(upgradeName);
    return DataOf(index, upgradeName).GetValueFormatted(LevelOrCurrent(index, level));
}

std::string UpgradeManager::GetName(std::string_view upgradeName) const {
    const int index = IndexOf(upgradeName);
    return DataOf(index, upgradeName).GetName();
}

// Charges nothing: the caller pays first, and must read the price before this call, because
// afterwards GetCost with -1 gives the price of the following level.
void UpgradeManager::Upgrade(std::string_view upgradeName) {
    const int index = IndexOf(upgradeName);
    int& level = m_upgradeLevel[static_cast<std::size_t>(index)];
    level = detail::WrappingAdd(level, 1);
    const std::string name(upgradeName);
    PLCore::Pelloc::SetInt(UPGRADE_MANAGER_UPGRADE, level, name);
    SendUpgradeUpgraded(name);
}

void UpgradeManager::OnApplicationPause(bool paused) {
    // Without this return, a pause before Configure would overwrite the stamp that Configure has
    // yet to read.
    if (!m_initialised) return;
    if (paused) {
        PLCore::Pelloc::SetInt(WHILE_AWAY_TIME_STAMP, NowSeconds());
    } else if (m_hasOfflineEarnings) {
        CheckOfflineEarnings();
    }
}

int UpgradeManager::NowSeconds() {
    // Whole seconds as a signed 32-bit number, the form the stamp is stored in.
    return static_cast<std::int32_t>(UnixTimeMilliseconds() / 1000);
}

void UpgradeManager::CheckOfflineEarnings() {
    // Also the default for a missing stamp, so a first run counts as 0 seconds away and stops at
    // the minimum test.
    const int now = NowSeconds();
    // A stamp from the future would hold the earnings back until then.
    const int stamp =
        detail::ClampLoaded(WHILE_AWAY_TIME_STAMP, PLCore::Pelloc::GetInt(WHILE_AWAY_TIME_STAMP, now), 0, now);
    const int away = detail::WrappingSub(now, stamp);
    // Strictly more than the minimum: 60 seconds shows nothing, 61 does.
    if (!(static_cast<float>(away) > m_minTimeAway)) return;
    // 10,000 seconds away counts as 7200.
    const int seconds = static_cast<float>(away) > m_maxTimeAway ? static_cast<int>(m_maxTimeAway) : away;

    IOfflineEarningsPopUpService* service = PopUpService();
    if (!service) {
        eng::Log::Error("UpgradeManager: offline earnings are due but no popup service is installed");
        return;
    }
    // A popup already on screen keeps the time and rate it was configured with.
    if (service->IsShowing()) return;
    IOfflineEarningsPopUp* popup = service->Show(OFFLINE_EARNINGS_POPUP_TEMPLATE);
    if (!popup) {
        eng::Log::Error(std::string("UpgradeManager: the popup '") + OFFLINE_EARNINGS_POPUP_TEMPLATE +
                        "' could not be shown");
        return;
    }
    popup->Configure(seconds, GetValue(m_offlineEarningsKey, -1));
}

// Counts whole minutes and whole earnings per minute: 119 seconds at 2.9 gives 1 * 2 = 2. The
// product is formed in 64 bits, so a large one saturates instead of overflowing int.
int OfflineEarningsAmount(int time, float earningsPerMinute) {
    const std::int64_t minutes = time / 60;
    return detail::SaturateToInt32(minutes * detail::TruncateToInt32(earningsPerMinute));
}

std::string OfflineEarningsAmountText(int amount) { return "$" + FormatNumber(amount, "#,##0"); }

}  // namespace PLGameplay
