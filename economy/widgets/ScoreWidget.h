#pragma once
// The score labels of a screen, in one of three roles. START and GAME show 0, the best score and
// the session's best (GAME also follows every new score). GAMEOVER shows the play's score
// against the records as they were, shows the best tag (with the record sound) on a new best or
// the daily tag on a new session best, hides the listed objects, and closes the play on the
// score manager (before or after writing the labels, m_useUpdatedRecords). Numbers are plain
// decimal text followed by m_suffix. The widget starts afresh whenever it is enabled again and
// whenever the placement changes.
#include <string>
#include <vector>

#include "core/singletons/SceneSingleton.h"
#include "platform/content/Reflection.h"
#include "platform/core/Object.h"

namespace eng {
class GameObject;
class Text;
}  // namespace eng

namespace PLGameplay {

class ScoreWidget : public PLCore::BaseBehaviour {
    ENG_OBJECT_TYPE(ScoreWidget)
public:
    enum class TYPE { START = 0, GAME = 1, GAMEOVER = 2 };

    static void Reflect(eng::TypeBuilder<ScoreWidget>& t);

    void Start() override;
    void OnEnable() override;
    void OnDestroy() override;

    // Wiring from code (tests); templates set the same fields.
    void SetRole(TYPE where) { m_where = where; }
    void SetLabels(eng::Text* score, eng::Text* best, eng::Text* sessionBest);
    void SetSuffix(std::string suffix) { m_suffix = std::move(suffix); }
    void SetUseUpdatedRecords(bool use) { m_useUpdatedRecords = use; }
    void SetTags(eng::GameObject* best, eng::GameObject* dailyBest);
    void SetHiddenOnBest(std::vector<eng::Ref<eng::GameObject>> objects) { m_toDisableOnBest = std::move(objects); }
    void SetHiddenOnSessionBest(std::vector<eng::Ref<eng::GameObject>> objects) {
        m_toDisableOnSessionBest = std::move(objects);
    }

private:
    void InternalInit();
    void StartAsStartScreen();
    void StartAsGameScreen();
    void StartAsGameOverScreen();
    void SetScore(int score);
    void SetBestScore(int score);
    void SetSessionScore(int score);
    void Write(const eng::Ref<eng::Text>& label, int value) const;
    void HandleScoreChanged(int score);
    void HandlePlacementChanged();
    static void PlayNewRecord();

    TYPE m_where = TYPE::START;
    eng::Ref<eng::Text> m_score;
    eng::Ref<eng::Text> m_bestScore;
    eng::Ref<eng::Text> m_sessionBestScore;
    std::string m_suffix;
    bool m_useUpdatedRecords = false;
    eng::Ref<eng::GameObject> m_bestTag;
    eng::Ref<eng::GameObject> m_dailyBestTag;
    std::vector<eng::Ref<eng::GameObject>> m_toDisableOnBest;
    std::vector<eng::Ref<eng::GameObject>> m_toDisableOnSessionBest;
    bool m_started = false;
    TYPE m_subscribedRole = TYPE::START;
};
ENG_ENUM(ScoreWidget::TYPE, START, GAME, GAMEOVER)

}  // namespace PLGameplay
