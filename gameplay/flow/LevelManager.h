#pragma once
// The level flow: which object the player cleans, putting it on the turntable, and closing the
// level once the object is clean. The current level is the persisted progress counter (0-based);
// past the end of the authored list the last m_levelRepeatBuffer levels repeat in a cycle.
//
// Content rules, checked at Init and reported before the first frame (once the scene has loaded
// and its file is known) as "<file>: <object>: <field>: what is wrong": a level whose asset is
// missing or refused, whose target template is missing or has no CleaningTarget, or whose values
// could not be played or won is left out of the list with its errors, and the others play.
// m_levelRepeatBuffer must be at least 1 and the game root's tuning must be usable. With no
// playable level the level flow says so and ends the run with a failure status.
#include <cstdint>
#include <string>
#include <vector>

#include "core/singletons/SceneSingleton.h"
#include "gameplay/cleaning/CleaningLevel.h"
#include "gameplay/flow/LevelDataScriptable.h"
#include "gameplay/root/LocalGameSettings.h"
#include "platform/content/Reflection.h"

class CleaningTarget;
class PlayerController;

class LevelManager : public PLCore::SceneSingleton<LevelManager>, public CleaningLevel {
    ENG_OBJECT_TYPE(LevelManager)
public:
    static void Reflect(eng::TypeBuilder<LevelManager>& t);
    // Repeats appended to the edited list at most; later levels are found by their cycle.
    static constexpr int MAX_APPENDED_REPEATS = 1000;

    CleaningTarget* ActiveCleaningTarget() const override;
    // The level number as shown to the player (counter + 1).
    int GetCurrentLevel() const;
    // None when the list is unusable (see above).
    LevelDataScriptable* GetActiveLevelScriptable() const;
    const eng::Asset* ActiveLevelCompletion(float& completion) const override;
    void LoadNextObject();
    void ProgressLevel();
    // The clean object's end sequence has finished: level-complete screen, then LevelComplete.
    void ObjectFullyCleaned() override;
    float GetSoapingTimerRatio() const;
    // "LEVEL {0} : {1}": counter + 1 and the active level's upper-cased name.
    std::string GetCurrentLevelDisplayName() const;
    // (int64)(InitialRewardPerLevel * the "upgrade_coins" value), in single precision.
    std::int64_t GetTotalRewardForLevel() const;

    // The playable levels (grown by repeats, up to MAX_APPENDED_REPEATS of them) and whether at
    // least one passed the content rules.
    const std::vector<eng::Ref<LevelDataScriptable>>& LevelScriptables() const { return m_levelScriptables; }
    bool ContentValid() const { return m_contentValid; }

    void OnEnable() override;
    void Start() override;

protected:
    void Init() override;

private:
    void SetupRepeats();
    // False once the list holds MAX_APPENDED_REPEATS repeats.
    bool AddRepeatLevel();
    // The list entry that plays level `level` (0-based, not negative).
    int ListIndex(int level) const;
    eng::Routine SpawnNewObject();
    bool CheckContent();

    std::vector<eng::Ref<LevelDataScriptable>> m_levelScriptables;
    eng::Ref<eng::Transform> m_platform;
    int m_levelRepeatBuffer = 0;
    eng::Ref<PlayerController> m_playerController;
    eng::Ref<CleaningTarget> m_activeCleaningObject;
    eng::Ref<LocalGameSettings> m_localGameSettings;
    int m_currentLevel = 0;
    int m_editedCount = 0;  // entries of the list as edited, before any repeat
    bool m_contentValid = false;
    // Routines start once the component is enabled; Init can run before (at creation, or when
    // another component asks for the instance first).
    bool m_spawnPending = false;
    std::vector<std::string> m_contentErrors;  // "<field>: what is wrong" of this object, logged at Start
    std::vector<std::string> m_levelErrors;    // whole lines naming the level or tuning files
};
