#pragma once
// The level the player has reached: levels completed so far, which is also the index of the
// level to play. Kept in the persistent store under "progress_manager_level", written on every
// change.
#include "core/singletons/SceneSingleton.h"

namespace PLGameplay {

class GameProgressManager : public PLCore::SceneSingleton<GameProgressManager> {
    ENG_OBJECT_TYPE(GameProgressManager)
public:
    static constexpr const char* PROGRESS_MANAGER_LEVEL = "progress_manager_level";
    // A loaded level is brought into [0, MAX_LOADED_LEVEL] (so counting on never wraps).
    static constexpr int MAX_LOADED_LEVEL = 1'000'000'000;

    // The singleton's counter (it resolves the singleton itself); std::logic_error when there is
    // no instance to ask (no current world, or the app is quitting).
    static int Level();

    void LevelCompleted();
    void SetLevel(int level);
    int CurrentLevel() const { return m_currentLevel; }

protected:
    void Init() override;

private:
    void Store();

    int m_currentLevel = 0;
};

}  // namespace PLGameplay
