/*
 * Tracks a running score beside two records for the current placement, one persisted and one kept
 * in a map for the session. Initialise loads both records and zeroes the score; AddScore and
 * SetScore touch only the score. Records move only in UpdateScores, so it must run before
 * ChangePlacement for the play to count.
 */
#include "economy/ScoreManager.h"

#include "economy/Numeric.h"
#include "platform/content/Reflection.h"
#include "platform/prefs/Preferences.h"

ENG_DEFINE_TYPE(PLGameplay::ScoreManager, PLCore::BaseBehaviour)

namespace PLGameplay {

IntDelegate ScoreManager::ScoreChanged;
BasicDelegate ScoreManager::PlacementChanged;

std::string ScoreManager::BestScoreKey(std::string_view placement) {
    return std::string(BEST_SCORE) + std::string(placement);
}

void ScoreManager::Initialise() {
    m_score = 0;
    auto it = m_sessionScoreSave.find(m_scorePlacement);
    m_bestSessionScore = it != m_sessionScoreSave.end() ? it->second : 0;
    m_bestScore = eng::PlayerPrefs::GetInt(BestScoreKey(m_scorePlacement), 0);
}

void ScoreManager::AddScore(int addScore) {
    m_score = detail::WrappingAdd(m_score, addScore);
    SendScoreChangedEvent(m_score);
}

void ScoreManager::SetScore(int newScore) {
    if (newScore == m_score) return;
    m_score = newScore;
    SendScoreChangedEvent(newScore);
}

void ScoreManager::ChangePlacement(const std::string& newPlacement) {
    if (newPlacement == m_scorePlacement) return;
    m_scorePlacement = newPlacement;
    Initialise();
    SendPlacementChangedChangedEvent();
}

void ScoreManager::UpdateScores() {
    // Strictly greater, so an equal score writes nothing. The records are compared separately:
    // with a best of 50 and a session best of 20, a score of 30 changes only the session record.
    if (m_score > m_bestScore) {
        m_bestScore = m_score;
        eng::PlayerPrefs::SetInt(BestScoreKey(m_scorePlacement), m_bestScore);
    }
    if (m_score > m_bestSessionScore) {
        m_bestSessionScore = m_score;
        m_sessionScoreSave.insert_or_assign(m_scorePlacement, m_bestSessionScore);
    }
    m_score = 0;
}

int ScoreManager::GetBestScore(std::optional<std::string_view> placement) const {
    if (!placement || *placement == m_scorePlacement) return m_bestScore;
    return eng::PlayerPrefs::GetInt(BestScoreKey(*placement), 0);
}

}  // namespace PLGameplay
