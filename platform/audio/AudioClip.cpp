/*
 * Turns WAV or Ogg Vorbis bytes, or samples made in code, into clips of float frames at one fixed
 * rate. The file, memory and resource loader entry points gather bytes and pass them to Decode,
 * which picks a decoder by the leading bytes. Both decoders finish in AudioClip::CreateUnique,
 * which checks the layout, replaces non-finite samples, resamples and builds the clip, so samples
 * made in code pass the same checks as files. A failure at any of these steps goes through Fail,
 * which logs one message and yields a null pointer that the callers pass on unchanged.
 */
#include "platform/audio/AudioClip.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include "platform/content/Reflection.h"
#include "platform/content/Resources.h"
#include "platform/core/Log.h"

namespace eng {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

uint16_t ReadU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened to unsigned before shifting, because a high byte of 0x80 or more shifted
// left by 24 would not fit a signed int.
uint32_t ReadU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Reports a decode failure; the caller returns none.
// `name` is how the message names the clip: a file, or "audio clip <name>".
std::unique_ptr<AudioClip> Fail(const std::string& name, const std::string& what) {
    Log::Error(name + ": " + what);
    return nullptr;
}

// Expects a format and bit depth that DecodeWav has already accepted: float that is not 32-bit is
// read as 64-bit, and PCM outside the listed cases is read as 32-bit. Integers are divided by the
// size of their negative range, so 16-bit -32768 becomes -1.0 and 32767 ends just below 1.0.
float DecodeSample(const unsigned char* p, uint16_t format, int bits) {
    if (format == kFormatFloat) {
        if (bits == 32) {
            float f;
            // Copied rather than read through a cast pointer, since a sample may start at an
            // address not aligned for a float.
            std::memcpy(&f, p, 4);
            return std::isfinite(f) ? f : 0.0f;
        }
        double d;
        std::memcpy(&d, p, 8);
        return std::isfinite(d) ? static_cast<float>(d) : 0.0f;
    }
    switch (bits) {
        case 8: return (static_cast<int>(p[0]) - 128) / 128.0f;  // 8-bit WAV is unsigned
        case 16: return static_cast<int16_t>(ReadU16(p)) / 32768.0f;
        case 24: {
            // The three bytes go into the top of the word and are shifted back down to carry the
            // sign along: FF FF FF becomes 0xFFFFFF00, then -1.
            int32_t v = static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 8) | (static_cast<uint32_t>(p[1]) << 16) |
                                             (static_cast<uint32_t>(p[2]) << 24)) >>
                        8;
            return static_cast<float>(v) / 8388608.0f;
        }
        default: return static_cast<float>(static_cast<int32_t>(ReadU32(p))) / 2147483648.0f;
    }
}

