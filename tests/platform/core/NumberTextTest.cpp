// The number text must match the standard library's byte for byte: stored formats are written
// with it, and a save or content file written by one build is read by every other.
#include "platform/core/NumberText.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Holds eng::FormatShortest, eng::FormatGeneral and eng::ParseFloat to the results of
// std::to_chars and std::from_chars. Std and Ours, like StdGeneral and OursGeneral, turn the two
// sides into strings, so a mismatch prints both texts. Formatting is compared on hand-picked edge
// values first and then on random bit patterns. Parsing is compared on a table of texts for value,
// error code and stopping point, and last the shortest formatter and the parser are run against
// each other.
template <class T>
std::string Std(T v) {
    char buf[400];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}
template <class T>
std::string Ours(T v) {
    char buf[400];
    const auto r = eng::FormatShortest(buf, buf + sizeof buf, v);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
    // be used in a function that returns a string.
    EXPECT_EQ(r.ec, std::errc());
    return std::string(buf, r.ptr);
}
// The general format picks fixed or scientific notation by the exponent, as printf's %g does:
// 123456 at precision 1 gives "1e+05".
std::string StdGeneral(double v, int precision) {
    char buf[400];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, precision).ptr);
}
std::string OursGeneral(double v, int precision) {
    char buf[400];
    return std::string(buf, eng::FormatGeneral(buf, buf + sizeof buf, v, precision).ptr);
}

// Both zeros, both infinities, subnormals (FLT_TRUE_MIN, 1e-40f) and values around the switch to
// scientific notation. 16777217 is 2^24 + 1, which a float cannot hold, so it is stored as
// 16777216. There is no NaN here.
std::vector<float> EdgeFloats() {
    const float inf = std::numeric_limits<float>::infinity();
    return {0.0f,        -0.0f,       1.0f,      -1.0f,      0.1f,         0.5f,         100.0f,
            1e7f,        1e10f,       123456.0f, 1234567.0f, 12345678.0f,  1e-4f,        1e-5f,
            0.001234f,   3.14159265f, FLT_MAX,   -FLT_MAX,   FLT_MIN,      FLT_TRUE_MIN, 1e-40f,
            16777216.0f, 16777217.0f, 1e16f,     1e15f,      9.999999e-5f, inf,          -inf};
}

