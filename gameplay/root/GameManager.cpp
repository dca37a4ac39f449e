/*
 * Init passes the scene's authored references to the upgrade and screen managers and only then
 * opens the first screen, so the upgrades are registered and the root canvas is set by the time
 * the start screen is pushed.
 */
#include "gameplay/root/GameManager.h"

#include "economy/ProjectUpgrades.h"
#include "economy/UpgradeData.h"
#include "economy/UpgradeManager.h"
#include "platform/ui/Canvas.h"
#include "ui/GameScreenManager.h"
#include "ui/ScreenManager.h"

ENG_DEFINE_TYPE(GameManager, PLCore::BaseBehaviour)

void GameManager::Reflect(eng::TypeBuilder<GameManager>& t) {
    t.Field("m_canvas", &GameManager::m_canvas)
        .Field("m_localGameSettings", &GameManager::m_localGameSettings)
        .Field("m_sprayUpgrade", &GameManager::m_sprayUpgrade)
        .Field("m_coinUpgrade", &GameManager::m_coinUpgrade)
        .Field("DesignArena", &GameManager::DesignArena);
}

void GameManager::Init() {
    // In the design arena this leaves the upgrades unregistered, the root canvas unset and the
    // start screen unpushed.
    if (DesignArena) return;
    // Both are none only while the app is quitting.
    if (auto* upgrades = PLGameplay::UpgradeManager::Instance()) {
        upgrades->Register(ProjectUpgrades::UPGRADE_SPRAY, m_sprayUpgrade.Get());
        upgrades->Register(ProjectUpgrades::UPGRADE_COINS, m_coinUpgrade.Get());
    }
    UI::ScreenManager* screens = UI::ScreenManager::Instance();
    if (!screens) return;
    screens->SetRootCanvas(m_canvas.Get());
    GameScreenManager::PushScreen(GameScreenManager::ScreenID::START_SCREEN, false);
}