// `name` labels messages (the path when loaded from disk); `clipName` names the clip.
std::unique_ptr<AudioClip> DecodeWav(const unsigned char* data, std::size_t size, const std::string& name,
                                     const std::string& clipName) {
    // The size check comes first, as the two tags span bytes 0 to 11. The RIFF size in bytes 4 to
    // 7 is not consulted; the walk below is bounded by the real buffer size.
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return Fail(name, "not a RIFF WAVE file");
    const unsigned char* fmt = nullptr;
    uint32_t fmtSize = 0;
    const unsigned char* samples = nullptr;
    std::size_t sampleBytes = 0;
    std::size_t at = 12;
    // Walks the chunks, skipping unknown ones, and stops at the first data chunk. A format chunk
    // has to come before the data to be found. The condition guarantees a full 8-byte chunk
    // header, so the subtraction for the available bytes cannot wrap.
    while (at + 8 <= size) {
        const unsigned char* chunk = data + at;
        std::size_t chunkSize = ReadU32(chunk + 4);
        std::size_t available = size - at - 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize > available) return Fail(name, "truncated format chunk");
            fmt = chunk + 8;
            fmtSize = static_cast<uint32_t>(chunkSize);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // Streamed writers leave the size unset; take what the file holds.
            samples = chunk + 8;
            sampleBytes = chunkSize < available ? chunkSize : available;
            break;
        }
        // An unknown chunk that claims more than the buffer holds ends the walk, so the offset
        // never moves past the end on a bad size.
        if (chunkSize > available) break;
        // A chunk of 5 bytes advances by 8 + 5 + 1 = 14.
        at += 8 + chunkSize + (chunkSize & 1);  // chunks are padded to even sizes
    }
    if (!fmt) return Fail(name, "no format chunk");
    // The fields read below reach up to byte 15 of the chunk.
    if (fmtSize < 16) return Fail(name, "format chunk too short");
    if (!samples) return Fail(name, "no data chunk");

    uint16_t format = ReadU16(fmt);
    const int channels = ReadU16(fmt + 2);
    const uint32_t rate = ReadU32(fmt + 4);
    const int blockAlign = ReadU16(fmt + 12);
    const int bits = ReadU16(fmt + 14);
    // The extensible tag only says that the real format code sits further on in the chunk, so it
    // is swapped for that code before the format is tested.
    if (format == kFormatExtensible) {
        if (fmtSize < 40) return Fail(name, "extensible format chunk too short");
        format = ReadU16(fmt + 24);  // first two bytes of the sub-format GUID
    }
    if (format != kFormatPcm && format != kFormatFloat)
        return Fail(name, "unsupported sample format " + std::to_string(format) + " (PCM and IEEE float only)");
    const bool bitsOk =
        format == kFormatPcm ? (bits == 8 || bits == 16 || bits == 24 || bits == 32) : (bits == 32 || bits == 64);
    if (!bitsOk) return Fail(name, "unsupported sample size of " + std::to_string(bits) + " bits");
    if (channels != 1 && channels != 2)
        return Fail(name, "unsupported channel count " + std::to_string(channels) + " (mono or stereo only)");
    if (rate == 0 || rate > 768000) return Fail(name, "bad sample rate " + std::to_string(rate));
    const int bytesPerSample = bits / 8;
    // The decoding loop steps by bytesPerSample with no gaps, so padded layouts are refused.
    // 16-bit stereo must give 4. Passing this test also rules out a zero divisor below.
    if (blockAlign != bytesPerSample * channels)
        return Fail(name, "block size " + std::to_string(blockAlign) + " does not match " + std::to_string(channels) +
                              " channels of " + std::to_string(bits) + " bits");
    // Rounds down, dropping an incomplete last frame: 10 bytes of 16-bit stereo give 2 frames.
    const std::size_t frames = sampleBytes / static_cast<std::size_t>(blockAlign);
    if (frames == 0) return Fail(name, "no samples");

    std::vector<float> out(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = DecodeSample(samples + i * static_cast<std::size_t>(bytesPerSample), format, bits);
    return AudioClip::CreateUnique(clipName, std::move(out), channels, static_cast<int>(rate));
}

