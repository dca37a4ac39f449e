/*
 * Turns gameplay state into sound by polling it each frame; only level completion arrives as an
 * event. Update first fades the water and foam loops, then compares the active target's sud count
 * with the last one seen. A drop counts as bursts and plays either the coin chime or a paced pop.
 * The stored count must follow the target through level changes and soaping, or those changes
 * would sound like bursts.
 */
#include "gameplay/flow/GameSoundCues.h"

#include "audio/AudioManager.h"
#include "core/events/GameplayEvents.h"
#include "core/savedata/Pelloc.h"
#include "gameplay/cleaning/CleaningTarget.h"
#include "gameplay/cleaning/HoseController.h"
#include "gameplay/cleaning/SudsCannon.h"
#include "gameplay/flow/LevelManager.h"
#include "gameplay/root/GameManager.h"
#include "gameplay/root/LocalGameSettings.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Time.h"

#include <algorithm>

void GameSoundCues::Reflect(eng::TypeBuilder<GameSoundCues>& t) {
    t.Field("m_music", &GameSoundCues::m_music)
        .Field("m_burst", &GameSoundCues::m_burst)
        .Field("m_coin", &GameSoundCues::m_coin)
        .Field("m_levelComplete", &GameSoundCues::m_levelComplete)
        .Field("m_burstInterval", &GameSoundCues::m_burstInterval)
        .Field("m_waterLoop", &GameSoundCues::m_waterLoop)
        .Field("m_foamLoop", &GameSoundCues::m_foamLoop)
        .Field("m_hose", &GameSoundCues::m_hose)
        .Field("m_cannon", &GameSoundCues::m_cannon)
        .Field("m_loopFade", &GameSoundCues::m_loopFade);
}

void GameSoundCues::Awake() { GameplayEvents::LevelComplete.Subscribe<&GameSoundCues::OnLevelComplete>(this); }

// Pairs with the subscription in Awake, so the event doesn't keep calling a destroyed object.
void GameSoundCues::OnDestroy() { GameplayEvents::LevelComplete.Unsubscribe<&GameSoundCues::OnLevelComplete>(this); }

void GameSoundCues::Start() {
    PLCore::Pelloc::PlayMusic(m_music, 0, true, true, nullptr, PLAudio::AudioManager::CHANNEL_MUSIC, 1.0f);
}

void GameSoundCues::FadeLoop(eng::AudioSource* source, bool on, float& level, float& fullVolume) {
    if (!source) return;
    // A negative value means not read yet. It has to be read before the first SetVolume below,
    // which overwrites the source's volume.
    if (fullVolume < 0.0f) fullVolume = source->Volume();
    // Real time: a paused game (settings open) still lets a loop fade out, never cuts it.
    const float step = m_loopFade > 0.0f ? eng::Time::UnscaledDeltaTime() / m_loopFade : 1.0f;
    const float before = level;
    // With a 0.2 s fade, a 0.02 s frame moves the level by 0.1, so a full fade takes about ten
    // frames. Switching midway continues from the current level.
    level = on ? std::min(1.0f, level + step) : std::max(0.0f, level - step);
    if (level > 0.0f && !source->IsPlaying()) source->Play();
    if (level != before || level > 0.0f) source->SetVolume(fullVolume * level);
    // Stops only on the frame that reaches silence, not on every silent frame after it.
    if (level <= 0.0f && before > 0.0f) source->Stop();
}

void GameSoundCues::Update() {
    const HoseController* hose = m_hose.Get();
    const SudsCannon* cannon = m_cannon.Get();
    const bool paused = eng::Time::TimeScale() == 0.0f;
    FadeLoop(m_waterLoop.Get(), !paused && hose && hose->CanUpdate(), m_waterLevel, m_waterVolume);
    FadeLoop(m_foamLoop.Get(), !paused && cannon && cannon->ParticleIsActive(), m_foamLevel, m_foamVolume);

    m_sinceLastPop += eng::Time::DeltaTime();
    LevelManager* flow = LevelManager::Instance();
    CleaningTarget* target = flow ? flow->ActiveCleaningTarget() : nullptr;
    // A new target only sets the baseline; the difference between two objects' counts is no burst.
    if (target != m_target.Get()) {
        m_target = target;
        m_lastSudCount = target ? target->GetNumSuds() : 0;
        m_burstsThisLevel = 0;
        return;
    }
    if (!target || target->IsSoaping()) {
        // Suds are still being added, so the baseline follows the count and cleaning starts from
        // the final number.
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
    // Integer division detects a crossed multiple: with every = 10, going from 8 to 13 bursts
    // gives 1 > 0 and chimes. Crossing several multiples in one frame still chimes once. The test
    // on every also prevents division by zero.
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
