#pragma once
// The game's sound cues beyond button clicks: the music loop, a pop for burst suds (paced, so a
// sweep through a crowd of suds doesn't become a roar), a chime when a burst earns a coin, and a
// jingle when the level completes. It only listens; the gameplay doesn't know it exists.
#include <cstdint>

#include "audio/AudioClipReference.h"
#include "core/singletons/SceneSingleton.h"
#include "platform/content/Reflection.h"

class CleaningTarget;
class HoseController;
class SudsCannon;
namespace eng {
class AudioSource;
}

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
    // Seconds a loop takes to fade fully in or out.
    float LoopFade() const { return m_loopFade; }

private:
    // Moves a loop's level towards on/off by the frame's share of the fade.
    void FadeLoop(eng::AudioSource* source, bool on, float& level, float& fullVolume);

    PLAudio::AudioClipReference m_music;
    PLAudio::AudioClipReference m_burst;
    PLAudio::AudioClipReference m_coin;
    PLAudio::AudioClipReference m_levelComplete;
    float m_burstInterval = 0.12f;
    // Loops that follow what the player does: the water while the hose sprays, the foam while
    // a cannon foams. Each fades in and out over m_loopFade (never cut off), at its authored
    // volume, and stops once silent.
    eng::Ref<eng::AudioSource> m_waterLoop;
    eng::Ref<eng::AudioSource> m_foamLoop;
    eng::Ref<HoseController> m_hose;
    eng::Ref<SudsCannon> m_cannon;
    float m_loopFade = 0.2f;
    float m_waterLevel = 0.0f;  // 0 silent .. 1 full, before the source's own volume
    float m_foamLevel = 0.0f;
    float m_waterVolume = -1.0f;  // the sources' authored volumes, read once
    float m_foamVolume = -1.0f;

    eng::Ref<CleaningTarget> m_target;
    int m_lastSudCount = 0;
    std::int64_t m_burstsThisLevel = 0;
    float m_sinceLastPop = 1e9f;
};
