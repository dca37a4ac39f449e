#include "gameplay/flow/GameSoundCues.h"

#include "audio/AudioManager.h"
#include "core/events/GameplayEvents.h"
#include "core/savedata/Pelloc.h"
#include "gameplay/cleaning/CleaningTarget.h"
#include "gameplay/flow/GameManager.h"
#include "gameplay/flow/LevelManager.h"
#include "gameplay/flow/LocalGameSettings.h"
#include "platform/core/Time.h"

void GameSoundCues::Reflect(eng::TypeBuilder<GameSoundCues>& t) {
    t.Field("m_music", &GameSoundCues::m_music)
        .Field("m_burst", &GameSoundCues::m_burst)
        .Field("m_coin", &GameSoundCues::m_coin)
        .Field("m_levelComplete", &GameSoundCues::m_levelComplete)
        .Field("m_burstInterval", &GameSoundCues::m_burstInterval);
}

void GameSoundCues::Awake() { GameplayEvents::LevelComplete.Subscribe<&GameSoundCues::OnLevelComplete>(this); }

void GameSoundCues::OnDestroy() { GameplayEvents::LevelComplete.Unsubscribe<&GameSoundCues::OnLevelComplete>(this); }

void GameSoundCues::Start() {
    PLCore::Pelloc::PlayMusic(m_music, 0, true, true, nullptr, PLAudio::AudioManager::CHANNEL_MUSIC, 1.0f);
}

void GameSoundCues::Update() {
    m_sinceLastPop += eng::Time::DeltaTime();
    LevelManager* flow = LevelManager::Instance();
    CleaningTarget* target = flow ? flow->ActiveCleaningTarget() : nullptr;
    if (target != m_target.Get()) {
        m_target = target;
        m_lastSudCount = target ? target->GetNumSuds() : 0;
        m_burstsThisLevel = 0;
        return;
    }
    if (!target || target->IsSoaping()) {
        if (target) m_lastSudCount = target->GetNumSuds();
        return;
    }
    const int count = target->GetNumSuds();
    const int burst = m_lastSudCount - count;
    m_lastSudCount = count;
    if (burst <= 0) return;

    // The same rule the target pays coins by: one every GiveCoinEveryX bursts.
    GameManager* root = GameManager::Instance();
    const LocalGameSettings* settings = root ? root->GetLocalGameSettings() : nullptr;
    const std::int64_t every = settings ? settings->GiveCoinEveryX : 0;
    const std::int64_t before = m_burstsThisLevel;
    m_burstsThisLevel += burst;
    if (every > 0 && m_burstsThisLevel / every > before / every) {
        PLCore::Pelloc::PlayOneShotSFX(m_coin, 1.0f, PLAudio::AudioManager::CHANNEL_SFX, 1.0f);
    } else if (m_sinceLastPop >= m_burstInterval) {
        PLCore::Pelloc::PlayOneShotSFX(m_burst, 1.0f, PLAudio::AudioManager::CHANNEL_SFX, 1.0f);
        m_sinceLastPop = 0.0f;
    }
}

void GameSoundCues::OnLevelComplete() {
    PLCore::Pelloc::PlaySFX(m_levelComplete, 0, true, false, nullptr, PLAudio::AudioManager::CHANNEL_SFX, 1.0f);
}

ENG_DEFINE_TYPE(GameSoundCues, PLCore::BaseBehaviour)