std::unique_ptr<AudioClip> DecodeVorbis(const unsigned char* data, std::size_t size, const std::string& name,
                                        const std::string& clipName) {
    // The decoder takes the length as an int.
    if (size > static_cast<std::size_t>(INT32_MAX)) return Fail(name, "file too large");
    int channels = 0;
    int rate = 0;
    short* decoded = nullptr;
    // Returns the frames per channel, negative on failure, and allocates the output with malloc.
    // That is why each path below frees it.
    const int frames = stb_vorbis_decode_memory(data, static_cast<int>(size), &channels, &rate, &decoded);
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

// Relies on CreateUnique for a channel count of 1 or 2 and a whole number of frames. The frame
// count is taken before the data is moved away, and the block becomes read-only once stored in
// m_samples.
AudioClip::AudioClip(std::string name, std::vector<float> data, int channels) {
    SetName(std::move(name));
    auto samples = std::make_shared<AudioSamples>();
    samples->frames = static_cast<int64_t>(data.size()) / channels;
    samples->data = std::move(data);
    samples->channels = channels;
    m_samples = std::move(samples);
}

// Output frame i is read at position i * fromRate / toRate in the input and blended from the two
// frames around it. From 22050 to 44100 Hz the step is 0.5, so 4 frames become 8 and output frame
// 3 is halfway between input frames 1 and 2. Equal rates or empty input return a plain copy. Rates
// and channel count must be positive.
std::vector<float> ResampleLinear(const std::vector<float>& samples, int channels, int fromRate, int toRate) {
    if (fromRate == toRate || samples.empty()) return samples;
    const auto inFrames = static_cast<int64_t>(samples.size()) / channels;
    const auto outFrames =
        static_cast<int64_t>(std::llround(static_cast<double>(inFrames) * toRate / static_cast<double>(fromRate)));
    // At least one frame, since a very short input at a high rate can round to zero: 1 frame from
    // 192000 to 44100 Hz gives 0.23.
    std::vector<float> out(static_cast<std::size_t>(std::max<int64_t>(outFrames, 1) * channels));
    const double step = static_cast<double>(fromRate) / toRate;
    for (int64_t i = 0; i < static_cast<int64_t>(out.size()) / channels; ++i) {
        const double src = static_cast<double>(i) * step;
        int64_t i0 = static_cast<int64_t>(src);
        if (i0 >= inFrames) i0 = inFrames - 1;
        // The last input frame has no successor, so it is blended with itself and simply held. In
        // the 4-frame example, output frame 7 reads position 3.5 and repeats frame 3.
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

// The channel count is checked before it is used as a divisor. An empty sample list passes and
// makes a clip of length 0.
std::unique_ptr<AudioClip> AudioClip::CreateUnique(std::string name, std::vector<float> samples, int channels,
                                                   int sampleRate) {
    if (channels != 1 && channels != 2)
        return Fail("audio clip " + name, "channel count must be 1 or 2, not " + std::to_string(channels));
    if (sampleRate <= 0) return Fail("audio clip " + name, "sample rate must be positive");
    if (samples.size() % static_cast<std::size_t>(channels) != 0)
        return Fail("audio clip " + name, "sample count is not a whole number of frames");
    // Done before resampling, where one NaN would spread into the neighbouring output frames.
    for (float& s : samples)
        if (!std::isfinite(s)) s = 0.0f;
    std::vector<float> data = ResampleLinear(samples, channels, sampleRate, kOutputRate);
    return std::unique_ptr<AudioClip>(new AudioClip(std::move(name), std::move(data), channels));
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::vector<float> samples, int channels,
                                             int sampleRate) {
    return CreateUnique(std::move(name), std::move(samples), channels, sampleRate);
}

namespace {
// Whatever does not start with the Ogg tag is tried as WAV, which then reports unknown data as not
// being a WAVE file. Four bytes are enough to choose; DecodeWav checks the rest of the length it
// needs.
std::unique_ptr<AudioClip> Decode(const void* data, std::size_t size, const std::string& label,
                                  const std::string& clipName) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (!bytes || size < 4) return Fail(label, "file is empty or too short");
    if (std::memcmp(bytes, "OggS", 4) == 0) return DecodeVorbis(bytes, size, label, clipName);
    return DecodeWav(bytes, size, label, clipName);
}
}  // namespace

std::shared_ptr<AudioClip> AudioClip::FromMemory(const void* data, std::size_t size, const std::string& name) {
    return Decode(data, size, "audio clip " + name, name);
}

std::unique_ptr<AudioClip> AudioClip::LoadUnique(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(path, "cannot open the file");
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return Fail(path, "read error");
    // Messages carry the full path, while the clip gets the bare stem: "ui/click.wav" is named
    // "click".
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
    // One loader serves both extensions because the content decides the decoder, so an Ogg stream
    // stored as .wav still loads.
    Resources::RegisterLoader(".wav", loader);
    Resources::RegisterLoader(".ogg", loader);
}

namespace {
// Binaries that link clips can load them by path without further set-up.
[[maybe_unused]] const bool g_audioLoadersRegistered = (RegisterAudioLoaders(), true);
}  // namespace

ENG_DEFINE_TYPE(AudioClip, Asset)

}  // namespace eng
