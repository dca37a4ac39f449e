#include "gameplay/flow/LevelManager.h"

#include <algorithm>

#include "core/events/GameplayEvents.h"
#include "core/format/Format.h"
#include "core/savedata/Pelloc.h"
#include "economy/GameProgressManager.h"
#include "economy/Numeric.h"
#include "economy/ProjectUpgrades.h"
#include "economy/UpgradeManager.h"
#include "gameplay/cleaning/CleaningTarget.h"
#include "gameplay/flow/PlayerController.h"
#include "gameplay/root/GameManager.h"
#include "platform/content/Prefab.h"
#include "platform/content/Resources.h"
#include "platform/content/SceneManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"
#include "ui/GameScreenManager.h"

ENG_DEFINE_TYPE(LevelManager, PLCore::BaseBehaviour)

namespace {
// The cleaning loop asks its level through CleaningLevel, as it sits below the level flow.
[[maybe_unused]] const bool kAnswersTheCleaningLoop =
    (CleaningLevel::SetFinder([]() -> CleaningLevel* { return LevelManager::Instance(); }), true);
}  // namespace

void LevelManager::Reflect(eng::TypeBuilder<LevelManager>& t) {
    t.Field("m_levelScriptables", &LevelManager::m_levelScriptables)
        .Field("m_platform", &LevelManager::m_platform)
        .Field("m_levelRepeatBuffer", &LevelManager::m_levelRepeatBuffer)
        .Field("m_playerController", &LevelManager::m_playerController)
        .Method("LoadNextObject", &LevelManager::LoadNextObject);
}

void LevelManager::Init() {
    if (GameManager* root = GameManager::Instance()) m_localGameSettings = root->GetLocalGameSettings();
    m_contentValid = CheckContent();
    if (!m_contentValid) return;
    m_editedCount = static_cast<int>(m_levelScriptables.size());
    SetupRepeats();
    m_spawnPending = true;
}

void LevelManager::OnEnable() {
    if (!m_spawnPending) return;
    m_spawnPending = false;
    StartRoutine(SpawnNewObject());
}

bool LevelManager::CheckContent() {
    m_contentErrors.clear();
    m_levelErrors.clear();
    bool playable = true;
    if (m_levelRepeatBuffer < 1) {
        m_contentErrors.push_back("m_levelRepeatBuffer: must be at least 1, got " +
                                  std::to_string(m_levelRepeatBuffer));
        playable = false;
    }
    // Every level plays with the game's tuning: without usable tuning none can be played.
    if (LocalGameSettings* settings = m_localGameSettings.Get()) {
        for (std::string& error : settings->Validate()) {
            m_levelErrors.push_back(std::move(error));
            playable = false;
        }
    } else {
        m_contentErrors.push_back("the game root has no LocalGameSettings; no level can be played");
        playable = false;
    }
    GameManager* root = GameManager::Instance();
    const bool designArena = root && root->DesignArena;
    // A level that could not be played or won is left out with its errors; the rest play.
    std::vector<eng::Ref<LevelDataScriptable>> levels;
    for (size_t i = 0; i < m_levelScriptables.size(); ++i) {
        const LevelDataScriptable* level = m_levelScriptables[i].Get();
        const std::string field = "m_levelScriptables[" + std::to_string(i) + "]: ";
        if (!level) {
            m_contentErrors.push_back(field + "no level here; skipped");
            continue;
        }
        std::vector<std::string> errors = level->Validate(!designArena);
        if (errors.empty()) {
            levels.push_back(m_levelScriptables[i]);
            continue;
        }
        for (std::string& error : errors) m_levelErrors.push_back(std::move(error));
        m_contentErrors.push_back(field + "'" + level->ResourcePath() + "' cannot be played (see above); skipped");
    }
    m_levelScriptables = std::move(levels);
    if (playable && m_levelScriptables.empty()) playable = false;
    if (!playable) m_contentErrors.push_back("m_levelScriptables: no playable level; the game cannot start");
    return playable;
}

void LevelManager::Start() {
    // The scene's file is known only once it has finished loading, after Init ran.
    std::string where = GetGameObject().Path();
    if (const std::string& scene = eng::SceneManager::ActiveSceneFile(); !scene.empty()) where = scene + ": " + where;
    for (const std::string& error : m_levelErrors) eng::Log::Error(error);
    for (const std::string& error : m_contentErrors) eng::Log::Error(where + ": " + error);
    m_levelErrors.clear();
    m_contentErrors.clear();
    // Nothing to play: say so (above) and end the run as a failure rather than wait forever.
    if (!m_contentValid)
        if (eng::World* world = GetWorld()) world->RequestQuit(1);
}

void LevelManager::SetupRepeats() {
    m_currentLevel = PLGameplay::GameProgressManager::Level();
    const int count = static_cast<int>(m_levelScriptables.size());
    if (m_currentLevel >= count - 1) {
        for (int n = m_currentLevel + 1 - count; n > 0; --n) {
            if (!AddRepeatLevel()) break;
        }
    }
    eng::PlayerPrefs::Save();
}

