#pragma once
// The audio engine: owns the mixer, every voice and the backend. Its Update runs once per
// frame with the frame's unscaled duration (AudioSystem calls it; sound does not stop when the
// game's time scale is 0).
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioVoice.h"

namespace eng {

enum class AudioBackendKind {
    Device,   // SDL2's audio device; the null backend when it cannot be opened
    Null,     // no output; the mix follows the time given to Update
    Capture,  // like Null, keeping what was mixed (CaptureBackend()->WriteWav)
};

class AudioEngine {
public:
    explicit AudioEngine(AudioBackendKind kind = AudioBackendKind::Null, std::string mixerName = "Mixer");
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    AudioMixer& Mixer() { return m_mixer; }
    AudioBackend& Backend() { return *m_backend; }
    // The capture backend, or none for the other kinds.
    CaptureAudioBackend* CaptureBackend() { return m_capture; }
    // The null or capture backend (for exact frame counts in tests), or none on a device.
    NullAudioBackend* OfflineBackend() { return m_offline; }
    bool HasDevice() const { return m_backend->HasDevice(); }

    // A new stopped voice sent straight to the output; it lives until DestroyVoice or
    // the engine's end.
    AudioVoice* CreateVoice();
    void DestroyVoice(AudioVoice* voice);
    int VoiceCount() const { return static_cast<int>(m_voices.size()); }

    // Plays the clip once at full volume from a temporary voice that is not routed to any
    // group, and that removes itself in the Update after it ends. The position is kept for a
    // later spatial mix and ignored now. Returns the temporary voice (none without a clip).
    AudioVoice* PlayClipAtPoint(const AudioClip* clip, glm::vec3 position, float volume = 1.0f);
    AudioVoice* PlayClipAtPoint(const AudioClipPtr& clip, glm::vec3 position, float volume = 1.0f) {
        return PlayClipAtPoint(clip.get(), position, volume);
    }

    // Advances an offline backend by dt, then, on this thread: calls the finished callbacks
    // of voices whose clip ended, releases clips of ended one-shots and removes ended
    // temporary voices.
    void Update(float dtSeconds);

    // While paused nothing is mixed or heard: the device stops pulling, an offline backend is
    // not advanced, so every voice resumes where it stopped.
    void SetPaused(bool paused);
    bool Paused() const { return m_paused; }

    uint64_t MixPosition() const { return m_mixer.MixPosition(); }

private:
    AudioMixer m_mixer;
    std::vector<std::unique_ptr<AudioVoice>> m_voices;
    std::vector<std::function<void()>> m_pendingCallbacks;
    // Declared last so it stops (and joins the device thread) before anything above goes.
    std::unique_ptr<AudioBackend> m_backend;
    NullAudioBackend* m_offline = nullptr;
    CaptureAudioBackend* m_capture = nullptr;
    bool m_paused = false;
};

}  // namespace eng
