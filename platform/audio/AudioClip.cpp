/*
 * Turns WAV bytes, Ogg Vorbis bytes or raw float samples into clips held as floats at kOutputRate.
 * Encoded input goes through Decode, which picks a decoder from the leading bytes, and both
 * decoders hand their floats to CreateUnique. That function checks the layout, silences non-finite
 * samples, resamples and builds the clip, so clips made in code and clips from files obey the same
 * rules. Rejected input logs an error and gives a null pointer. Loaders for the two file
 * extensions are registered while static objects are initialised.
 */
#include "platform/audio/AudioClip.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <SDL.h>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include "platform/content/Reflection.h"
#include "platform/content/Resources.h"
#include "platform/core/Log.h"

namespace eng {

namespace {

// Reports a decode failure; the caller returns none.
// `name` is how the message names the clip: a file, or "audio clip <name>".
std::unique_ptr<AudioClip> Fail(const std::string& name, const std::string& what) {
    Log::Error(name + ": " + what);
    return nullptr;
}

// WAVE through SDL's loader (PCM of 8 to 32 bits, 32-bit float, the ADPCM and companded
// forms), then to float samples.
std::unique_ptr<AudioClip> DecodeWav(const unsigned char* data, std::size_t size, const std::string& name,
                                     const std::string& clipName) {
    // SDL's memory reader takes the size as an int, so a larger value wouldn't survive the cast.
    if (size > static_cast<std::size_t>(INT32_MAX)) return Fail(name, "file too large");
    SDL_AudioSpec wav;
    Uint8* buffer = nullptr;
    Uint32 bytes = 0;
    // The 1 makes SDL close the memory reader itself, on failure as well.
    if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(data, static_cast<int>(size)), 1, &wav, &buffer, &bytes))
        return Fail(name, std::string("not a readable WAVE file (") + SDL_GetError() + ")");
    // From here on, each return path, including the failures below, releases SDL's buffer through
    // this owner.
    std::unique_ptr<Uint8, decltype(&SDL_FreeWAV)> owned(buffer, &SDL_FreeWAV);
    const int channels = wav.channels;
    if (channels != 1 && channels != 2)
        return Fail(name, "unsupported channel count " + std::to_string(channels) + " (mono or stereo only)");
    if (wav.freq <= 0 || wav.freq > 768000) return Fail(name, "bad sample rate " + std::to_string(wav.freq));
    const std::size_t sampleBytes = SDL_AUDIO_BITSIZE(wav.format) / 8;
    // Rounds down to whole frames. Ten bytes of 16-bit stereo are 5 samples, or 2 full frames, so
    // 4 samples are kept and the odd one is dropped.
    const std::size_t count = bytes / sampleBytes / static_cast<std::size_t>(channels) * channels;
    if (count == 0) return Fail(name, "no samples");
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Uint8* p = buffer + i * sampleBytes;
        switch (wav.format) {
            // Unsigned 8-bit audio has its silence at 128: 0 becomes -1, 128 becomes 0 and 255
            // becomes about 0.992.
            case AUDIO_U8: out[i] = (static_cast<int>(p[0]) - 128) / 128.0f; break;
            case AUDIO_S16LSB: {
                Sint16 v;
                // Copying the bytes avoids reading through a cast pointer, which would break the
                // alignment and aliasing rules.
                std::memcpy(&v, p, 2);
                out[i] = v / 32768.0f;
                break;
            }
            case AUDIO_S32LSB: {
                Sint32 v;
                std::memcpy(&v, p, 4);
                out[i] = static_cast<float>(v) / 2147483648.0f;
                break;
            }
            case AUDIO_F32LSB: {
                float f;
                std::memcpy(&f, p, 4);
                out[i] = std::isfinite(f) ? f : 0.0f;
                break;
            }
            // Count is at least 1, so an unknown format is rejected at the first sample.
            default: return Fail(name, "unsupported sample format " + std::to_string(wav.format));
        }
    }
    return AudioClip::CreateUnique(clipName, std::move(out), channels, wav.freq);
}

std::unique_ptr<AudioClip> DecodeVorbis(const unsigned char* data, std::size_t size, const std::string& name,
                                        const std::string& clipName) {
    if (size > static_cast<std::size_t>(INT32_MAX)) return Fail(name, "file too large");
    int channels = 0;
    int rate = 0;
    short* decoded = nullptr;
    const int frames = stb_vorbis_decode_memory(data, static_cast<int>(size), &channels, &rate, &decoded);
    // The decoder reports errors as a negative frame count. Freeing is fine either way, as free
    // accepts null.
    if (frames <= 0 || !decoded) {
        std::free(decoded);
        return Fail(name, "not a readable Ogg Vorbis stream");
    }
    if (channels != 1 && channels != 2) {
        std::free(decoded);
        return Fail(name, "unsupported channel count " + std::to_string(channels) + " (mono or stereo only)");
    }
    std::vector<float> out(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = decoded[i] / 32768.0f;
    std::free(decoded);
    return AudioClip::CreateUnique(clipName, std::move(out), channels, rate);
}

}  // namespace

// Divides by channels, so it relies on CreateUnique having accepted only 1 or 2. The frame count
// is taken before the vector is moved, because afterwards its size can't be relied on.
AudioClip::AudioClip(std::string name, std::vector<float> data, int channels) {
    SetName(std::move(name));
    auto samples = std::make_shared<AudioSamples>();
    samples->frames = static_cast<int64_t>(data.size()) / channels;
    samples->data = std::move(data);
    samples->channels = channels;
    m_samples = std::move(samples);
}

