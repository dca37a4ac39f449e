#pragma once
// The world's audio: owns the AudioEngine (mixer, voices, backend) and advances it once per
// frame with the frame's unscaled time, after everything else in the frame, so sound started
// during a frame is mixed from that frame on and sound goes on while the time scale is 0.
//
//   eng::AudioSystem audio;            // the device, or silence (one log line) without one
//   world.AddSystem(&audio);           // keep it alive longer than the world's AudioSources
//
// Components find their system through their world (World::GetSystem), else Current(). If the
// system goes first anyway, its AudioSource components fall silent instead of dangling.
#include <vector>

#include "platform/audio/AudioEngine.h"
#include "platform/core/Math.h"
#include "platform/core/World.h"

namespace eng {

class AudioSource;

class AudioSystem final : public System {
public:
    explicit AudioSystem(AudioBackendKind kind = AudioBackendKind::Device);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // The most recently created system that still exists; none without one.
    static AudioSystem* Current();
    // The system of the component's world, else Current().
    static AudioSystem* For(const Component& component);

    AudioEngine& Engine() { return m_engine; }
    AudioMixer& Mixer() { return m_engine.Mixer(); }

    // Plays the clip once at full volume (times `volume`) from a temporary voice that is routed
    // to no group, so no snapshot silences it; the voice removes itself when done. The position
    // is kept for a later spatial mix.
    AudioVoice* PlayClipAtPoint(const AudioClip* clip, Vector3 position, float volume = 1.0f);

    void OnFrameEnd(World& world) override;
    // The app in the background is silent, and picks its sound up where it left off.
    void OnApplicationPause(World& world, bool paused) override;

private:
    friend class AudioSource;
    void Register(AudioSource* source);
    void Unregister(AudioSource* source);

    AudioEngine m_engine;
    std::vector<AudioSource*> m_sources;  // live components holding voices of this engine
};

}  // namespace eng
