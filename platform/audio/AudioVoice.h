#pragma once
// One playing voice of the engine: a clip with volume, pitch, loop and an output group, plus
// overlapping one-shots. Made and destroyed by AudioEngine; the AudioSource component wraps one.
//
// Every method is for the main thread and takes the mixer's lock briefly; the render reads
// and advances the play state under the same lock.
#include <array>
#include <cstdint>
#include <functional>

#include <glm/vec3.hpp>

#include "platform/audio/AudioClip.h"

namespace eng {

class AudioMixer;
class AudioMixerGroup;

class AudioVoice {
public:
    // One-shots a voice can play at once; a further one replaces the one that started first.
    static constexpr int kMaxOneShots = 8;

    ~AudioVoice() = default;
    AudioVoice(const AudioVoice&) = delete;
    AudioVoice& operator=(const AudioVoice&) = delete;

    // Setting a different clip stops the main clip (one-shots go on). The voice keeps the
    // clip's samples alive while it needs them, so the clip object may go first; Clip() then
    // reads as none.
    void SetClip(const AudioClip* clip);
    void SetClip(const AudioClipPtr& clip) { SetClip(clip.get()); }
    const AudioClip* Clip() const;

    void SetVolume(float volume);  // clamped to [0, 1]
    float Volume() const;
    // Playback rate: 2 plays an octave up in half the time. Clamped to [0, 3]; at 0 the
    // voice holds its place and is silent. Applies to one-shots too.
    void SetPitch(float pitch);
    float Pitch() const;
    void SetLoop(bool loop);
    bool Loop() const;
    // None sends the voice straight to the output, past every group gain and snapshot.
    void SetOutputAudioMixerGroup(AudioMixerGroup* group);
    AudioMixerGroup* OutputAudioMixerGroup() const;

    // Starts the clip from its beginning (restarting it if it plays; from Time() if stopped
    // after a seek). No clip: nothing.
    void Play();
    // Starts the clip exactly `delaySamples` output frames (44 100 per second) after the
    // current mix position; the voice counts as playing while it waits. On a device the
    // mix position is the start of the next buffer to be rendered, so the gap is exact in
    // the output stream.
    void PlayDelayed(uint64_t delaySamples);
    // Plays `clip` once over whatever the voice plays, at volume × volumeScale.
    void PlayOneShot(const AudioClip* clip, float volumeScale = 1.0f);
    void PlayOneShot(const AudioClipPtr& clip, float volumeScale = 1.0f) { PlayOneShot(clip.get(), volumeScale); }
    // Stops the clip and every one-shot; the play position goes back to 0.
    void Stop();
    void Pause();
    void UnPause();

    // Playing, waiting for a delayed start, or sounding a one-shot; false while paused.
    bool IsPlaying() const;
    bool IsPaused() const;

    // Play position of the main clip, in seconds and in clip frames.
    float Time() const;
    void SetTime(float seconds);
    int64_t TimeSamples() const;
    void SetTimeSamples(int64_t frames);

    // Called from AudioEngine::Update on the main thread after the main clip ran to its end
    // (never for looping clips, Stop or one-shots).
    void SetFinishedCallback(std::function<void()> callback);

    // Kept for a later spatial mix; the current mix ignores it.
    glm::vec3 position{0.0f};

private:
    friend class AudioEngine;
    friend class AudioMixer;

    struct Voice {
        std::shared_ptr<const AudioSamples> clip;  // released on the main thread only
        double position = 0.0;                     // in clip frames
        uint64_t startFrame = 0;                   // absolute mix frame of the first output sample
        float gain = 1.0f;                         // one-shot volume scale
        bool active = false;
    };

    explicit AudioVoice(AudioMixer& mixer) : m_mixer(mixer) {}

    // Render side (lock held): adds this block's output into a stereo bus.
    void MixInto(float* bus, int frames, uint64_t blockStart);
    // Returns false when the voice reached its end inside this block.
    bool MixVoice(Voice& voice, float gain, bool loop, float* bus, int frames, uint64_t blockStart);
    void StartLocked(uint64_t delay);
    // Main side: releases clips of one-shots that finished, so clips are never freed on the
    // audio thread. Returns whether the main clip finished since the last call.
    bool CollectLocked();

    AudioMixer& m_mixer;
    Voice m_main;
    Ref<AudioClip> m_clip;  // what Clip() reports; the render never reads it
    std::array<Voice, kMaxOneShots> m_oneShots{};
    uint64_t m_oneShotSerial = 0;
    std::array<uint64_t, kMaxOneShots> m_oneShotOrder{};
    AudioMixerGroup* m_group = nullptr;
    float m_volume = 1.0f;
    float m_pitch = 1.0f;
    bool m_loop = false;
    bool m_paused = false;
    uint64_t m_pausedAt = 0;
    bool m_finished = false;  // set by the render, taken by CollectLocked
    bool m_autoDestroy = false;
    std::function<void()> m_onFinished;
};

}  // namespace eng
