/*
 * Turns an authored list of groups and snapshots into live objects in the current audio system's
 * mixer. Mixer() runs ApplyTo when it meets a mixer other than the one last laid out; ApplyTo
 * creates groups before snapshots, because snapshot volumes find their groups by name. Snapshot
 * lookups, including those through a reference, go through Mixer(), so the first lookup also does
 * the layout.
 */
#include "platform/audio/AudioMixerAsset.h"

#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"

namespace eng {

ENG_DEFINE_TYPE(AudioMixerAsset, Asset)

void AudioMixerAsset::Reflect(TypeBuilder<AudioMixerAsset>& t) {
    t.Field("groups", &AudioMixerAsset::m_groups).Field("snapshots", &AudioMixerAsset::m_snapshots);
}

bool AudioMixerAsset::ApplyTo(AudioMixer& mixer) const {
    const std::string label = "audio mixer " + (ResourcePath().empty() ? Name() : ResourcePath());
    bool ok = true;
    // Master already exists in any mixer, so its name is compared, not created. An empty group
    // list passes.
    if (!m_groups.empty() && m_groups.front() != mixer.Master()->Name()) {
        Log::Error(label + ": the first group must be \"" + mixer.Master()->Name() + "\", not \"" + m_groups.front() +
                   "\"");
        ok = false;
    }
    for (std::size_t i = 1; i < m_groups.size(); ++i) {
        AudioMixerGroup* group = mixer.FindGroup(m_groups[i]);
        if (!group) group = mixer.AddGroup(m_groups[i]);
        if (!group) {
            ok = false;  // AddGroup said why
            continue;
        }
        // A group found at another place is reported but still used; the volumes below go by name
        // and do not depend on the order.
        if (group->Index() != static_cast<int>(i)) {
            Log::Error(label + ": group \"" + m_groups[i] + "\" is at place " + std::to_string(group->Index()) +
                       " of the live mixer, not " + std::to_string(i));
            ok = false;
        }
    }
    for (const AudioMixerSnapshotDefinition& def : m_snapshots) {
        AudioMixerSnapshot* snapshot = mixer.FindSnapshot(def.name);
        if (!snapshot) snapshot = mixer.AddSnapshot(def.name);
        if (!snapshot) {
            ok = false;
            continue;
        }
        // Resets a snapshot that already existed, so gains from an earlier layout do not survive
        // for groups this definition leaves out.
        for (int g = 0; g < mixer.GroupCount(); ++g) snapshot->SetGain(g, 1.0f);
        for (const AudioMixerGroupVolume& volume : def.volumes) {
            AudioMixerGroup* group = mixer.FindGroup(volume.group);
            if (!group) {
                Log::Error(label + ": snapshot \"" + def.name + "\" sets the volume of \"" + volume.group +
                           "\", which is not one of its groups");
                ok = false;
                continue;
            }
            // If a group is listed twice, the later volume wins.
            snapshot->SetGainDb(group->Index(), volume.volumeDb);
        }
    }
    return ok;
}

AudioMixer* AudioMixerAsset::Mixer() const {
    AudioSystem* system = AudioSystem::Current();
    if (!system) {
        Log::Error("audio mixer " + ResourcePath() + ": there is no audio system to mix in");
        return nullptr;
    }
    AudioMixer& mixer = system->Mixer();
    if (m_appliedTo != mixer.Serial()) {
        // Stored before the layout, whose result is not checked here, so a mismatch is logged once
        // and not on each call. Just one serial is remembered: going back to an earlier mixer lays
        // the asset out again.
        m_appliedTo = mixer.Serial();
        ApplyTo(mixer);
    }
    return &mixer;
}

AudioMixerSnapshot* AudioMixerAsset::FindSnapshot(std::string_view name) const {
    AudioMixer* mixer = Mixer();
    if (!mixer) return nullptr;
    bool defined = false;
    // The name must be defined by this asset; a snapshot that something else added to the shared
    // mixer is not returned.
    for (const auto& def : m_snapshots) defined = defined || def.name == name;
    AudioMixerSnapshot* snapshot = defined ? mixer->FindSnapshot(name) : nullptr;
    if (!snapshot) Log::Error("audio mixer " + ResourcePath() + ": no snapshot \"" + std::string(name) + "\"");
    return snapshot;
}

AudioMixerSnapshot* AudioMixerSnapshotReference::Get() const {
    const AudioMixerAsset* asset = mixer.Get();
    // An unset reference returns quietly; an unknown name is logged by FindSnapshot.
    if (!asset) return nullptr;
    return asset->FindSnapshot(snapshot);
}

}  // namespace eng
