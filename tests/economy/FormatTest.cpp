/*
 * Checks the text formatter against fixed expectations, first single values with one number format
 * each, then whole strings with placeholders, and last the inputs that must be refused. A
 * placeholder may carry a width and a number format, so the composite tests build on the rules
 * pinned in the number table. Results do not depend on any shared state or order.
 */
#include "core/format/Format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

using PLGameplay::Format;
using PLGameplay::FormatArg;
using PLGameplay::FormatError;
using PLGameplay::FormatNumber;

namespace {

// The argument keeps the type of the literal it is built from, and the type matters: a float in
// the general form shows up to 7 significant digits, while the double 1.0 / 3.0 shows 15.
struct NumberCase {
    FormatArg value;
    const char* format;
    const char* expected;
};

TEST(FormatTest, NumbersWithStandardAndCustomFormats) {
    // The limits of the 64-bit types are here because the smallest signed value has no positive
    // counterpart in its own type, and the largest unsigned value does not fit a signed one.
    // Neither may pass through a plain negation or a signed conversion.
    const NumberCase cases[] = {
        // thousands grouping of whole numbers
        {0, "#,##0", "0"},
        {999, "#,##0", "999"},
        {1234, "#,##0", "1,234"},
        {12345, "#,##0", "12,345"},
        {1234567, "#,##0", "1,234,567"},
        {-1234, "#,##0", "-1,234"},
        {std::numeric_limits<std::int64_t>::min(), "#,##0", "-9,223,372,036,854,775,808"},
        {std::numeric_limits<std::uint64_t>::max(), "n0", "18,446,744,073,709,551,615"},
        {1234.5, "#,##0", "1,235"},  // half away from zero
        {-1234.5, "#,##0", "-1,235"},
        {0.4f, "#,##0", "0"},
        {-0.4f, "#,##0", "0"},  // no sign on a value that rounds to zero
        {1234567, "n0", "1,234,567"},
        {1234567, "N0", "1,234,567"},
        {1234.567, "N", "1,234.57"},
        {1234.567, "F1", "1234.6"},
        {2.5, "F0", "3"},
        {7, "D3", "007"},
        {-7, "D3", "-007"},
        // general form: floats with at most 7 significant digits, no trailing zeros
        {1.5f, "", "1.5"},
        {1.21f, "", "1.21"},
        {0.1f, "", "0.1"},
        {100.0f, "", "100"},
        {1234567.0f, "", "1234567"},
        {12345678.0f, "", "1.234568E+07"},
        {0.0001f, "", "0.0001"},
        {0.00001f, "", "1E-05"},
        {-2.25f, "G", "-2.25"},
        {1.0 / 3.0, "", "0.333333333333333"},
        {42, "", "42"},
        {-42, "G", "-42"},
        // custom patterns with decimals and literals
        {1.5f, "0.0", "1.5"},
        {1.25f, "0.0", "1.3"},  // 1.25 is exact: half away from zero
        {1.0f, "0.##", "1"},
        {1.257f, "0.##", "1.26"},
        {0.5f, "#", "1"},
        {0, "#", ""},
        {5, "00", "05"},
        {0.256f, "0%", "26%"},
        {3, "x0 'pts'", "x3 pts"},
        {3, "#\\#", "3#"},
        {1234567, "#,##0,K", "1,235K"},  // a comma before the end scales by a thousand
        {1234, "#,##0.00", "1,234.00"},
        {0.125, "0.00", "0.13"},  // an exact tie
        {-0.125, "0.00", "-0.13"},
        {1e-30, "0.00", "0.00"},
        {123456789012345678.0, "F0", "123456789012345680"},  // the double's exact digits
        {1e21, "N0", "1,000,000,000,000,000,000,000"},
        {std::numeric_limits<float>::quiet_NaN(), "#,##0", "NaN"},
        {std::numeric_limits<float>::infinity(), "", "Infinity"},
        {true, "", "True"},
        {"text", "#,##0", "text"},
    };
    for (const NumberCase& c : cases) {
        EXPECT_EQ(FormatNumber(c.value, c.format), c.expected) << "format \"" << c.format << "\"";
    }
}

TEST(FormatTest, CompositeFormatsPutArgumentsInPlace) {
    EXPECT_EQ(Format("${0}", "1,234"), "$1,234");
    EXPECT_EQ(Format("{0}s", 1.5f), "1.5s");
    EXPECT_EQ(Format("{0:n0}", 1234567), "1,234,567");
    EXPECT_EQ(Format("LEVEL {0} : {1}", 3, std::string("Mug")), "LEVEL 3 : Mug");
    EXPECT_EQ(Format("Level {0}", 1), "Level 1");
    EXPECT_EQ(Format("{1}-{0}-{1}", "a", "b"), "b-a-b");
    // Doubled braces stand for one literal brace, so this reads as an opening brace, the
    // placeholder and a closing brace.
    EXPECT_EQ(Format("{{{0}}}", 5), "{5}");
    // The number after the comma is a minimum width: positive pads on the left, negative on the
    // right.
    EXPECT_EQ(Format("[{0,4}][{0,-4}]", 7), "[   7][7   ]");
    EXPECT_EQ(Format("{0:0.0}m", 2.25f), "2.3m");
    EXPECT_EQ(Format("no placeholders"), "no placeholders");
}

TEST(FormatTest, MalformedFormatsAreErrors) {
    // Only argument 0 is passed, so {1} is well formed but points past the arguments. The others
    // break the syntax: an unclosed or unopened brace, a missing or non-numeric index, or an
    // incomplete width.
    for (const char* bad : {"{0", "{1}", "{x}", "{}", "a}b", "{0,}", "{0,x}", "{-1}"}) {
        EXPECT_THROW(Format(bad, 1), FormatError) << bad;
    }
    // D is for whole numbers and refuses a float even though 1.5 could be rounded. An unsupported
    // letter and an unclosed quote also throw rather than being printed as they are.
    EXPECT_THROW(FormatNumber(1.5f, "D2"), FormatError);
    EXPECT_THROW(FormatNumber(5, "X"), FormatError);
    EXPECT_THROW(FormatNumber(5, "0'unclosed"), FormatError);
}

}  // namespace
