/*
 * Tracks points against a level table and announces the changes. Experience holds the level, the
 * points and the two thresholds around them, and moves up when a gift reaches the current one.
 * ExperienceManager finds the Experience on its own object, restores saved progress into it, and
 * passes gifts through. Each gift runs in a fixed order: update the Experience, write the
 * preferences if enabled, then send the events.
 */
#include "economy/Experience.h"

#include <cstdint>
#include <stdexcept>
#include <string>

#include "economy/Numeric.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/prefs/Preferences.h"

ENG_DEFINE_TYPE(PLGameplay::ExpData, eng::Asset)
ENG_DEFINE_TYPE(PLGameplay::Experience, eng::Component)
ENG_DEFINE_TYPE(PLGameplay::ExperienceManager, PLCore::BaseBehaviour)

namespace PLGameplay {

// ---- Experience ----

void Experience::Reflect(eng::TypeBuilder<Experience>& t) {
    t.Field("m_xpData", &Experience::m_xpData).Field("m_accumulativeXP", &Experience::m_accumulativeXP);
}

void Experience::Awake() {
    // The manager may already have restored saved progress through Init; starting over here would
    // wipe it.
    if (!m_initialized) Init(0, 0);
}

const std::vector<LevelData>& Experience::Table() const {
    // Table returns a reference, so the empty fallback has to outlive the call.
    static const std::vector<LevelData> none;
    const ExpData* data = m_xpData.Get();
    return data ? data->levelData : none;
}

// There is no range check here: callers have to pass a level already known to be in the table.
int Experience::Threshold(int level) const { return Table()[static_cast<std::size_t>(level)].nextLevelXP; }

void Experience::Init(int level, int currentXP) {
    const int entries = static_cast<int>(Table().size());
    if (level < 0 || level >= entries)
        throw std::out_of_range("experience level " + std::to_string(level) + " is not in the level table (" +
                                std::to_string(entries) + " entries)");
    m_level = level;
    m_currentXP = currentXP;
    m_maxLevel = entries;
    m_currentXPTarget = Threshold(level);
    // Level 0 has no entry before it, so its progress is measured from 0.
    m_lastXPTarget = level > 0 ? Threshold(level - 1) : 0;
    m_initialized = true;
}

bool Experience::GiveXP(int xp) {
    // Before Init both values are 0, so an early gift is ignored instead of reading an empty
    // table.
    if (m_level >= m_maxLevel) return false;
    m_currentXP = detail::WrappingAdd(m_currentXP, xp);
    if (m_currentXP < m_currentXPTarget) return false;
    if (m_level >= m_maxLevel - 1) {
        // The top level has nowhere to go: its points stop at the threshold.
        m_currentXP = m_currentXPTarget;
        return false;
    }
    // In per-level mode the surplus carries over. With thresholds 100 and 250, a gift of 120 at 0
    // points gives level 1 with 20 points; in accumulative mode the points stay at 120.
    if (!m_accumulativeXP) m_currentXP -= m_currentXPTarget;
    ++m_level;
    m_lastXPTarget = m_currentXPTarget;
    m_currentXPTarget = Threshold(m_level);
    return true;
}

int Experience::GetReward(int /*level*/) const {
    const auto& table = Table();
    if (m_level < 0 || m_level >= static_cast<int>(table.size()))
        throw std::out_of_range("experience level " + std::to_string(m_level) + " is not in the level table");
    return table[static_cast<std::size_t>(m_level)].reward;
}

float Experience::CurrentXPNormalized() const {
    // Accumulative progress is the share of the span between two thresholds: 120 points between
    // 100 and 250 gives 20 / 150, about 0.13. Widening to 64 bits keeps the subtractions from
    // overflowing.
    if (m_accumulativeXP)
        return static_cast<float>(static_cast<std::int64_t>(m_currentXP) - m_lastXPTarget) /
               static_cast<float>(static_cast<std::int64_t>(m_currentXPTarget) - m_lastXPTarget);
    return static_cast<float>(m_currentXP) / static_cast<float>(m_currentXPTarget);
}

// ---- ExperienceManager ----

FloatDelegate ExperienceManager::XPChanged;
LevelUpDelegate ExperienceManager::LevelUp;

void ExperienceManager::Reflect(eng::TypeBuilder<ExperienceManager>& t) {
    t.Field("m_saveBetweenBoots", &ExperienceManager::m_saveBetweenBoots).Method("GiveXP", &ExperienceManager::GiveXP);
}

void ExperienceManager::Init() {
    m_xp = GetGameObject().GetComponent<Experience>();
    if (!m_xp) {
        eng::Log::Error("ExperienceManager: the object '" + GetGameObject().Name() + "' has no Experience");
        return;
    }
    if (m_saveBetweenBoots) {
        int level = eng::PlayerPrefs::GetInt(CURRENT_LEVEL, 0);
        const int points = eng::PlayerPrefs::GetInt(CURRENT_XP, 0);
        const ExpData* data = m_xp->XPData();
        const int entries = data ? static_cast<int>(data->levelData.size()) : 0;
        // With 5 entries a stored level 7 becomes 4, and a negative one becomes 0. An empty table
        // skips this correction, and Experience::Init then throws.
        if (entries > 0 && (level < 0 || level >= entries)) {
            // A table that lost levels since the save: the player keeps the highest level it
            // still has (and the points), rather than a manager that refuses to start.
            const int kept = level < 0 ? 0 : entries - 1;
            eng::Log::Error(std::string("preferences: ") + CURRENT_LEVEL + ": stored level " + std::to_string(level) +
                            " is not in the level table (" + std::to_string(entries) +
                            " entries); continuing at level " + std::to_string(kept));
            level = kept;
        }
        m_xp->Init(level, points);
    }
}

Experience& ExperienceManager::Xp() const {
    Experience* xp = m_xp.Get();
    if (!xp) throw std::logic_error("ExperienceManager has no Experience");
    return *xp;
}

void ExperienceManager::GiveXP(int xp) {
    Experience& experience = Xp();
    const bool reached = experience.GiveXP(xp);
    if (m_saveBetweenBoots) {
        // The level is written only when it has changed, while the points are written on each
        // gift.
        if (reached) eng::PlayerPrefs::SetInt(CURRENT_LEVEL, experience.Level());
        eng::PlayerPrefs::SetInt(CURRENT_XP, experience.CurrentXP());
    }
    // The reward is read after the level has moved, so it belongs to the level just reached: with
    // rewards 10 and 20, reaching level 1 sends 20.
    if (reached) SendLevelUpEvent(experience.Level(), experience.GetReward(experience.Level()));
    SendXPChangedEvent(experience.CurrentXPNormalized());
}

}  // namespace PLGameplay
