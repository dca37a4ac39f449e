#pragma once
// The score of the current play, the best score of the current placement (kept in the platform
// preferences store under "bestScore" + placement) and the best of this run per placement
// (memory only). Placements are named score tables; "Detaulf" is in force until one is chosen.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/singletons/SceneSingleton.h"
#include "economy/Delegates.h"

namespace PLGameplay {

class ScoreManager : public PLCore::SceneSingleton<ScoreManager> {
    ENG_OBJECT_TYPE(ScoreManager)
public:
    static constexpr const char* DEFAULT = "Detaulf";
    static constexpr const char* BEST_SCORE = "bestScore";

    static IntDelegate ScoreChanged;
    static BasicDelegate PlacementChanged;

    int Score() const { return m_score; }
    int BestScore() const { return m_bestScore; }
    int BestSessionScore() const { return m_bestSessionScore; }
    const std::string& ScorePlacement() const { return m_scorePlacement; }

    // Raises ScoreChanged, also for 0.
    void AddScore(int addScore);
    // Raises ScoreChanged only when the score changes.
    void SetScore(int newScore);
    // A different placement (exact comparison) reloads its records and raises PlacementChanged.
    void ChangePlacement(const std::string& newPlacement);
    // At the end of a play: a score above a record replaces it (the best one is written), then
    // the score goes back to 0 without an event.
    void UpdateScores();
    // The current best when `placement` is absent or the current one, else the stored best.
    int GetBestScore(std::optional<std::string_view> placement = std::nullopt) const;

    static void SendScoreChangedEvent(int newValue) { ScoreChanged.Invoke(newValue); }
    static void SendPlacementChangedChangedEvent() { PlacementChanged.Invoke(); }

protected:
    void Init() override { Initialise(); }

private:
    void Initialise();
    static std::string BestScoreKey(std::string_view placement);

    int m_score = 0;
    int m_bestScore = 0;
    int m_bestSessionScore = 0;
    std::string m_scorePlacement = DEFAULT;
    std::map<std::string, int, std::less<>> m_sessionScoreSave;
};

}  // namespace PLGameplay
