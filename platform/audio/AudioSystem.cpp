/*
 * Ties one AudioEngine to the world's frame and pause events and keeps two lists: the systems
 * alive in the process, and the sources holding voices of this engine. A component finds its
 * system through For, registers with it, and is detached if the system goes first.
 */
#include "platform/audio/AudioSystem.h"

#include <algorithm>

#include "platform/audio/AudioSource.h"

namespace eng {

namespace {
// Live systems in creation order; Current() is the last.
std::vector<AudioSystem*>& LiveSystems() {
    static std::vector<AudioSystem*> systems;
    return systems;
}
}  // namespace

AudioSystem::AudioSystem(AudioBackendKind kind) : m_engine(kind) {
    RegisterAudioLoaders();
    LiveSystems().push_back(this);
}

AudioSystem::~AudioSystem() {
    // Components outliving their system keep working as silent sources.
    std::vector<AudioSource*> sources;
    // The list is moved out first, so an Unregister made during detaching could not disturb the
    // loop.
    sources.swap(m_sources);
    for (AudioSource* source : sources) source->DetachFromSystem();
    auto& systems = LiveSystems();
    // Removed by value, as systems may end in any order; Current then falls back to the newest one
    // left.
    systems.erase(std::remove(systems.begin(), systems.end(), this), systems.end());
}

AudioSystem* AudioSystem::Current() {
    auto& systems = LiveSystems();
    return systems.empty() ? nullptr : systems.back();
}

AudioSystem* AudioSystem::For(const Component& component) {
    // A component without a world, or in a world without an audio system, uses Current, which may
    // be null.
    if (World* world = component.GetWorld())
        if (auto* system = world->GetSystem<AudioSystem>()) return system;
    return Current();
}

AudioVoice* AudioSystem::PlayClipAtPoint(const AudioClip* clip, Vector3 position, float volume) {
    return m_engine.PlayClipAtPoint(clip, glm::vec3(position), volume);
}

void AudioSystem::OnFrameEnd(World& world) { m_engine.Update(world.Time().unscaledDeltaTime); }

void AudioSystem::OnApplicationPause(World&, bool paused) { m_engine.SetPaused(paused); }

void AudioSystem::Register(AudioSource* source) {
    if (std::find(m_sources.begin(), m_sources.end(), source) == m_sources.end()) m_sources.push_back(source);
}

void AudioSystem::Unregister(AudioSource* source) {
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), source), m_sources.end());
}

}  // namespace eng
