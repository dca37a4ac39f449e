#pragma once
// The game's sound cues beyond button clicks: the music loop, a pop for burst suds (paced, so a
// sweep through a crowd of suds doesn't become a roar), a chime when a burst earns a coin, and a
// jingle when the level completes. It only listens; the gameplay doesn't know it exists.
#include <cstdint>

#include "audio/AudioClipReference.h"
#include "core/singletons/SceneSingleton.h"
#include "platform/content/Reflection.h"

class CleaningTarget;

class GameSoundCues : public PLCore::BaseBehaviour {
    ENG_OBJECT_TYPE(GameSoundCues)
public:
    static void Reflect(eng::TypeBuilder<GameSoundCues>& t);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void OnLevelComplete();

    // Shortest gap between two burst pops, in seconds.
    float BurstInterval() const { return m_burstInterval; }

private:
    PLAudio::AudioClipReference m_music;
    PLAudio::AudioClipReference m_burst;
    PLAudio::AudioClipReference m_coin;
    PLAudio::AudioClipReference m_levelComplete;
    float m_burstInterval = 0.12f;

    eng::Ref<CleaningTarget> m_target;
    int m_lastSudCount = 0;
    std::int64_t m_burstsThisLevel = 0;
    float m_sinceLastPop = 1e9f;
};
