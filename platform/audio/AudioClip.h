#pragma once
// Decoded sound: interleaved float frames at the mixer's output rate, mono or stereo.
// Clips are immutable once made and shared (std::shared_ptr) between the sources playing them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class AudioClip {
public:
    // Every clip is resampled to this rate when it is made, so the mixer never converts rates.
    static constexpr int kOutputRate = 44100;

    // From samples made in code (interleaved when stereo). Resampled to kOutputRate when
    // sampleRate differs. Returns none (and logs) for a channel count other than 1 or 2,
    // a non-positive rate, or a sample count that is not a whole number of frames.
    static std::shared_ptr<AudioClip> Create(std::string name, std::vector<float> samples,
                                             int channels, int sampleRate = kOutputRate);

    // From a file: RIFF WAV (PCM 8/16/24/32-bit, IEEE float 32/64-bit, extensible headers)
    // or Ogg Vorbis, told apart by their first bytes. A bad file logs one error naming it
    // and returns none. The clip is named after the file's stem ("click" for "ui/click.wav").
    static std::shared_ptr<AudioClip> Load(const std::string& path);
    // The same from bytes already in memory; `name` is used in messages and as the clip's name.
    static std::shared_ptr<AudioClip> FromMemory(const void* data, std::size_t size,
                                                 const std::string& name);

    const std::string& Name() const { return m_name; }
    int Channels() const { return m_channels; }
    int Frequency() const { return kOutputRate; }
    int64_t Samples() const { return m_frames; }  // frames (one per channel set)
    float Length() const { return static_cast<float>(m_frames) / kOutputRate; }
    const std::vector<float>& Data() const { return m_data; }
    // One channel of one frame; the single channel of a mono clip answers for both sides.
    float Sample(int64_t frame, int channel) const {
        return m_data[static_cast<std::size_t>(frame * m_channels + (m_channels == 2 ? channel : 0))];
    }

private:
    AudioClip(std::string name, std::vector<float> data, int channels);

    std::string m_name;
    std::vector<float> m_data;
    int m_channels = 1;
    int64_t m_frames = 0;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

// Linear-interpolation rate conversion of interleaved frames. Exposed for tests and tools.
std::vector<float> ResampleLinear(const std::vector<float>& samples, int channels, int fromRate,
                                  int toRate);

}  // namespace eng
