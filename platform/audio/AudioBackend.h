#pragma once
// Where the mix goes. The device backend pulls it on SDL's audio thread; the null and capture
// backends render it on the main thread as the engine advances game time, so tests are exact.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioMixer.h"

namespace eng {

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual std::string_view Name() const = 0;
    // Called once per frame with the frame's real (unscaled) duration.
    virtual void Advance(double seconds) = 0;
    // True when a sound device consumes the mix on its own clock.
    virtual bool HasDevice() const { return false; }
    // A paused device stops pulling the mix (voices keep their place); offline backends are
    // simply not advanced while the engine is paused.
    virtual void SetPaused(bool /*paused*/) {}
};

// No device: the mix position moves with the time the engine gives it.
class NullAudioBackend : public AudioBackend {
public:
    explicit NullAudioBackend(AudioMixer& mixer) : m_mixer(mixer) {}
    std::string_view Name() const override { return "null"; }
    // Renders the whole number of output frames the accumulated time covers; the fraction
    // carries over to the next call. Negative or non-finite times are ignored.
    void Advance(double seconds) override;
    // Renders exactly `frames` output frames.
    void RenderFrames(int64_t frames);

protected:
    virtual void Consume(const float* /*stereo*/, int /*frames*/) {}

private:
    AudioMixer& m_mixer;
    double m_carry = 0.0;
    std::array<float, AudioMixer::kBlockFrames * AudioMixer::kChannels> m_scratch{};
};

// Like the null backend, and keeps everything mixed so it can be inspected or written out.
class CaptureAudioBackend : public NullAudioBackend {
public:
    using NullAudioBackend::NullAudioBackend;
    std::string_view Name() const override { return "capture"; }

    // Interleaved stereo frames at 44 100 Hz, from the backend's creation (or last Clear).
    const std::vector<float>& Samples() const { return m_samples; }
    int64_t FrameCount() const { return static_cast<int64_t>(m_samples.size()) / AudioMixer::kChannels; }
    void Clear() { m_samples.clear(); }
    // Writes the capture as a 32-bit float stereo WAV file. Logs and returns false on failure.
    bool WriteWav(const std::string& path) const;

protected:
    void Consume(const float* stereo, int frames) override;

private:
    std::vector<float> m_samples;
};

// SDL2's audio device, pulling the mix from its own thread.
class SdlAudioDevice : public AudioBackend {
public:
    // Opens the default output device for 44 100 Hz stereo float; none (after one log line)
    // when there is no usable device.
    static std::unique_ptr<SdlAudioDevice> Open(AudioMixer& mixer);
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    std::string_view Name() const override { return m_driver; }
    void Advance(double) override {}
    bool HasDevice() const override { return true; }
    void SetPaused(bool paused) override;
    // SDL's own view of the device (for tests): true while it is paused.
    bool DevicePaused() const;

private:
    SdlAudioDevice(AudioMixer& mixer, uint32_t device, std::string driver);
    static void Callback(void* self, uint8_t* stream, int bytes);

    AudioMixer& m_mixer;
    uint32_t m_device = 0;
    std::string m_driver;
};

// Writes interleaved float frames as a 32-bit float WAV file. Shared by the capture backend
// and tools that make sounds.
bool WriteWavFile(const std::string& path, const float* samples, std::size_t frames, int channels, int sampleRate);

}  // namespace eng