int LevelManager::ListIndex(int level) const {
    const int size = static_cast<int>(m_levelScriptables.size());
    if (level < size) return level;
    // Every appended entry repeats the one m_levelRepeatBuffer before it, so a level past the
    // list is the entry a whole number of cycles back.
    const std::int64_t buffer = std::max(1, m_levelRepeatBuffer);
    const std::int64_t cycles = (static_cast<std::int64_t>(level) - size) / buffer + 1;
    return static_cast<int>(std::max<std::int64_t>(0, level - cycles * buffer));
}

bool LevelManager::AddRepeatLevel() {
    const int count = static_cast<int>(m_levelScriptables.size());
    // The list stays bounded by the content, not by a stored number: past this the current
    // level is found by its cycle (ListIndex).
    if (count >= m_editedCount + MAX_APPENDED_REPEATS) return false;
    const int index = std::max(0, count - m_levelRepeatBuffer);
    // Copy first: push_back may reallocate the element it would read.
    eng::Ref<LevelDataScriptable> repeat = m_levelScriptables[static_cast<size_t>(index)];
    m_levelScriptables.push_back(repeat);
    return true;
}

eng::Routine LevelManager::SpawnNewObject() {
    LevelDataScriptable* level = GetActiveLevelScriptable();
    if (!level) co_return;
    eng::Prefab* prefab = level->Target.Get();
    if (!prefab) {
        eng::Log::Error(eng::Resources::FileLabel(level->ResourcePath()) +
                        ": Target: the level names no target template");
        co_return;
    }
    eng::GameObject* spawned = eng::Instantiate(*prefab, m_platform.Get(), false);
    if (!spawned) co_return;
    m_activeCleaningObject = spawned->GetComponent<CleaningTarget>();
    if (!m_activeCleaningObject)
        eng::Log::Error(eng::Resources::FileLabel(level->ResourcePath()) +
                        ": Target: the template's root has no CleaningTarget");
    co_await eng::WaitForEndOfFrame{};
    GameplayEvents::SendObjectLoadedEvent();
}

CleaningTarget* LevelManager::ActiveCleaningTarget() const { return m_activeCleaningObject.Get(); }

int LevelManager::GetCurrentLevel() const { return PLGameplay::GameProgressManager::Level() + 1; }

LevelDataScriptable* LevelManager::GetActiveLevelScriptable() const {
    if (!m_contentValid || m_currentLevel < 0 || m_levelScriptables.empty()) return nullptr;
    return m_levelScriptables[static_cast<size_t>(ListIndex(m_currentLevel))].Get();
}

const eng::Asset* LevelManager::ActiveLevelCompletion(float& completion) const {
    const LevelDataScriptable* level = GetActiveLevelScriptable();
    if (level) completion = level->LevelPercentageCompletion;
    return level;
}

void LevelManager::LoadNextObject() {
    ProgressLevel();
    // The completed level is on disk before the next one starts.
    PLCore::Pelloc::Save();
    if (CleaningTarget* target = m_activeCleaningObject.Get()) {
        // Destruction waits for the end of the frame; hidden now, the old object is not drawn
        // inside the new one in this frame.
        target->GetGameObject().SetActive(false);
        if (eng::World* world = GetWorld()) world->Destroy(&target->GetGameObject());
    }
    m_activeCleaningObject = nullptr;
    StartRoutine(SpawnNewObject());
}

void LevelManager::ProgressLevel() {
    if (auto* progress = PLGameplay::GameProgressManager::Instance()) progress->LevelCompleted();
    m_currentLevel = PLGameplay::GameProgressManager::Level();
    if (!m_contentValid) return;
    const int count = static_cast<int>(m_levelScriptables.size());
    if (m_currentLevel >= count - 1) AddRepeatLevel();
}

void LevelManager::ObjectFullyCleaned() {
    GameScreenManager::ReplaceScreen(GameScreenManager::ScreenID::LEVEL_COMPLETE, false);
    GameplayEvents::SendLevelCompleteEvent();
}

float LevelManager::GetSoapingTimerRatio() const {
    const PlayerController* controller = m_playerController.Get();
    const LocalGameSettings* settings = m_localGameSettings.Get();
    if (!controller || !settings) return 0.0f;
    return controller->SoapTimer() / settings->SuddingTotalTime;
}

namespace {
// Upper case for the invariant culture: ASCII letters; other UTF-8 sequences are kept as they are.
std::string ToUpperInvariant(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}
}  // namespace

std::string LevelManager::GetCurrentLevelDisplayName() const {
    const LevelDataScriptable* level = GetActiveLevelScriptable();
    const std::string name = level ? ToUpperInvariant(level->LevelName) : std::string();
    return PLGameplay::Format("LEVEL {0} : {1}", PLGameplay::GameProgressManager::Level() + 1, name);
}

std::int64_t LevelManager::GetTotalRewardForLevel() const {
    const LocalGameSettings* settings = m_localGameSettings.Get();
    auto* upgrades = PLGameplay::UpgradeManager::Instance();
    if (!settings || !upgrades) return 0;
    const float value = upgrades->GetValue(ProjectUpgrades::UPGRADE_COINS, -1);
    const float reward = static_cast<float>(settings->InitialRewardPerLevel) * value;
    return PLGameplay::detail::TruncateToInt64(reward);
}
