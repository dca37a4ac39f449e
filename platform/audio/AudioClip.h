#pragma once
// Decoded sound: interleaved float frames at the mixer's output rate, mono or stereo.
//
// A clip is an asset: fields refer to it as Ref<AudioClip> by resource path ("Audio/Click"
// loads content/Resources/Audio/Click.wav or .ogg). Clips made in code are held by
// std::shared_ptr. Either way the samples themselves live in an immutable AudioSamples block
// that every voice playing the clip shares, so a clip may be unloaded while it still sounds.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/content/Asset.h"

namespace eng {

struct AudioSamples {
    std::vector<float> data;  // interleaved when stereo
    int channels = 1;
    int64_t frames = 0;
};

class AudioClip final : public Asset {
    ENG_OBJECT_TYPE(AudioClip)
public:
    // Every clip is resampled to this rate when it is made, so the mixer never converts rates.
    static constexpr int kOutputRate = 44100;

    // From samples made in code (interleaved when stereo). Resampled to kOutputRate when
    // sampleRate differs. Returns none (and logs) for a channel count other than 1 or 2,
    // a non-positive rate, or a sample count that is not a whole number of frames.
    static std::shared_ptr<AudioClip> Create(std::string name, std::vector<float> samples, int channels,
                                             int sampleRate = kOutputRate);

    // The same, owned by the caller.
    static std::unique_ptr<AudioClip> CreateUnique(std::string name, std::vector<float> samples, int channels,
                                                   int sampleRate = kOutputRate);

    // From a file: RIFF WAV (PCM 8/16/24/32-bit, IEEE float 32/64-bit, extensible headers)
    // or Ogg Vorbis, told apart by their first bytes. A bad file logs one error naming it
    // and returns none. The clip is named after the file's stem ("click" for "ui/click.wav").
    static std::shared_ptr<AudioClip> Load(const std::string& path);
    // The same from bytes already in memory; `name` is used in messages and as the clip's name.
    static std::shared_ptr<AudioClip> FromMemory(const void* data, std::size_t size, const std::string& name);

    // The same from a file, owned by the caller (the resource store's ".wav"/".ogg" loader).
    static std::unique_ptr<AudioClip> LoadUnique(const std::string& path);

    int Channels() const { return m_samples->channels; }
    int Frequency() const { return kOutputRate; }
    int64_t Samples() const { return m_samples->frames; }  // frames (one per channel set)
    float Length() const { return static_cast<float>(m_samples->frames) / kOutputRate; }
    const std::vector<float>& Data() const { return m_samples->data; }
    // One channel of one frame; the single channel of a mono clip answers for both sides.
    float Sample(int64_t frame, int channel) const {
        const int channels = m_samples->channels;
        return m_samples->data[static_cast<std::size_t>(frame * channels + (channels == 2 ? channel : 0))];
    }
    // What voices hold while they play the clip.
    const std::shared_ptr<const AudioSamples>& SharedSamples() const { return m_samples; }

private:
    AudioClip(std::string name, std::vector<float> data, int channels);

    std::shared_ptr<const AudioSamples> m_samples;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

// Registers the ".wav" and ".ogg" loaders with eng::Resources. Runs at start-up in any program
// that links clips; calling it again is harmless.
void RegisterAudioLoaders();

// Linear-interpolation rate conversion of interleaved frames. Exposed for tests and tools.
std::vector<float> ResampleLinear(const std::vector<float>& samples, int channels, int fromRate, int toRate);

}  // namespace eng