TEST(NumberText, ShortestMatchesStandardOnEdgesAndRandomBits) {
    for (float v : EdgeFloats()) EXPECT_EQ(Ours(v), Std(v)) << v;
    // 123456789012345678 lies above 2^53, where doubles are spaced 16 apart, so the value really
    // formatted is 123456789012345680.
    for (double v : {0.0, 1.0, 0.1, 1e21, 1e22, 1e23, 123456789012345678.0, 5e-324, DBL_MAX, 1e-7, 2.5e-5})
        EXPECT_EQ(Ours(v), Std(v)) << v;
    // The fixed seed makes a failure repeat on the next run, since the standard defines mt19937's
    // output exactly.
    std::mt19937 rng(7);
    int mismatches = 0;
    for (int i = 0; i < 200000; ++i) {
        // Random bits rather than random values spread the samples over all exponents and both
        // signs, subnormals included.
        const float v = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
        if (std::isnan(v)) continue;
        // The counter goes up only when the texts differ, because && stops early otherwise. The
        // first nine mismatches are printed and the rest are just counted for the check at the
        // end.
        if (Ours(v) != Std(v) && ++mismatches < 10) ADD_FAILURE() << Std(v) << " vs " << Ours(v);
    }
    // Values a game writes: small decimals and whole numbers.
    for (int i = -20000; i <= 20000; ++i) {
        // Both operands are exact floats, so the single division gives the float nearest to the
        // decimal: i = -1234 gives -12.34f, whose shortest text is "-12.34".
        const float v = static_cast<float>(i) / 100.0f;
        if (Ours(v) != Std(v) && ++mismatches < 10) ADD_FAILURE() << Std(v) << " vs " << Ours(v);
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(NumberText, GeneralPrecisionMatchesStandard) {
    for (float v : EdgeFloats()) {
        if (std::isinf(v)) continue;
        // A float is widened to double before it is formatted, so high precisions show its exact
        // value: 0.1f gives 0.1 at 6 digits but 0.10000000149011612 at 17.
        for (int precision : {1, 6, 9, 15, 17}) EXPECT_EQ(OursGeneral(v, precision), StdGeneral(v, precision)) << v;
    }
    std::mt19937 rng(11);
    int mismatches = 0;
    for (int i = 0; i < 200000; ++i) {
        const float v = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
        if (!std::isfinite(v)) continue;
        if (OursGeneral(v, 15) != StdGeneral(v, 15) && ++mismatches < 10)
            ADD_FAILURE() << StdGeneral(v, 15) << " vs " << OursGeneral(v, 15);
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(NumberText, ParseMatchesStandardIncludingRangeErrors) {
    // Some texts are out of range for float only: 1e39 is too large and 1e-46 rounds to zero, yet
    // both fit a double. 3.4028235e38 still rounds to FLT_MAX, while 3.4028236e38 is past the
    // halfway point and overflows. Others test where parsing stops: "1e" is read as 1 and leaves
    // the 'e', "0x10" is read as 0, and a leading '+' or space is no number at all.
    const char* cases[] = {"0",
                           "-0",
                           "1",
                           "1.5",
                           "1e10",
                           "1E10",
                           "1e39",
                           "-1e39",
                           "1e-39",
                           "1e-46",
                           "-1e-46",
                           "0e999",
                           "0.0000",
                           "1e400",
                           "1e-400",
                           "inf",
                           "-inf",
                           "nan",
                           "infinity",
                           ".5",
                           "5.",
                           "+1",
                           " 1",
                           "",
                           "-",
                           "e5",
                           "1e",
                           "1e+",
                           "1.2.3",
                           "12abc",
                           "0x10",
                           "3.4028235e38",
                           "3.4028236e38",
                           "1.7976931348623157e308",
                           "1.8e308",
                           "4.9e-324",
                           "2e-324",
                           "00012"};
    for (const char* text : cases) {
        const std::string s(text);
        // No text in the table parses to 42, so a variable that still holds it was not written.
        float stdF = 42.0f, ourF = 42.0f;
        const auto a = std::from_chars(s.data(), s.data() + s.size(), stdF);
        const auto b = eng::ParseFloat(s.data(), s.data() + s.size(), ourF);
        EXPECT_EQ(a.ec, b.ec) << '"' << s << "\" as float";
        // Offsets from the start of the text are compared: "12abc" stops at 2, text that is no
        // number at 0, and an out-of-range "1e400" at 5, after the whole number.
        EXPECT_EQ(a.ptr - s.data(), b.ptr - s.data()) << '"' << s << "\" as float";
        if (a.ec == std::errc()) {
            // Comparing bits tells -0 from 0, which == would call equal, and lets a NaN match
            // itself.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(stdF), std::bit_cast<std::uint32_t>(ourF)) << s;
        }
        double stdD = 42.0, ourD = 42.0;
        const auto c = std::from_chars(s.data(), s.data() + s.size(), stdD);
        const auto d = eng::ParseFloat(s.data(), s.data() + s.size(), ourD);
        EXPECT_EQ(c.ec, d.ec) << '"' << s << "\" as double";
        EXPECT_EQ(c.ptr - s.data(), d.ptr - s.data()) << '"' << s << "\" as double";
        if (c.ec == std::errc()) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(stdD), std::bit_cast<std::uint64_t>(ourD)) << s;
        }
        if (d.ec != std::errc()) {
            EXPECT_EQ(ourD, 42.0) << "value kept on error: " << s;
        }
    }
    // Every float's shortest text reads back as itself.
    std::mt19937 rng(3);
    for (int i = 0; i < 50000; ++i) {
        const float v = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
        if (!std::isfinite(v)) continue;
        const std::string text = Ours(v);
        float back = 0.0f;
        ASSERT_EQ(eng::ParseFloat(text.data(), text.data() + text.size(), back).ec, std::errc()) << text;
        // Bits again, so that a negative zero has to keep its sign through the text.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(v)) << text;
    }
}

}  // namespace