// Each output frame is placed on the input's time line and blended from its two neighbours. Going
// from 22050 to 44100 Hz, 4 frames become 8 with a step of 0.5: output frame 3 falls at 1.5,
// halfway between input frames 1 and 2, while frame 7 falls at 3.5 and repeats the last input
// frame, as nothing follows it. Equal rates or empty input return a plain copy.
std::vector<float> ResampleLinear(const std::vector<float>& samples, int channels, int fromRate, int toRate) {
    if (fromRate == toRate || samples.empty()) return samples;
    const auto inFrames = static_cast<int64_t>(samples.size()) / channels;
    const auto outFrames =
        static_cast<int64_t>(std::llround(static_cast<double>(inFrames) * toRate / static_cast<double>(fromRate)));
    // Keeps at least one frame: a single frame at 192000 Hz would otherwise round from 0.23 to
    // none at 44100 Hz.
    std::vector<float> out(static_cast<std::size_t>(std::max<int64_t>(outFrames, 1) * channels));
    const double step = static_cast<double>(fromRate) / toRate;
    for (int64_t i = 0; i < static_cast<int64_t>(out.size()) / channels; ++i) {
        const double src = static_cast<double>(i) * step;
        int64_t i0 = static_cast<int64_t>(src);
        // Rounding up the output length can place the final position past the input, so the index
        // is held at the last frame.
        if (i0 >= inFrames) i0 = inFrames - 1;
        const int64_t i1 = i0 + 1 < inFrames ? i0 + 1 : i0;
        const float frac = static_cast<float>(src - static_cast<double>(i0));
        for (int c = 0; c < channels; ++c) {
            const float a = samples[static_cast<std::size_t>(i0 * channels + c)];
            const float b = samples[static_cast<std::size_t>(i1 * channels + c)];
            out[static_cast<std::size_t>(i * channels + c)] = a + (b - a) * frac;
        }
    }
    return out;
}

std::unique_ptr<AudioClip> AudioClip::CreateUnique(std::string name, std::vector<float> samples, int channels,
                                                   int sampleRate) {
    // This test must precede the modulo below, which would divide by zero for 0 channels.
    if (channels != 1 && channels != 2)
        return Fail("audio clip " + name, "channel count must be 1 or 2, not " + std::to_string(channels));
    if (sampleRate <= 0) return Fail("audio clip " + name, "sample rate must be positive");
    if (samples.size() % static_cast<std::size_t>(channels) != 0)
        return Fail("audio clip " + name, "sample count is not a whole number of frames");
    // Cleaned before resampling, because blending would spread a NaN or infinity into neighbouring
    // output frames.
    for (float& s : samples)
        if (!std::isfinite(s)) s = 0.0f;
    std::vector<float> data = ResampleLinear(samples, channels, sampleRate, kOutputRate);
    return std::unique_ptr<AudioClip>(new AudioClip(std::move(name), std::move(data), channels));
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::vector<float> samples, int channels,
                                             int sampleRate) {
    // A null result converts to an empty shared pointer, so failure looks the same to callers of
    // either form.
    return CreateUnique(std::move(name), std::move(samples), channels, sampleRate);
}

namespace {
std::unique_ptr<AudioClip> Decode(const void* data, std::size_t size, const std::string& label,
                                  const std::string& clipName) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The four-byte minimum also keeps the signature comparison inside the buffer.
    if (!bytes || size < 4) return Fail(label, "file is empty or too short");
    // "OggS" opens every Ogg page. Anything else is tried as WAVE, and SDL's loader turns away
    // what it can't read.
    if (std::memcmp(bytes, "OggS", 4) == 0) return DecodeVorbis(bytes, size, label, clipName);
    return DecodeWav(bytes, size, label, clipName);
}
}  // namespace

// Decoding finishes before the return and the clip keeps its own floats, so the caller may release
// the bytes afterwards.
std::shared_ptr<AudioClip> AudioClip::FromMemory(const void* data, std::size_t size, const std::string& name) {
    return Decode(data, size, "audio clip " + name, name);
}

std::unique_ptr<AudioClip> AudioClip::LoadUnique(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(path, "cannot open the file");
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return Fail(path, "read error");
    // The clip is named after the file without folder or extension: "sfx/click.ogg" gives "click",
    // while errors show the full path.
    return Decode(bytes.data(), bytes.size(), path, std::filesystem::path(path).stem().string());
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path) { return LoadUnique(path); }

void RegisterAudioLoaders() {
    auto loader = [](const std::filesystem::path& file, const std::string& path) -> std::unique_ptr<Asset> {
        // Named as the designer sees it, relative to the content root.
        const std::string label = Resources::FileLabel(path, file.extension().string());
        std::ifstream in(file, std::ios::binary);
        if (!in) return Fail(label, "cannot open the file");
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) return Fail(label, "read error");
        return Decode(bytes.data(), bytes.size(), label, file.stem().string());
    };
    // One loader serves both extensions because Decode looks at the content, so an Ogg stream
    // stored under a .wav name still loads.
    Resources::RegisterLoader(".wav", loader);
    Resources::RegisterLoader(".ogg", loader);
}

namespace {
// Binaries that link clips can load them by path without further set-up.
[[maybe_unused]] const bool g_audioLoadersRegistered = (RegisterAudioLoaders(), true);
}  // namespace

ENG_DEFINE_TYPE(AudioClip, Asset)

}  // namespace eng
