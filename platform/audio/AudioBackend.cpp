/*
 * Carries mixed sound out of an AudioMixer to nothing, to memory, to a WAV file or to an SDL
 * device. The offline backends turn elapsed seconds into whole frames, render them block by block
 * and pass each block to Consume, which the capture backend overrides to append to its sample
 * list. The SDL device works the other way round: SDL's audio thread calls Callback, which renders
 * straight into SDL's buffer. Open therefore creates the object before the device, and the
 * destructor closes the device while the object is still whole.
 */
#include "platform/audio/AudioBackend.h"

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "platform/core/Log.h"

namespace eng {

namespace {
void PutU16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
}  // namespace

bool WriteWavFile(const std::string& path, const float* samples, std::size_t frames, int channels, int sampleRate) {
    const uint64_t dataBytes = static_cast<uint64_t>(frames) * static_cast<uint64_t>(channels) * 4u;
    // The RIFF size field has 32 bits and counts 36 header bytes besides the samples, so a stereo
    // file holds at most 536870907 frames.
    if (dataBytes > 0xFFFFFFFFull - 36u) {
        Log::Error("audio: " + path + ": too long for a WAV file");
        return false;
    }
    std::string header;
    header.append("RIFF");
    PutU32(header, static_cast<uint32_t>(36 + dataBytes));
    header.append("WAVEfmt ");
    PutU32(header, 16);
    PutU16(header, 3);  // IEEE float
    PutU16(header, static_cast<uint16_t>(channels));
    PutU32(header, static_cast<uint32_t>(sampleRate));
    // Bytes per second, followed by bytes per frame: 44100 Hz stereo gives 352800 and 8.
    PutU32(header, static_cast<uint32_t>(sampleRate * channels * 4));
    PutU16(header, static_cast<uint16_t>(channels * 4));
    PutU16(header, 32);
    header.append("data");
    PutU32(header, static_cast<uint32_t>(dataBytes));

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        Log::Error("audio: cannot write " + path);
        return false;
    }
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    // Little-endian float samples, byte by byte so the file is the same on any host.
    std::string body;
    body.reserve(static_cast<std::size_t>(dataBytes));
    for (std::size_t i = 0; i < frames * static_cast<std::size_t>(channels); ++i) {
        uint32_t bits;
        std::memcpy(&bits, &samples[i], 4);
        PutU32(body, bits);
    }
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
    out.close();
    // Closing flushes buffered bytes, so a full disk may show only now. Stream error flags stick,
    // so this one test covers both writes too.
    if (!out) {
        Log::Error("audio: write failed for " + path);
        return false;
    }
    return true;
}

void NullAudioBackend::Advance(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0.0) return;
    // Adding the earlier remainder keeps the position from drifting: 0.0167 s is 736.47 frames at
    // 44100 Hz, so 736 are rendered and 0.47 waits for the next call.
    m_carry += seconds * AudioMixer::kOutputRate;
    const double whole = std::floor(m_carry);
    m_carry -= whole;
    RenderFrames(static_cast<int64_t>(whole));
}

void NullAudioBackend::RenderFrames(int64_t frames) {
    while (frames > 0) {
        // m_scratch holds one block, so longer requests are split and the last piece may be
        // shorter.
        const int n = static_cast<int>(std::min<int64_t>(frames, AudioMixer::kBlockFrames));
        m_mixer.Render(m_scratch.data(), n);
        Consume(m_scratch.data(), n);
        frames -= n;
    }
}

void CaptureAudioBackend::Consume(const float* stereo, int frames) {
    m_samples.insert(m_samples.end(), stereo, stereo + static_cast<std::ptrdiff_t>(frames) * AudioMixer::kChannels);
}

bool CaptureAudioBackend::WriteWav(const std::string& path) const {
    return WriteWavFile(path, m_samples.data(), static_cast<std::size_t>(FrameCount()), AudioMixer::kChannels,
                        AudioMixer::kOutputRate);
}

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(AudioMixer& mixer) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("audio: no sound device (") + SDL_GetError() + "); running without sound");
        return nullptr;
    }
    // The object must exist before the device starts calling back into it.
    std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice(mixer, 0, ""));
    SDL_AudioSpec want{};
    want.freq = AudioMixer::kOutputRate;
    want.format = AUDIO_F32SYS;
    want.channels = AudioMixer::kChannels;
    want.samples = 1024;
    want.callback = &SdlAudioDevice::Callback;
    want.userdata = device.get();
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts to whatever the hardware takes.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        Log::Warning(std::string("audio: no sound device (") + SDL_GetError() + "); running without sound");
        // Balances the init above. m_device is still 0 here, so the destructor won't quit the
        // subsystem a second time.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    device->m_device = id;
    const char* driver = SDL_GetCurrentAudioDriver();
    device->m_driver = std::string("sdl:") + (driver ? driver : "?");
    // SDL opens devices paused; callbacks begin only here, once the fields are filled in.
    SDL_PauseAudioDevice(id, 0);
    return device;
}

void SdlAudioDevice::SetPaused(bool paused) { SDL_PauseAudioDevice(m_device, paused ? 1 : 0); }

bool SdlAudioDevice::DevicePaused() const { return SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_PAUSED; }

SdlAudioDevice::SdlAudioDevice(AudioMixer& mixer, uint32_t device, std::string driver)
    : m_mixer(mixer), m_device(device), m_driver(std::move(driver)) {}

SdlAudioDevice::~SdlAudioDevice() {
    if (m_device != 0) {
        SDL_CloseAudioDevice(m_device);  // joins the audio thread
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

// Runs on SDL's audio thread. A stereo float frame takes 8 bytes, so 8192 bytes ask for 1024
// frames; any bytes beyond the last whole frame are zeroed, since SDL leaves the buffer's old
// contents in place.
void SdlAudioDevice::Callback(void* self, uint8_t* stream, int bytes) {
    auto* device = static_cast<SdlAudioDevice*>(self);
    const int frames = bytes / static_cast<int>(sizeof(float) * AudioMixer::kChannels);
    device->m_mixer.Render(reinterpret_cast<float*>(stream), frames);
    const int used = frames * static_cast<int>(sizeof(float) * AudioMixer::kChannels);
    if (used < bytes) std::memset(stream + used, 0, static_cast<std::size_t>(bytes - used));
}

}  // namespace eng
