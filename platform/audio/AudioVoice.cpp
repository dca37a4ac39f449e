/*
 * Plays one clip and its overlapping one-shots by resampling them, with linear interpolation, into
 * a stereo bus. Control calls change the play state under the mixer's lock, and MixInto later
 * reads and advances that state block by block through MixVoice. Start times are absolute mix
 * frames, so delays and pauses are worked out against the mixer's running position. When the main
 * clip ends, the render side only sets a flag; CollectLocked hands it on and drops the one-shot
 * samples no longer in use.
 */
#include "platform/audio/AudioVoice.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/audio/AudioMixer.h"

namespace eng {

namespace {
constexpr float kMaxPitch = 3.0f;
constexpr float kSilentPitch = 1e-4f;

// The finite test comes first because std::clamp passes NaN through. Infinity also gives the low
// bound: a volume of +inf becomes 0, not 1.
float Sanitize(float v, float lo, float hi) {
    if (!std::isfinite(v)) return lo;
    return std::clamp(v, lo, hi);
}
}  // namespace

void AudioVoice::SetClip(const AudioClip* clip) {
    std::shared_ptr<const AudioSamples> samples = clip ? clip->SharedSamples() : nullptr;
    std::lock_guard lock(m_mixer.Mutex());
    m_clip = clip;
    // Compares samples, not clip objects, so setting the same sound again leaves playback and
    // position untouched.
    if (samples == m_main.clip) return;
    m_main.clip = std::move(samples);
    m_main.active = false;
    m_main.position = 0.0;
    // An end reached by the previous clip but not yet collected is dropped here, so it can't be
    // reported for the new one.
    m_finished = false;
}

const AudioClip* AudioVoice::Clip() const { return m_clip.Get(); }

void AudioVoice::SetVolume(float volume) {
    std::lock_guard lock(m_mixer.Mutex());
    m_volume = Sanitize(volume, 0.0f, 1.0f);
}

float AudioVoice::Volume() const {
    std::lock_guard lock(m_mixer.Mutex());
    return m_volume;
}

void AudioVoice::SetPitch(float pitch) {
    std::lock_guard lock(m_mixer.Mutex());
    m_pitch = Sanitize(pitch, 0.0f, kMaxPitch);
}

float AudioVoice::Pitch() const {
    std::lock_guard lock(m_mixer.Mutex());
    return m_pitch;
}

void AudioVoice::SetLoop(bool loop) {
    std::lock_guard lock(m_mixer.Mutex());
    m_loop = loop;
}

bool AudioVoice::Loop() const {
    std::lock_guard lock(m_mixer.Mutex());
    return m_loop;
}

void AudioVoice::SetOutputAudioMixerGroup(AudioMixerGroup* group) {
    // A group of another mixer would index the wrong buses.
    if (group && &group->Mixer() != &m_mixer) group = nullptr;
    std::lock_guard lock(m_mixer.Mutex());
    m_group = group;
}

AudioMixerGroup* AudioVoice::OutputAudioMixerGroup() const {
    std::lock_guard lock(m_mixer.Mutex());
    return m_group;
}

// The caller holds the lock. A running clip restarts at 0, while a stopped one keeps a position
// set by a seek. With the mix at frame 1000 and a delay of 441, startFrame is 1441, and a block
// starting at 1000 leaves its first 441 frames untouched.
void AudioVoice::StartLocked(uint64_t delay) {
    if (!m_main.clip || m_main.clip->frames == 0) return;
    if (m_main.active || m_main.position >= static_cast<double>(m_main.clip->frames)) m_main.position = 0.0;
    m_main.active = true;
    m_main.startFrame = m_mixer.m_mixPosition + delay;
    m_paused = false;
    m_finished = false;
}

void AudioVoice::Play() {
    std::lock_guard lock(m_mixer.Mutex());
    StartLocked(0);
}

void AudioVoice::PlayDelayed(uint64_t delaySamples) {
    std::lock_guard lock(m_mixer.Mutex());
    StartLocked(delaySamples);
}

void AudioVoice::PlayOneShot(const AudioClip* clip, float volumeScale) {
    if (!clip || clip->Samples() == 0) return;
    std::shared_ptr<const AudioSamples> samples = clip->SharedSamples();
    std::lock_guard lock(m_mixer.Mutex());
    // A free slot, else the one that started first.
    std::size_t slot = 0;
    for (std::size_t i = 0; i < m_oneShots.size(); ++i) {
        if (!m_oneShots[i].active) {
            slot = i;
            break;
        }
        // Serials only grow, so the smallest is the oldest. With every slot busy and serials 9, 2,
        // 3 and up, slot 1 is replaced.
        if (m_oneShotOrder[i] < m_oneShotOrder[slot]) slot = i;
    }
    Voice& voice = m_oneShots[slot];
    voice.clip = std::move(samples);
    voice.position = 0.0;
    voice.startFrame = m_mixer.m_mixPosition;
    // No upper limit: a scale above 1 amplifies. A negative or non-finite scale gives silence.
    voice.gain = std::isfinite(volumeScale) ? std::max(0.0f, volumeScale) : 0.0f;
    voice.active = true;
    m_oneShotOrder[slot] = ++m_oneShotSerial;
    // UnPause adds the whole pause to this frame. Paused at 1000 and resumed at 1500, the sound
    // starts at 1500; stamped with a mix position of 1200 it would start at 1700.
    if (m_paused) voice.startFrame = m_pausedAt;  // sounds once the source resumes
}

void AudioVoice::Stop() {
    std::lock_guard lock(m_mixer.Mutex());
    m_main.active = false;
    m_main.position = 0.0;
    for (Voice& voice : m_oneShots) voice.active = false;
    m_paused = false;
    m_finished = false;
}

void AudioVoice::Pause() {
    std::lock_guard lock(m_mixer.Mutex());
    // A second Pause must not move m_pausedAt, or UnPause would shift pending starts by too
    // little.
    if (m_paused) return;
    m_paused = true;
    m_pausedAt = m_mixer.m_mixPosition;
}

void AudioVoice::UnPause() {
    std::lock_guard lock(m_mixer.Mutex());
    if (!m_paused) return;
    m_paused = false;
    // A start still pending keeps the delay it had left when paused.
    const uint64_t shift = m_mixer.m_mixPosition - m_pausedAt;
    if (m_main.startFrame > m_pausedAt) m_main.startFrame += shift;
    for (Voice& voice : m_oneShots)
        if (voice.startFrame >= m_pausedAt) voice.startFrame += shift;
}

bool AudioVoice::IsPlaying() const {
    std::lock_guard lock(m_mixer.Mutex());
    if (m_paused) return false;
    if (m_main.active) return true;
    return std::any_of(m_oneShots.begin(), m_oneShots.end(), [](const Voice& v) { return v.active; });
}

bool AudioVoice::IsPaused() const {
    std::lock_guard lock(m_mixer.Mutex());
    return m_paused;
}

float AudioVoice::Time() const {
    std::lock_guard lock(m_mixer.Mutex());
    return static_cast<float>(m_main.position / AudioClip::kOutputRate);
}

void AudioVoice::SetTime(float seconds) {
    SetTimeSamples(static_cast<int64_t>(std::llround(static_cast<double>(seconds) * AudioClip::kOutputRate)));
}

int64_t AudioVoice::TimeSamples() const {
    std::lock_guard lock(m_mixer.Mutex());
    return static_cast<int64_t>(m_main.position);
}

void AudioVoice::SetTimeSamples(int64_t frames) {
    std::lock_guard lock(m_mixer.Mutex());
    const int64_t length = m_main.clip ? m_main.clip->frames : 0;
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires. For 100
    // frames, 250 becomes 99 and -5 becomes 0; with no clip the result is 0.
    m_main.position = static_cast<double>(std::clamp<int64_t>(frames, 0, std::max<int64_t>(length - 1, 0)));
}

void AudioVoice::SetFinishedCallback(std::function<void()> callback) {
    std::lock_guard lock(m_mixer.Mutex());
    m_onFinished = std::move(callback);
}

// Reads and clears the flag, so several ends between two calls count as one. The main clip's
// samples stay, ready for another Play.
bool AudioVoice::CollectLocked() {
    for (Voice& voice : m_oneShots)
        if (!voice.active && voice.clip) voice.clip.reset();
    const bool finished = m_finished;
    m_finished = false;
    return finished;
}

// Needs a non-null clip and adds to what the bus already holds. True also covers a voice still
// waiting for its start or held by a near-zero pitch.
bool AudioVoice::MixVoice(Voice& voice, float gain, bool loop, float* bus, int frames, uint64_t blockStart) {
    const AudioSamples& clip = *voice.clip;
    const int64_t length = clip.frames;
    const double end = static_cast<double>(length);
    int f = 0;
    if (voice.startFrame > blockStart) {
        const uint64_t wait = voice.startFrame - blockStart;
        if (wait >= static_cast<uint64_t>(frames)) return true;
        f = static_cast<int>(wait);
    }
    if (m_pitch < kSilentPitch) return true;
    const double step = m_pitch;
    const float* data = clip.data.data();
    const int channels = clip.channels;
    double pos = voice.position;
    for (; f < frames; ++f) {
        if (pos >= end) {
            if (!loop) {
                voice.position = 0.0;
                return false;
            }
            // The remainder keeps the overshoot, so a loop stays in step: at length 100, position
            // 101.5 goes on from 1.5.
            pos = std::fmod(pos, end);
        }
        const auto i0 = static_cast<int64_t>(pos);
        // The last frame has no successor: at length 100, frame 99 blends towards frame 0 in a
        // loop and towards itself otherwise.
        const int64_t i1 = i0 + 1 < length ? i0 + 1 : (loop ? 0 : i0);
        const float frac = static_cast<float>(pos - static_cast<double>(i0));
        for (int c = 0; c < 2; ++c) {
            // Stereo maps side to side; any other channel count feeds channel 0 to both.
            const int ch = channels == 2 ? c : 0;
            const float a = data[i0 * channels + ch];
            const float b = data[i1 * channels + ch];
            bus[f * 2 + c] += (a + (b - a) * frac) * gain;
        }
        pos += step;
    }
    // Without this check the voice would count as playing until the next block was mixed.
    if (pos >= end && !loop) {
        // Ended exactly on the block's last frame.
        voice.position = 0.0;
        return false;
    }
    voice.position = loop && pos >= end ? std::fmod(pos, end) : pos;
    return true;
}

void AudioVoice::MixInto(float* bus, int frames, uint64_t blockStart) {
    if (m_paused) return;
    if (m_main.active && m_main.clip) {
        if (!MixVoice(m_main, m_volume, m_loop, bus, frames, blockStart)) {
            m_main.active = false;
            m_finished = true;
        }
    }
    for (Voice& voice : m_oneShots) {
        if (!voice.active || !voice.clip) continue;
        if (!MixVoice(voice, m_volume * voice.gain, false, bus, frames, blockStart)) voice.active = false;
    }
}

}  // namespace eng
