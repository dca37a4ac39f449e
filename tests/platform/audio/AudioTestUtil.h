#pragma once
// Small helpers shared by the audio tests: clips made in code, level measurements, temp paths.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/AudioEngine.h"

namespace audio_test {

// A mono clip holding one value for `frames` frames: every output sample it makes is known.
inline eng::AudioClipPtr ConstantClip(float value, int frames, const char* name = "constant") {
    return eng::AudioClip::Create(name, std::vector<float>(static_cast<std::size_t>(frames), value), 1);
}

// A mono clip whose frame i holds (i + 1) / frames: shows where playback is.
inline eng::AudioClipPtr RampClip(int frames) {
    std::vector<float> samples(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) samples[static_cast<std::size_t>(i)] = static_cast<float>(i + 1) / frames;
    return eng::AudioClip::Create("ramp", std::move(samples), 1);
}

// Left channel of captured frames [from, to).
inline std::vector<float> Left(const std::vector<float>& stereo, int64_t from = 0, int64_t to = -1) {
    const int64_t frames = static_cast<int64_t>(stereo.size()) / 2;
    if (to < 0 || to > frames) to = frames;
    std::vector<float> out;
    for (int64_t f = from; f < to; ++f) out.push_back(stereo[static_cast<std::size_t>(f * 2)]);
    return out;
}

inline double Rms(const std::vector<float>& samples) {
    if (samples.empty()) return 0.0;
    double sum = 0.0;
    for (float s : samples) sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

// Index of the first sample whose magnitude exceeds a hair, or -1.
inline int64_t FirstNonZero(const std::vector<float>& samples) {
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (std::fabs(samples[i]) > 1e-7f) return static_cast<int64_t>(i);
    return -1;
}

inline int64_t CountNonZero(const std::vector<float>& samples) {
    int64_t n = 0;
    for (float s : samples)
        if (std::fabs(s) > 1e-7f) ++n;
    return n;
}

inline std::filesystem::path TempPath(const std::string& leaf) {
    auto dir = std::filesystem::temp_directory_path() / ("lather-audio-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir / leaf;
}

}  // namespace audio_test
