#pragma once
// Named upgrades with persisted levels, their prices and effects, and the offline earnings.
//
//   auto* upgrades = PLGameplay::UpgradeManager::Instance();
//   upgrades->Register(ProjectUpgrades::UPGRADE_SPRAY, sprayData);   // at start-up
//   float radius = upgrades->GetValue(ProjectUpgrades::UPGRADE_SPRAY, -1);
//   if (bank->Purchase(upgrades->GetCost(name, -1))) upgrades->Upgrade(name);
//
// A level below 0 stands for the upgrade's current level. Each level lives in the persistent
// store under "upgrade_manager_upgrade" with the upgrade name as sub key, read at registration
// and written on every level-up, before UpgradeUpgraded(name) is raised. A name that was never
// registered throws std::out_of_range; registering a name twice throws std::invalid_argument
// and changes nothing.
//
// Offline earnings (inactive until RegisterOfflineEarnings and Configure): on pause the Unix
// time is written to "while_away_time_stamp"; on resume, and from Configure, more than 60
// seconds away shows the offline-earnings popup (unless one is showing) configured with the
// time away capped at 7200 seconds and the designated upgrade's value as earnings per minute.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/singletons/SceneSingleton.h"
#include "economy/Delegates.h"
#include "economy/OfflineEarnings.h"
#include "economy/UpgradeData.h"

namespace PLGameplay {

class UpgradeManager : public PLCore::SceneSingleton<UpgradeManager> {
    ENG_OBJECT_TYPE(UpgradeManager)
public:
    static constexpr int MIN_TIME_AWAY = 60;
    static constexpr int MAX_TIME_AWAY = 7200;
    static constexpr const char* UPGRADE_MANAGER_UPGRADE = "upgrade_manager_upgrade";
    static constexpr const char* WHILE_AWAY_TIME_STAMP = "while_away_time_stamp";
    // A loaded level is brought into [0, the first level whose price is past the most money a
    // balance can load with], and never past this.
    static constexpr int MAX_LOADED_UPGRADE_LEVEL = 10'000;

    // Milliseconds since 1970-01-01 00:00:00 UTC.
    using UnixTimeSource = std::function<std::int64_t()>;

    static StringDelegate UpgradeUpgraded;

    static void Reflect(eng::TypeBuilder<UpgradeManager>& t);

    // The clock of the offline earnings (tests); an empty source restores the system clock.
    static void SetUnixTimeSource(UnixTimeSource source);
    static std::int64_t UnixTimeMilliseconds();
    // Not owned; none turns the popup off (a check that would show one logs an error).
    static void SetOfflineEarningsPopUpService(IOfflineEarningsPopUpService* service);
    static IOfflineEarningsPopUpService* OfflineEarningsPopUpService();

    // `upgradeData` must not be none (std::invalid_argument). The stored level is brought into
    // its range (logged when it moves).
    void Register(const std::string& name, UpgradeData* upgradeData);
    void RegisterOfflineEarnings(const std::string& name, UpgradeData* upgradeData);
    void Configure(bool useLocalisedStrings);

    int GetLevel(std::string_view upgradeName) const;
    std::int64_t GetCost(std::string_view upgradeName, int level) const;
    float GetValue(std::string_view upgradeName, int level) const;
    std::string GetCostFormatted(std::string_view upgradeName, int level) const;
    std::string GetValueFormatted(std::string_view upgradeName, int level) const;
    std::string GetName(std::string_view upgradeName) const;
    void Upgrade(std::string_view upgradeName);
    bool Localised() const { return m_useLocalisedStrings; }

    // The app went to the background (true) or came back (false). Inert until Configure.
    void OnApplicationPause(bool paused) override;

protected:
    void Init() override {}

private:
    int IndexOf(std::string_view upgradeName) const;
    const UpgradeData& DataOf(int index, std::string_view upgradeName) const;
    int LevelOrCurrent(int index, int level) const;
    void CheckOfflineEarnings();
    static int NowSeconds();
    static void SendUpgradeUpgraded(const std::string& upgradeName) { UpgradeUpgraded.Invoke(upgradeName); }

    std::map<std::string, int, std::less<>> m_upgradeIndex;
    std::vector<int> m_upgradeLevel;
    // Reflected so that the registered assets count as in use and stay loaded.
    std::vector<eng::Ref<UpgradeData>> m_upgradeData;
    int m_nUpgrades = 0;
    bool m_useLocalisedStrings = false;
    bool m_initialised = false;
    std::string m_offlineEarningsKey;
    float m_minTimeAway = 0.0f;
    float m_maxTimeAway = 0.0f;
    bool m_hasOfflineEarnings = false;
};

}  // namespace PLGameplay
