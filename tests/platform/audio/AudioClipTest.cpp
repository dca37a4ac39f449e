/*
 * Builds WAVE files byte by byte in memory and on disk and checks what AudioClip makes of them:
 * the decoded floats, channel count and length, or a null clip with an error in the log. The
 * payload helpers turn numbers into little-endian bytes, MakeWav wraps a payload in a RIFF
 * container described by a WavLayout, and Decode passes the bytes to AudioClip::FromMemory. Two
 * tables of cases drive the good and the bad layouts. The other tests cover resampling to 44100
 * Hz, loading by path and clips created straight from float vectors.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "AudioTestUtil.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Log.h"

namespace {

using eng::AudioClip;

// The cases fill this by position, as in {3, 1, 44100, 32, true}, so the order of the fields must
// not change and new ones belong at the end with a default.
struct WavLayout {
    uint16_t format = 1;
    uint16_t channels = 1;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    bool extensible = false;
    // A negative value means the alignment is worked out from channels and bits. Zero or more is
    // written as given, even when it contradicts them: the "bad block" case writes 3 where two
    // 16-bit channels need 4.
    int blockAlignOverride = -1;
};

// Shifts put the low byte first whatever the host's byte order, as RIFF requires: 0x1234 becomes
// 34 12.
void PutU16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
void PutU32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string MakeWav(const WavLayout& layout, const std::string& payload, bool withJunkChunk = false) {
    std::string fmt;
    // An extensible header holds 0xFFFE here and carries the real format code in the sub-format
    // field further down.
    PutU16(fmt, layout.extensible ? 0xFFFE : layout.format);
    PutU16(fmt, layout.channels);
    PutU32(fmt, layout.rate);
    // Whole-number division: two 16-bit channels give 4, while one 4-bit channel gives 0, which is
    // what the "adpcm without blocks" case counts on.
    const uint16_t align = layout.blockAlignOverride >= 0 ? static_cast<uint16_t>(layout.blockAlignOverride)
                                                          : static_cast<uint16_t>(layout.channels * layout.bits / 8);
    PutU32(fmt, layout.rate * align);
    PutU16(fmt, align);
    PutU16(fmt, layout.bits);
    if (layout.extensible) {
        // The extension's size in bytes: 2 for the valid bits, 4 for the channel mask and 16 for
        // the sub-format, which is the format code plus the 14 bytes appended last.
        PutU16(fmt, 22);
        PutU16(fmt, layout.bits);
        PutU32(fmt, 0);
        PutU16(fmt, layout.format);
        // The explicit length is needed because the literal holds zero bytes; without it append
        // would stop at the first one.
        fmt.append("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    std::string body = "WAVE";
    body += "fmt ";
    PutU32(body, static_cast<uint32_t>(fmt.size()));
    body += fmt;
    if (withJunkChunk) {
        body += "LIST";
        // The declared size leaves out the pad byte. A reader has to round 3 up to 4 to land on
        // the "data" chunk that follows.
        PutU32(body, 3);
        body += std::string("abc\0", 4);  // odd size plus its pad byte
    }
    body += "data";
    PutU32(body, static_cast<uint32_t>(payload.size()));
    body += payload;
    std::string out = "RIFF";
    // The RIFF size counts what follows this field, "WAVE" included, so the whole file is 8 bytes
    // longer than the number stored.
    PutU32(out, static_cast<uint32_t>(body.size()));
    return out + body;
}

std::string Pcm16(std::initializer_list<int16_t> values) {
    std::string s;
    for (int16_t v : values) PutU16(s, static_cast<uint16_t>(v));
    return s;
}
std::string Float32(std::initializer_list<float> values) {
    std::string s;
    for (float v : values) {
        uint32_t bits;
        // Copies the bit pattern, so a NaN reaches the payload unchanged and no value is
        // converted.
        std::memcpy(&bits, &v, 4);
        PutU32(s, bits);
    }
    return s;
}

eng::AudioClipPtr Decode(const std::string& bytes, const char* name = "test.wav") {
    return AudioClip::FromMemory(bytes.data(), bytes.size(), name);
}

struct GoodCase {
    const char* label;
    std::string bytes;
    int channels;
    std::vector<float> expected;  // interleaved
};

TEST(AudioClipTest, DecodesSupportedWavLayouts) {
    // Three little-endian bytes per sample: 0x400000 / 2^23 is 0.5, and 0xC00000 read as signed is
    // -0.5. The lengths keep the leading zero bytes.
    const std::string pcm24 = std::string("\x00\x00\x40", 3) + std::string("\x00\x00\xC0", 3);
    const std::string pcm32 = [] {
        std::string s;
        PutU32(s, 0x40000000u);
        PutU32(s, 0x80000000u);
        return s;
    }();
    // Integer samples are scaled by half their range: 16384 / 32768 is 0.5. Eight-bit samples are
    // unsigned around 0x80, so 0xC0 gives 64 / 128 = 0.5 and 0x00 gives -1.
    const std::vector<GoodCase> cases = {
        {"pcm16 mono", MakeWav({}, Pcm16({16384, -32768, 0})), 1, {0.5f, -1.0f, 0.0f}},
        {"pcm16 stereo", MakeWav({1, 2, 44100, 16}, Pcm16({16384, -16384, 8192, 0})), 2, {0.5f, -0.5f, 0.25f, 0.0f}},
        {"float32 stereo",
         MakeWav({3, 2, 44100, 32}, Float32({0.1f, -0.2f, 0.3f, -0.4f})),
         2,
         {0.1f, -0.2f, 0.3f, -0.4f}},
        {"pcm8", MakeWav({1, 1, 44100, 8}, std::string("\x80\xC0\x00", 3)), 1, {0.0f, 0.5f, -1.0f}},
        {"pcm24", MakeWav({1, 1, 44100, 24}, pcm24), 1, {0.5f, -0.5f}},
        {"pcm32", MakeWav({1, 1, 44100, 32}, pcm32), 1, {0.5f, -1.0f}},
        {"extensible float", MakeWav({3, 1, 44100, 32, true}, Float32({0.5f, 0.25f})), 1, {0.5f, 0.25f}},
        {"chunk before data", MakeWav({}, Pcm16({16384}), true), 1, {0.5f}},
        // Companded 8-bit: silence, the loudest positive and negative codes.
        {"mu-law",
         MakeWav({7, 1, 44100, 8}, std::string("\xFF\x80\x00", 3)),
         1,
         {0.0f, 32124.0f / 32768.0f, -32124.0f / 32768.0f}},
        {"non-finite float zeroed", MakeWav({3, 1, 44100, 32}, Float32({0.5f, NAN})), 1, {0.5f, 0.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        eng::LogCapture log;
        auto clip = Decode(c.bytes);
        // Must be an assertion, since the lines below dereference the clip. A failure here ends
        // the test, and the later cases do not run.
        ASSERT_NE(clip, nullptr) << log.Text();
        EXPECT_EQ(clip->Channels(), c.channels);
        EXPECT_EQ(clip->Frequency(), 44100);
        ASSERT_EQ(clip->Data().size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(clip->Data()[i], c.expected[i], 1e-6f) << i;
        // Samples() counts frames, not values: the four values of the "pcm16 stereo" case are 2
        // frames.
        EXPECT_EQ(clip->Samples(), static_cast<int64_t>(c.expected.size()) / c.channels);
    }
}

TEST(AudioClipTest, ResamplesToOutputRateOnLoad) {
    // 22 050 Hz: twice the frames at 44 100, midpoints interpolated.
    auto clip = Decode(MakeWav({1, 1, 22050, 16}, Pcm16({0, 16384, 0, -16384})));
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(clip->Samples(), 8);
    // Output frame i reads input position i / 2. Frame 1 lies between 0 and 0.5 and gives 0.25;
    // frame 7 lies past the last input sample, has no right neighbour and holds -0.5.
    const std::vector<float> expected = {0.0f, 0.25f, 0.5f, 0.25f, 0.0f, -0.25f, -0.5f, -0.5f};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(clip->Sample(i, 0), expected[static_cast<std::size_t>(i)], 1e-6f) << i;
    EXPECT_NEAR(clip->Length(), 8.0f / 44100.0f, 1e-9f);

    // 48000 frames at 48000 Hz last one second, so resampling changes the frame count but not the
    // length.
    auto made = AudioClip::Create("gen", std::vector<float>(48000, 0.1f), 1, 48000);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Samples(), 44100);
    EXPECT_NEAR(made->Length(), 1.0f, 1e-6f);
}

TEST(AudioClipTest, RejectsBadWavWithErrorNamingTheFile) {
    std::string f64;
    for (double d : {0.25, -0.75}) {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        for (int i = 0; i < 8; ++i) f64.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
    }
    struct BadCase {
        const char* label;
        std::string bytes;
        const char* reason;
    };
    std::string noData = MakeWav({}, "");
    // With an empty payload the file ends in "data" and a zero size, 4 + 4 bytes.
    noData = noData.substr(0, noData.size() - 8);  // drop the data chunk header
    std::string truncatedFmt = MakeWav({}, Pcm16({1}));
    // 12 bytes of RIFF header, 8 of chunk header and only 4 of the 16 bytes that the fmt chunk
    // declares.
    truncatedFmt = truncatedFmt.substr(0, 24);
    // The loader's own words after "not a readable WAVE file".
    const std::vector<BadCase> cases = {
        {"empty", "", "too short"},
        {"not riff", "hello world, not audio", "not a readable WAVE file (Could not find RIFF or WAVE identifiers"},
        {"truncated fmt", truncatedFmt, "not a readable WAVE file"},
        {"no data", noData, "Missing data chunk"},
        {"no samples", MakeWav({}, ""), "no samples"},
        {"adpcm without blocks", MakeWav({2, 1, 44100, 4}, "xxxx"), "block alignment"},
        {"12-bit", MakeWav({1, 1, 44100, 12}, "xxxx"), "12-bit PCM format not supported"},
        {"float64", MakeWav({3, 1, 44100, 64}, f64), "64-bit IEEE floating-point format not supported"},
        {"six channels", MakeWav({1, 6, 44100, 16}, std::string(24, '\0')), "unsupported channel count 6"},
        {"zero rate", MakeWav({1, 1, 0, 16}, Pcm16({1})), "Invalid sample rate"},
        {"bad block", MakeWav({1, 2, 44100, 16, false, 3}, Pcm16({1, 2})), "block alignment"},
        {"garbage ogg", "OggS garbage that is no vorbis stream", "not a readable Ogg Vorbis stream"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        eng::LogCapture log;
        EXPECT_EQ(Decode(c.bytes, "sounds/broken.wav"), nullptr);
        // Exactly one error per bad file, so a failure must not be logged again further up the
        // call chain.
        EXPECT_EQ(log.Count(eng::LogLevel::Error), 1) << log.Text();
        EXPECT_TRUE(log.Contains("sounds/broken.wav")) << log.Text();
        EXPECT_TRUE(log.Contains(c.reason)) << log.Text();
    }
}

TEST(AudioClipTest, LoadsFromDiskAndReportsMissingOrBadFiles) {
    const auto good = audio_test::TempPath("good.wav");
    {
        // The inner block closes the stream, so the bytes are on disk before Load reads them.
        std::ofstream out(good, std::ios::binary);
        out << MakeWav({1, 2, 44100, 16}, Pcm16({16384, -16384}));
    }
    auto clip = AudioClip::Load(good.string());
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Channels(), 2);
    EXPECT_EQ(clip->Name(), "good");
    EXPECT_NEAR(clip->Sample(0, 1), -0.5f, 1e-6f);

    const auto bad = audio_test::TempPath("bad.wav");
    {
        std::ofstream out(bad, std::ios::binary);
        out << "RIFF....WAVEjunk";
    }
    for (const auto& path : {bad, audio_test::TempPath("missing.wav")}) {
        eng::LogCapture log;
        EXPECT_EQ(AudioClip::Load(path.string()), nullptr);
        EXPECT_EQ(log.Count(eng::LogLevel::Error), 1);
        EXPECT_TRUE(log.Contains(path.string())) << log.Text();
    }
}

TEST(AudioClipTest, CreateValidatesLayout) {
    eng::LogCapture log;
    // Nine values divide evenly by three, so it is the channel count that is refused. The next
    // call fails because three values do not fill stereo frames, and the one after it because the
    // rate is zero.
    EXPECT_EQ(AudioClip::Create("three", std::vector<float>(9, 0.0f), 3), nullptr);
    EXPECT_EQ(AudioClip::Create("odd", std::vector<float>(3, 0.0f), 2), nullptr);
    EXPECT_EQ(AudioClip::Create("rate", std::vector<float>(4, 0.0f), 1, 0), nullptr);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 3);
    auto stereo = AudioClip::Create("st", {0.1f, 0.2f, 0.3f, 0.4f}, 2);
    ASSERT_NE(stereo, nullptr);
    EXPECT_EQ(stereo->Samples(), 2);
    // Values are interleaved: frame 1 is made of the third and fourth, 0.3 and 0.4.
    EXPECT_FLOAT_EQ(stereo->Sample(1, 0), 0.3f);
    EXPECT_FLOAT_EQ(stereo->Sample(1, 1), 0.4f);
    auto mono = audio_test::ConstantClip(0.7f, 4);
    EXPECT_FLOAT_EQ(mono->Sample(2, 1), 0.7f);  // mono feeds both sides
}

}  // namespace
