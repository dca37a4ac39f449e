/*
 * Fills the score labels according to the role in m_where. Start subscribes and runs the first
 * pass; enabling again or a change of placement runs InternalInit anew, which picks the role's
 * method. The start and game roles only read the score manager, whereas the game-over role also
 * compares the score with the records, switches objects on and off and calls UpdateScores, so each
 * of its passes changes the manager's state.
 */
#include "economy/widgets/ScoreWidget.h"

#include "audio/AudioManager.h"
#include "audio/AudioSoundList.h"
#include "core/savedata/Umbrella.h"
#include "economy/ScoreManager.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Graphic.h"

ENG_DEFINE_TYPE(PLGameplay::ScoreWidget, PLCore::BaseBehaviour)

namespace PLGameplay {

void ScoreWidget::Reflect(eng::TypeBuilder<ScoreWidget>& t) {
    t.Field("m_where", &ScoreWidget::m_where)
        .Field("m_score", &ScoreWidget::m_score)
        .Field("m_bestScore", &ScoreWidget::m_bestScore)
        .Field("m_sessionBestScore", &ScoreWidget::m_sessionBestScore)
        .Field("m_suffix", &ScoreWidget::m_suffix)
        .Field("m_useUpdatedRecords", &ScoreWidget::m_useUpdatedRecords)
        .Field("m_bestTag", &ScoreWidget::m_bestTag)
        .Field("m_dailyBestTag", &ScoreWidget::m_dailyBestTag)
        .Field("m_toDisableOnBest", &ScoreWidget::m_toDisableOnBest)
        .Field("m_toDisableOnSessionBest", &ScoreWidget::m_toDisableOnSessionBest);
}

void ScoreWidget::SetLabels(eng::Text* score, eng::Text* best, eng::Text* sessionBest) {
    m_score = score;
    m_bestScore = best;
    m_sessionBestScore = sessionBest;
}

void ScoreWidget::SetTags(eng::GameObject* best, eng::GameObject* dailyBest) {
    m_bestTag = best;
    m_dailyBestTag = dailyBest;
}

void ScoreWidget::Start() {
    // The role subscribed with is the one unsubscribed, even if the field changes later.
    m_subscribedRole = m_where;
    if (m_subscribedRole == TYPE::GAME) ScoreManager::ScoreChanged.Subscribe<&ScoreWidget::HandleScoreChanged>(this);
    ScoreManager::PlacementChanged.Subscribe<&ScoreWidget::HandlePlacementChanged>(this);
    // Set before the first pass and checked by OnEnable and OnDestroy, so both do nothing on a
    // widget that never started.
    m_started = true;
    InternalInit();
}

void ScoreWidget::OnEnable() {
    // The enable that comes before Start is skipped, since Start makes that pass itself; otherwise
    // a game-over widget would call UpdateScores twice.
    if (m_started) InternalInit();
}

void ScoreWidget::OnDestroy() {
    if (!m_started) return;
    if (m_subscribedRole == TYPE::GAME) ScoreManager::ScoreChanged.Unsubscribe<&ScoreWidget::HandleScoreChanged>(this);
    ScoreManager::PlacementChanged.Unsubscribe<&ScoreWidget::HandlePlacementChanged>(this);
    m_started = false;
}

void ScoreWidget::InternalInit() {
    switch (m_where) {
        case TYPE::START: StartAsStartScreen(); break;
        case TYPE::GAME: StartAsGameScreen(); break;
        case TYPE::GAMEOVER: StartAsGameOverScreen(); break;
    }
}

void ScoreWidget::StartAsStartScreen() {
    ScoreManager* scores = ScoreManager::Instance();
    if (!scores) return;
    // A game widget that is enabled again also goes back to 0 here, until the next ScoreChanged
    // brings the running score.
    SetScore(0);
    SetBestScore(scores->BestScore());
    SetSessionScore(scores->BestSessionScore());
}

void ScoreWidget::StartAsGameScreen() { StartAsStartScreen(); }

void ScoreWidget::StartAsGameOverScreen() {
    ScoreManager* scores = ScoreManager::Instance();
    if (!scores) return;
    // All three are copied before UpdateScores can alter the records, so tags and labels compare
    // against the state before this play was entered.
    const int score = scores->Score();
    const int best = scores->BestScore();
    const int sessionBest = scores->BestSessionScore();
    // Equalling the record is not a new best. With best 100 and session best 80, a score of 120
    // turns on the best tag alone, 90 the daily tag alone, and 80 neither.
    const bool newBest = score > best;
    if (eng::GameObject* tag = m_bestTag.Get()) {
        tag->SetActive(newBest);
        // The sound depends on the tag being wired: with no best tag, a new record stays silent.
        if (newBest) PlayNewRecord();
    }
    if (eng::GameObject* tag = m_dailyBestTag.Get()) tag->SetActive(!newBest && score > sessionBest);
    for (const auto& ref : m_toDisableOnBest)
        if (eng::GameObject* o = ref.Get()) o->SetActive(!newBest);
    // Follows the session record alone, so these objects are hidden on an overall best too if it
    // beats the session: 120 hides both lists, 90 only this one.
    for (const auto& ref : m_toDisableOnSessionBest)
        if (eng::GameObject* o = ref.Get()) o->SetActive(score <= sessionBest);
    // The flag decides whether this call comes before or after the label writes; either way it
    // runs once per pass, and the labels take the copies read above.
    if (m_useUpdatedRecords) scores->UpdateScores();
    SetScore(score);
    SetBestScore(best);
    SetSessionScore(sessionBest);
    if (!m_useUpdatedRecords) scores->UpdateScores();
}

void ScoreWidget::Write(const eng::Ref<eng::Text>& label, int value) const {
    if (eng::Text* text = label.Get()) text->SetText(std::to_string(value) + m_suffix);
}

void ScoreWidget::SetScore(int score) { Write(m_score, score); }
void ScoreWidget::SetBestScore(int score) { Write(m_bestScore, score); }
void ScoreWidget::SetSessionScore(int score) { Write(m_sessionBestScore, score); }

void ScoreWidget::HandleScoreChanged(int score) { SetScore(score); }

// Runs the whole pass for the current role, so in the game-over role tags, sound and UpdateScores
// are gone through again.
void ScoreWidget::HandlePlacementChanged() { InternalInit(); }

void ScoreWidget::PlayNewRecord() {
    PLCore::Umbrella::AudioAccess* audio = PLCore::Umbrella::Instance().Audio();
    if (!audio || !audio->GetAudioManager()) return;  // the game runs silent
    const PLAudio::AudioSoundList* sounds = audio->AudioSoundList();
    if (!sounds) return;
    audio->PlaySFX(sounds->NewRecord, 0, true, false, nullptr, PLAudio::AudioManager::CHANNEL_SFX, 1.0f);
}

}  // namespace PLGameplay
