/*
 * Keeps the level counter in memory and mirrors it to Pelloc. Init loads it, and both
 * LevelCompleted and SetLevel change the member first and then call Store, which writes whatever
 * the member holds.
 */
#include "economy/GameProgressManager.h"

#include <stdexcept>

#include "core/savedata/Pelloc.h"
#include "economy/Numeric.h"
#include "platform/content/Reflection.h"

ENG_DEFINE_TYPE(PLGameplay::GameProgressManager, PLCore::BaseBehaviour)

namespace PLGameplay {

int GameProgressManager::Level() {
    const GameProgressManager* instance = Instance();
    if (!instance) throw std::logic_error("GameProgressManager: no instance (no current world, or quitting)");
    return instance->m_currentLevel;
}

void GameProgressManager::Init() {
    const int stored = PLCore::Pelloc::GetInt(PROGRESS_MANAGER_LEVEL, 0);
    m_currentLevel = detail::ClampLoaded(PROGRESS_MANAGER_LEVEL, stored, 0, MAX_LOADED_LEVEL);
    // A corrected value is written back at once: a stored -3 becomes 0 in the save too.
    if (m_currentLevel != stored) Store();
}

void GameProgressManager::LevelCompleted() {
    m_currentLevel = detail::WrappingAdd(m_currentLevel, 1);
    Store();
}

void GameProgressManager::SetLevel(int level) {
    // Taken as given; the range limit applies only when the value is next loaded.
    m_currentLevel = level;
    Store();
}

void GameProgressManager::Store() { PLCore::Pelloc::SetInt(PROGRESS_MANAGER_LEVEL, m_currentLevel); }

}  // namespace PLGameplay
