/*
 * Mixes the registered voices into interleaved stereo output through one bus per group plus a
 * direct bus. Render cuts a request into blocks, and RenderBlock has each voice mix into its bus,
 * then sums the buses frame by frame with the current gains. TransitionTo copies a snapshot's
 * gains as the target; the render moves towards it, counting in m_mixPosition, so a fade advances
 * only as output is rendered. One mutex keeps gains, buses and the voice list consistent between
 * the render and the calls that change them.
 */
#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/audio/AudioVoice.h"
#include "platform/core/Log.h"

namespace eng {

namespace {
// Floor shared by both conversions: -80 dB would be a factor of 0.0001, but it maps to exactly 0,
// and 0 maps back to -80.
constexpr float kSilentDb = -80.0f;

bool ContainsIgnoreCase(std::string_view text, std::string_view pattern) {
    // Needed for empty text too: std::search would then return end(), which reads as "not found".
    if (pattern.empty()) return true;
    // tolower is undefined for negative values, which a plain char can hold for non-ASCII bytes,
    // hence the cast.
    auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    return std::search(text.begin(), text.end(), pattern.begin(), pattern.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}
}  // namespace

float DbToLinear(float decibels) {
    // Written as a negated comparison so that NaN also gives silence. Above the floor, -20 dB
    // gives 0.1.
    if (!(decibels > kSilentDb)) return 0.0f;
    return std::pow(10.0f, decibels / 20.0f);
}

float LinearToDb(float linear) {
    if (!(linear > 0.0f)) return kSilentDb;
    // 0.5 gives about -6.02 dB; 0.00001 would give -100 and is raised to -80.
    return std::max(kSilentDb, 20.0f * std::log10(linear));
}

std::string AudioMixerGroup::Path() const {
    if (m_index == 0) return m_name;
    return m_mixer->Master()->Name() + "/" + m_name;
}

float AudioMixerSnapshot::Gain(int groupIndex) const {
    if (groupIndex < 0 || groupIndex >= static_cast<int>(m_gains.size())) return 1.0f;
    return m_gains[static_cast<std::size_t>(groupIndex)];
}

void AudioMixerSnapshot::SetGain(int groupIndex, float linear) {
    if (groupIndex < 0 || groupIndex >= static_cast<int>(m_gains.size())) {
        Log::Warning("audio snapshot " + m_name + ": no group " + std::to_string(groupIndex));
        return;
    }
    // NaN and infinities become silence and negatives become 0. There is no upper limit: a factor
    // above 1 amplifies, and the final clamp in RenderBlock bounds the result.
    m_gains[static_cast<std::size_t>(groupIndex)] = std::isfinite(linear) ? std::max(0.0f, linear) : 0.0f;
}

void AudioMixerSnapshot::SetGainDb(int groupIndex, float decibels) { SetGain(groupIndex, DbToLinear(decibels)); }

AudioMixer::AudioMixer(std::string name) : m_name(std::move(name)) {
    static uint64_t s_nextSerial = 1;  // mixers are made on the main thread
    // Serials start at 1, which leaves 0 free to mean "no mixer yet", as AudioMixerAsset uses it.
    m_serial = s_nextSerial++;
    // Master() reads the front of the list, so group 0 has to exist from construction on.
    m_groups.push_back(std::unique_ptr<AudioMixerGroup>(new AudioMixerGroup(this, "Master", 0)));
    ResizeBuses();
}

AudioMixer::~AudioMixer() = default;

// Keeps the existing gains and gives new groups 1, then rebuilds the buses zeroed. With 3 groups
// that is 4 x 512 x 2 = 4096 floats. Sizing for a full block here is what lets the render run
// without allocating. Once the mixer is in use, the caller must hold m_mutex.
void AudioMixer::ResizeBuses() {
    const std::size_t groups = m_groups.size();
    m_gains.resize(groups, 1.0f);
    m_from.resize(groups, 1.0f);
    m_to.resize(groups, 1.0f);
    m_buses.assign((groups + 1) * kBlockFrames * kChannels, 0.0f);
}

AudioMixerGroup* AudioMixer::AddGroup(std::string name) {
    if (name.empty() || FindGroup(name)) {
        Log::Warning("audio mixer " + m_name + ": refused group \"" + name + "\" (empty or already present)");
        return nullptr;
    }
    // The render sizes its loops by m_groups, so the group list, gains and buses must grow
    // together under one lock.
    std::lock_guard lock(m_mutex);
    // The index doubles as the bus number and the place in every gain vector, so it must equal the
    // group's position in m_groups.
    const int index = static_cast<int>(m_groups.size());
    m_groups.push_back(std::unique_ptr<AudioMixerGroup>(new AudioMixerGroup(this, std::move(name), index)));
    // Existing snapshots get the new group at 1, keeping one gain per group.
    for (auto& snapshot : m_snapshots) snapshot->m_gains.push_back(1.0f);
    ResizeBuses();
    return m_groups.back().get();
}

AudioMixerGroup* AudioMixer::Group(int index) const {
    if (index < 0 || index >= GroupCount()) return nullptr;
    return m_groups[static_cast<std::size_t>(index)].get();
}

AudioMixerGroup* AudioMixer::FindGroup(std::string_view name) const {
    for (const auto& group : m_groups)
        if (group->Name() == name) return group.get();
    return nullptr;
}

std::vector<AudioMixerGroup*> AudioMixer::FindMatchingGroups(std::string_view pattern) const {
    std::vector<AudioMixerGroup*> out;
    // Each path starts with Master's name, so a pattern such as "mas" matches all groups.
    for (const auto& group : m_groups)
        if (ContainsIgnoreCase(group->Path(), pattern)) out.push_back(group.get());
    return out;
}

AudioMixerSnapshot* AudioMixer::AddSnapshot(std::string name) {
    if (name.empty() || FindSnapshot(name)) {
        Log::Warning("audio mixer " + m_name + ": refused snapshot \"" + name + "\" (empty or already present)");
        return nullptr;
    }
    m_snapshots.push_back(
        std::unique_ptr<AudioMixerSnapshot>(new AudioMixerSnapshot(std::move(name), m_groups.size())));
    return m_snapshots.back().get();
}

AudioMixerSnapshot* AudioMixer::FindSnapshot(std::string_view name) const {
    for (const auto& snapshot : m_snapshots)
        if (snapshot->Name() == name) return snapshot.get();
    return nullptr;
}

void AudioMixer::TransitionTo(const AudioMixerSnapshot* snapshot, float seconds) {
    if (!snapshot) return;
    std::lock_guard lock(m_mutex);
    m_current = snapshot;
    // Copying the values means the render reads m_to and does not touch the snapshot while fading.
    for (std::size_t g = 0; g < m_gains.size(); ++g) m_to[g] = snapshot->Gain(static_cast<int>(g));
    // Half a second becomes 22050 frames. A NaN or infinite time counts as 0 and switches at once.
    const double frames = std::isfinite(seconds) ? std::round(static_cast<double>(seconds) * kOutputRate) : 0.0;
    // Also catches negative times and those that round to no frame. Clearing m_transitionFrames
    // drops a fade already running, which would otherwise overwrite the new gains.
    if (frames < 1.0) {
        m_gains = m_to;
        m_transitionFrames = 0;
        return;
    }
    // Starting from the gains reached so far lets a new transition interrupt a running one without
    // a jump in level.
    m_from = m_gains;
    m_transitionStart = m_mixPosition;
    m_transitionFrames = static_cast<uint64_t>(frames);
}

const AudioMixerSnapshot* AudioMixer::CurrentSnapshot() const {
    std::lock_guard lock(m_mutex);
    return m_current;
}

bool AudioMixer::IsTransitioning() const {
    std::lock_guard lock(m_mutex);
    return m_transitionFrames != 0;
}

float AudioMixer::GroupGain(int groupIndex) const {
    std::lock_guard lock(m_mutex);
    // An unknown group reads as 0 here, whereas a snapshot's Gain returns 1 for one.
    if (groupIndex < 0 || groupIndex >= static_cast<int>(m_gains.size())) return 0.0f;
    return m_gains[static_cast<std::size_t>(groupIndex)];
}

uint64_t AudioMixer::MixPosition() const {
    std::lock_guard lock(m_mutex);
    return m_mixPosition;
}

void AudioMixer::AddVoice(AudioVoice* source) {
    std::lock_guard lock(m_mutex);
    m_voices.push_back(source);
}

void AudioMixer::RemoveVoice(AudioVoice* source) {
    // Render holds the lock for its whole request, so once this returns the render no longer uses
    // the voice. An unregistered pointer changes nothing.
    std::lock_guard lock(m_mutex);
    m_voices.erase(std::remove(m_voices.begin(), m_voices.end(), source), m_voices.end());
}

void AudioMixer::Render(float* out, int frames) {
    std::lock_guard lock(m_mutex);
    while (frames > 0) {
        // A request for 1200 frames is rendered as 512, 512 and 176.
        const int n = std::min(frames, kBlockFrames);
        RenderBlock(out, n);
        out += static_cast<std::ptrdiff_t>(n) * kChannels;
        frames -= n;
    }
}

void AudioMixer::RenderBlock(float* out, int frames) {
    const std::size_t groups = m_groups.size();
    // The stride is that of a full block even when fewer frames are rendered, so bus offsets stay
    // fixed: group 2 starts at float 2048.
    const std::size_t busStride = static_cast<std::size_t>(kBlockFrames) * kChannels;
    // The buses still hold the previous block's samples.
    std::fill(m_buses.begin(), m_buses.end(), 0.0f);
    for (AudioVoice* source : m_voices) {
        const AudioMixerGroup* group = source->m_group;
        // A voice without a group goes to the extra bus after the last group.
        const std::size_t bus = group ? static_cast<std::size_t>(group->Index()) : groups;
        source->MixInto(m_buses.data() + bus * busStride, frames, m_mixPosition);
    }
    const float* direct = m_buses.data() + groups * busStride;
    for (int f = 0; f < frames; ++f) {
        // Gains are updated for each frame, not once a block, so a fade has no steps at block
        // boundaries.
        if (m_transitionFrames != 0) {
            // For a 22050-frame fade from 1 to 0 started at position 1000, the frame at 12025 has
            // elapsed 11025, so t is 0.5 and the gain 0.5.
            const uint64_t elapsed = m_mixPosition + static_cast<uint64_t>(f) - m_transitionStart;
            if (elapsed >= m_transitionFrames) {
                // Copying the target ends the fade on its exact values, free of interpolation
                // rounding.
                m_gains = m_to;  // same size: no allocation
                m_transitionFrames = 0;
            } else {
                const float t =
                    static_cast<float>(static_cast<double>(elapsed) / static_cast<double>(m_transitionFrames));
                for (std::size_t g = 0; g < groups; ++g) m_gains[g] = m_from[g] + (m_to[g] - m_from[g]) * t;
            }
        }
        for (int c = 0; c < kChannels; ++c) {
            const std::size_t i = static_cast<std::size_t>(f) * kChannels + static_cast<std::size_t>(c);
            float grouped = m_buses[i];  // Master's own bus
            // Starts at 1 because Master's gain is applied to the whole sum below; including group
            // 0 here would count its bus twice.
            for (std::size_t g = 1; g < groups; ++g) grouped += m_buses[g * busStride + i] * m_gains[g];
            // A group sample of 0.4 at gain 0.5, with Master at 0.8, gives 0.16; a direct sample
            // of 0.1 is added unscaled, making 0.26.
            const float sample = grouped * m_gains[0] + direct[i];
            out[i] = std::clamp(sample, -1.0f, 1.0f);
        }
    }
    // Advanced last, because the voices and the fade both count from the position of the block's
    // first frame.
    m_mixPosition += static_cast<uint64_t>(frames);
}

}  // namespace eng
