#pragma once
// Experience points and levels reached at thresholds of a level table.
//
//   content/Resources/Progress/PlayerLevels.json:
//   {"asset": "PLGameplay::ExpData", "fields": {"levelData": [
//      {"nextLevelXP": 100, "reward": 10}, {"nextLevelXP": 250, "reward": 20}, ...]}}
//
// Entry i is level i: its `nextLevelXP` is the points at which the level is left (a running
// total when accumulative, else the points needed within the level) and `reward` the figure
// reported when the level is reached. A gift gains at most one level.
//
// The last entry is the top level: points given there stop at its threshold, no further level
// is reported, and the progress reads 1 once the threshold is reached. A table's thresholds
// must grow from entry to entry (equal thresholds leave the progress undefined).
#include <vector>

#include "core/singletons/SceneSingleton.h"
#include "economy/Delegates.h"
#include "platform/content/Asset.h"
#include "platform/content/Reflection.h"
#include "platform/core/Component.h"

namespace PLGameplay {

struct LevelData {
    int nextLevelXP = 0;
    int reward = 0;

    static void Reflect(eng::StructBuilder<LevelData>& s) {
        s.Field("nextLevelXP", &LevelData::nextLevelXP).Field("reward", &LevelData::reward);
    }
};

class ExpData : public eng::Asset {
    ENG_OBJECT_TYPE(ExpData)
public:
    static void Reflect(eng::TypeBuilder<ExpData>& t) { t.Field("levelData", &ExpData::levelData); }

    std::vector<LevelData> levelData;
};

class Experience : public eng::Component {
    ENG_OBJECT_TYPE(Experience)
public:
    static void Reflect(eng::TypeBuilder<Experience>& t);

    // At creation an Experience not initialised yet starts at level 0 with 0 points.
    void Awake() override;

    // Throws std::out_of_range, changing nothing, when `level` is not an entry of the table
    // (an absent table has no entries).
    void Init(int level, int currentXP);
    // True when a level was reached.
    bool GiveXP(int xp);
    // The reward of the current level's entry; the argument does not pick the entry.
    int GetReward(int level) const;

    int Level() const { return m_level; }
    int CurrentXP() const { return m_currentXP; }
    int MaxLevel() const { return m_maxLevel; }
    // Progress towards the current level's threshold, 0 to 1.
    float CurrentXPNormalized() const;

    void SetXPData(ExpData* data) { m_xpData = data; }
    ExpData* XPData() const { return m_xpData.Get(); }
    void SetAccumulativeXP(bool accumulative) { m_accumulativeXP = accumulative; }
    bool AccumulativeXP() const { return m_accumulativeXP; }

private:
    const std::vector<LevelData>& Table() const;
    int Threshold(int level) const;

    eng::Ref<ExpData> m_xpData;
    bool m_accumulativeXP = true;
    bool m_initialized = false;
    int m_level = 0;
    int m_currentXP = 0;
    int m_currentXPTarget = 0;
    int m_lastXPTarget = 0;
    int m_maxLevel = 0;
};

// Owns the Experience on its own object, optionally keeps level and points between runs in the
// platform preferences store ("current_level", "current_xp"), and announces gifts: LevelUp
// (when a level is reached) before XPChanged, both after the entries are written.
class ExperienceManager : public PLCore::SceneSingleton<ExperienceManager> {
    ENG_OBJECT_TYPE(ExperienceManager)
public:
    static constexpr const char* CURRENT_XP = "current_xp";
    static constexpr const char* CURRENT_LEVEL = "current_level";

    static FloatDelegate XPChanged;
    static LevelUpDelegate LevelUp;

    static void Reflect(eng::TypeBuilder<ExperienceManager>& t);

    void GiveXP(int xp);

    // Forwarded to the Experience; std::logic_error when the object has none.
    int Level() const { return Xp().Level(); }
    int CurrentXP() const { return Xp().CurrentXP(); }
    int MaxLevel() const { return Xp().MaxLevel(); }
    float CurrentXPNormalized() const { return Xp().CurrentXPNormalized(); }

    bool SaveBetweenBoots() const { return m_saveBetweenBoots; }
    void SetSaveBetweenBoots(bool save) { m_saveBetweenBoots = save; }

    static void SendXPChangedEvent(float normalizedValue) { XPChanged.Invoke(normalizedValue); }
    static void SendLevelUpEvent(int newValue, int reward) { LevelUp.Invoke(newValue, reward); }

protected:
    // Takes the object's Experience and, when keeping progress, restores the stored level and
    // points into it.
    void Init() override;

private:
    Experience& Xp() const;

    bool m_saveBetweenBoots = false;
    eng::Ref<Experience> m_xp;
};

}  // namespace PLGameplay
