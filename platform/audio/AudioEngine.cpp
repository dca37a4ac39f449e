/*
 * Runs sound from the main thread over one mixer and one backend. The constructor falls back from
 * a device to the null backend, so m_backend is set in every case. Voices are owned by m_voices
 * while the mixer holds raw pointers to them, so a voice is stored before it is registered and
 * leaves the mixer before it is freed. Update advances an offline backend, collects what ended
 * under the mixer's lock, then destroys and calls back without it.
 */
#include "platform/audio/AudioEngine.h"

#include <algorithm>
#include <exception>

#include "platform/core/Log.h"

namespace eng {

AudioEngine::AudioEngine(AudioBackendKind kind, std::string mixerName) : m_mixer(std::move(mixerName)) {
    if (kind == AudioBackendKind::Device) {
        if (auto device = SdlAudioDevice::Open(m_mixer)) {
            m_backend = std::move(device);
            return;
        }
        // Open logged why; the game goes on silent.
        kind = AudioBackendKind::Null;
    }
    if (kind == AudioBackendKind::Capture) {
        auto capture = std::make_unique<CaptureAudioBackend>(m_mixer);
        m_capture = capture.get();
        // Both raw pointers alias the object m_backend owns, so Update advances a capture exactly
        // as it does a null backend.
        m_offline = capture.get();
        m_backend = std::move(capture);
    } else {
        auto null = std::make_unique<NullAudioBackend>(m_mixer);
        m_offline = null.get();
        m_backend = std::move(null);
    }
}

AudioEngine::~AudioEngine() {
    m_backend.reset();  // no more renders from here on
}

AudioVoice* AudioEngine::CreateVoice() {
    m_voices.push_back(std::unique_ptr<AudioVoice>(new AudioVoice(m_mixer)));
    AudioVoice* source = m_voices.back().get();
    m_mixer.AddVoice(source);
    return source;
}

void AudioEngine::DestroyVoice(AudioVoice* source) {
    auto it = std::find_if(m_voices.begin(), m_voices.end(), [&](const auto& owned) { return owned.get() == source; });
    // A null pointer or a voice already destroyed is not found and is ignored.
    if (it == m_voices.end()) return;
    m_mixer.RemoveVoice(source);
    m_voices.erase(it);
}

AudioVoice* AudioEngine::PlayClipAtPoint(const AudioClip* clip, glm::vec3 position, float volume) {
    if (!clip) return nullptr;
    AudioVoice* source = CreateVoice();
    source->position = position;
    source->m_autoDestroy = true;
    source->SetVolume(volume);
    source->SetClip(clip);
    source->Play();
    return source;
}

void AudioEngine::SetPaused(bool paused) {
    if (paused == m_paused) return;
    m_paused = paused;
    m_backend->SetPaused(paused);
}

void AudioEngine::Update(float dtSeconds) {
    // Runs before the lock is taken because the render locks the same mutex, and before collecting
    // so a clip ending in this step is reported now.
    if (m_offline && !m_paused) m_offline->Advance(static_cast<double>(dtSeconds));

    std::vector<AudioVoice*> ended;
    {
        std::lock_guard lock(m_mixer.Mutex());
        for (const auto& source : m_voices) {
            // CollectLocked stands first because it must run for voices without a callback too: it
            // also releases the clips of finished one-shots.
            if (source->CollectLocked() && source->m_onFinished) m_pendingCallbacks.push_back(source->m_onFinished);
            // Only noted here, since DestroyVoice takes this lock again and erases from the vector
            // being walked.
            if (source->m_autoDestroy && !source->m_main.active && !source->m_paused) ended.push_back(source.get());
        }
    }
    for (AudioVoice* source : ended) DestroyVoice(source);

    // Callbacks run unlocked: they may play, stop or destroy sources.
    std::vector<std::function<void()>> callbacks;
    callbacks.swap(m_pendingCallbacks);
    for (auto& callback : callbacks) {
        try {
            callback();
        } catch (const std::exception& e) {
            Log::Error(std::string("audio: finished callback threw: ") + e.what());
        }
    }
}

}  // namespace eng
