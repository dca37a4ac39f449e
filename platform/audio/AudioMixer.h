#pragma once
// The mixer: a flat list of groups (group 0 is "Master"; every other group routes to it),
// named snapshots of group gains, timed transitions between them, and the render of every
// registered voice into stereo float output at 44 100 Hz.
//
// Gains are linear factors (1 = unchanged, 0 = silent). DbToLinear/LinearToDb convert for
// content authored in decibels; -80 dB and below count as silence.
//
// Threading: the main thread configures groups and snapshots and starts transitions; Render
// may run on the audio device's thread. Both sides take Mutex(); the render holds it for one
// buffer and allocates nothing.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class AudioVoice;
class AudioMixer;

class AudioMixerGroup {
public:
    const std::string& Name() const { return m_name; }
    int Index() const { return m_index; }
    // "Master" for group 0, "Master/<name>" for the others; what FindMatchingGroups searches.
    std::string Path() const;
    AudioMixer& Mixer() const { return *m_mixer; }

private:
    friend class AudioMixer;
    AudioMixerGroup(AudioMixer* mixer, std::string name, int index)
        : m_mixer(mixer), m_name(std::move(name)), m_index(index) {}
    AudioMixer* m_mixer;
    std::string m_name;
    int m_index;
};

class AudioMixerSnapshot {
public:
    const std::string& Name() const { return m_name; }
    // Linear gain of a group in this snapshot; groups never set are at 1.
    float Gain(int groupIndex) const;
    void SetGain(int groupIndex, float linear);
    void SetGainDb(int groupIndex, float decibels);
    const std::vector<float>& Gains() const { return m_gains; }

private:
    friend class AudioMixer;
    AudioMixerSnapshot(std::string name, std::size_t groups) : m_name(std::move(name)), m_gains(groups, 1.0f) {}
    std::string m_name;
    std::vector<float> m_gains;
};

float DbToLinear(float decibels);
float LinearToDb(float linear);

class AudioMixer {
public:
    static constexpr int kOutputRate = 44100;
    static constexpr int kChannels = 2;
    static constexpr int kBlockFrames = 512;  // the render works in blocks of at most this

    explicit AudioMixer(std::string name = "Mixer");
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    const std::string& Name() const { return m_name; }
    // Unique among the mixers of the process run (tells a new mixer from an old one at the
    // same address).
    uint64_t Serial() const { return m_serial; }

    // Appends a group routed to Master. A duplicate or empty name is refused (logged, none).
    AudioMixerGroup* AddGroup(std::string name);
    AudioMixerGroup* Group(int index) const;
    AudioMixerGroup* FindGroup(std::string_view name) const;
    AudioMixerGroup* Master() const { return m_groups.front().get(); }
    int GroupCount() const { return static_cast<int>(m_groups.size()); }
    // Groups whose path contains `pattern` (case-insensitive), in the mixer's order. An
    // empty pattern matches every group.
    std::vector<AudioMixerGroup*> FindMatchingGroups(std::string_view pattern) const;

    // A new snapshot with every group at gain 1. A duplicate or empty name is refused.
    AudioMixerSnapshot* AddSnapshot(std::string name);
    AudioMixerSnapshot* FindSnapshot(std::string_view name) const;
    int SnapshotCount() const { return static_cast<int>(m_snapshots.size()); }

    // Moves every group gain to the snapshot's values: at once for seconds <= 0, otherwise
    // linearly over that much mixed output time. The snapshot's gains are read now; later
    // edits to it apply on the next transition. The snapshot becomes current at once.
    void TransitionTo(const AudioMixerSnapshot* snapshot, float seconds);
    const AudioMixerSnapshot* CurrentSnapshot() const;
    bool IsTransitioning() const;
    // The gain a group has at the current mix position (before Master's gain is applied).
    float GroupGain(int groupIndex) const;

    // Output frames rendered so far: the clock that delayed starts and transitions count in.
    uint64_t MixPosition() const;

    // Renders `frames` stereo frames (interleaved) into `out`, clipped to [-1, 1].
    void Render(float* out, int frames);

    std::mutex& Mutex() const { return m_mutex; }

private:
    friend class AudioEngine;
    friend class AudioVoice;
    void AddVoice(AudioVoice* voice);     // main thread, takes the lock
    void RemoveVoice(AudioVoice* voice);  // main thread, takes the lock
    void RenderBlock(float* out, int frames);
    void ResizeBuses();

    std::string m_name;
    uint64_t m_serial;
    std::vector<std::unique_ptr<AudioMixerGroup>> m_groups;
    std::vector<std::unique_ptr<AudioMixerSnapshot>> m_snapshots;
    std::vector<AudioVoice*> m_voices;

    mutable std::mutex m_mutex;
    // Everything below is shared with the render and guarded by m_mutex.
    const AudioMixerSnapshot* m_current = nullptr;
    std::vector<float> m_gains;  // current group gains
    std::vector<float> m_from;   // transition start and end
    std::vector<float> m_to;
    uint64_t m_transitionStart = 0;
    uint64_t m_transitionFrames = 0;  // 0 = no transition running
    uint64_t m_mixPosition = 0;
    std::vector<float> m_buses;  // (groups + 1 direct) x kBlockFrames x 2
};

}  // namespace eng
