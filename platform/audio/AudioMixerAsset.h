#pragma once
// The project's mixer as authored content, and references to its snapshots.
//
//   content/Resources/Audio/MainMixer.json:
//   {"asset": "AudioMixerAsset", "fields": {
//      "groups": ["Master", "Music", "SFX"],
//      "snapshots": [{"name": "All"},
//                    {"name": "None", "volumes": [{"group": "Master", "volumeDb": -80}]}]}}
//
// The live mixer is the current audio system's (one per engine). Mixer() lays the asset out in
// it the first time it is asked for with that mixer: groups in the listed order (the first must
// be "Master"), snapshots with the listed group volumes in decibels (-80 and below is silence;
// groups not listed stay at 0 dB). A mixer that already holds other groups in other places
// keeps them; the mismatch is logged.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/AudioMixer.h"
#include "platform/content/Asset.h"
#include "platform/content/Reflection.h"

namespace eng {

struct AudioMixerGroupVolume {
    std::string group;
    float volumeDb = 0.0f;
    static void Reflect(StructBuilder<AudioMixerGroupVolume>& s) {
        s.Field("group", &AudioMixerGroupVolume::group).Field("volumeDb", &AudioMixerGroupVolume::volumeDb);
    }
};

struct AudioMixerSnapshotDefinition {
    std::string name;
    std::vector<AudioMixerGroupVolume> volumes;
    static void Reflect(StructBuilder<AudioMixerSnapshotDefinition>& s) {
        s.Field("name", &AudioMixerSnapshotDefinition::name).Field("volumes", &AudioMixerSnapshotDefinition::volumes);
    }
};

class AudioMixerAsset : public Asset {
    ENG_OBJECT_TYPE(AudioMixerAsset)
public:
    static void Reflect(TypeBuilder<AudioMixerAsset>& t);

    const std::vector<std::string>& Groups() const { return m_groups; }
    const std::vector<AudioMixerSnapshotDefinition>& Snapshots() const { return m_snapshots; }
    void SetGroups(std::vector<std::string> groups) { m_groups = std::move(groups); }
    void SetSnapshots(std::vector<AudioMixerSnapshotDefinition> snapshots) { m_snapshots = std::move(snapshots); }

    // The current audio system's mixer, laid out as this asset says; none (logged) without a
    // system.
    AudioMixer* Mixer() const;
    // A snapshot of Mixer() by name; none (logged) when the asset defines no such snapshot.
    AudioMixerSnapshot* FindSnapshot(std::string_view name) const;
    // Lays the asset out in `mixer` now. Returns false when something did not fit (logged).
    bool ApplyTo(AudioMixer& mixer) const;

private:
    std::vector<std::string> m_groups;
    std::vector<AudioMixerSnapshotDefinition> m_snapshots;
    mutable uint64_t m_appliedTo = 0;  // serial of the mixer last laid out
};

// A snapshot named in content: {"mixer": "Audio/MainMixer", "snapshot": "All"}.
struct AudioMixerSnapshotReference {
    Ref<AudioMixerAsset> mixer;
    std::string snapshot;
    static void Reflect(StructBuilder<AudioMixerSnapshotReference>& s) {
        s.Field("mixer", &AudioMixerSnapshotReference::mixer).Field("snapshot", &AudioMixerSnapshotReference::snapshot);
    }
    // The live snapshot; none when the reference is empty or names nothing (logged then).
    AudioMixerSnapshot* Get() const;
};

}  // namespace eng
