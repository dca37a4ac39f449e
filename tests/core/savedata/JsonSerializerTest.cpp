/*
 * Pins down the JSON text that JsonSerializer writes and what it accepts when reading. Encoding
 * tests compare exact strings, because spacing, number format and escapes are part of the stored
 * layout. Decoding tests check that the spelling of a number decides its type, that malformed text
 * yields an empty optional with an error message, and that nesting is limited. The last test joins
 * both directions and shows where a value changes type on the way.
 */
#include "core/savedata/JsonSerializer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using PLCore::JsonList;
using PLCore::JsonSerializer;
using PLCore::JsonTable;
using PLCore::JsonValue;

namespace {

// A failed encode is recorded as a test failure and returns a marker text, so the caller's
// comparison fails too and no empty optional is read.
std::string Encode(const JsonValue& v) {
    std::optional<std::string> text = JsonSerializer::JsonEncode(v);
    EXPECT_TRUE(text.has_value());
    return text.value_or("<failed>");
}

// Items are separated by a comma and a space, while a colon has no space after it. Keys are
// inserted in alphabetical order, so the expected text does not depend on whether a table sorts
// its keys.
TEST(JsonSerializerTest, WritesTheExactStoredLayout) {
    JsonTable inner;
    inner.emplace("x", JsonValue(std::int32_t{-4}));
    JsonTable table;
    table.emplace("a", JsonValue(std::int32_t{1}));
    table.emplace("b", JsonValue(JsonList{JsonValue(true), JsonValue(false), JsonValue(nullptr)}));
    table.emplace("c", JsonValue(std::move(inner)));
    table.emplace("d", JsonValue("text"));
    table.emplace("e", JsonValue(JsonList{}));
    table.emplace("f", JsonValue(JsonTable{}));
    EXPECT_EQ(Encode(JsonValue(std::move(table))),
              R"({"a":1, "b":[true, false, null], "c":{"x":-4}, "d":"text", "e":[], "f":{}})");
}

TEST(JsonSerializerTest, WritesNumbers) {
    struct Case {
        JsonValue value;
        const char* text;
    };
    // Whole floats are written without a point, so 3.0f gives "3". Exponents use a capital E, a
    // sign and at least two digits, as in E-06.
    const Case cases[] = {
        {JsonValue(3.0f), "3"},
        {JsonValue(0.5f), "0.5"},
        {JsonValue(-2.25f), "-2.25"},
        {JsonValue(0.1f), "0.100000001490116"},  // the float widened, 15 significant digits
        {JsonValue(1e20f), "1.00000002004088E+20"},
        {JsonValue(1e-5f), "9.99999974737875E-06"},
        {JsonValue(16777216.0f), "16777216"},
        {JsonValue(std::int32_t{-2147483647 - 1}), "-2147483648"},
        {JsonValue(std::int64_t{1234567890123456789}), "1234567890123456789"},
    };
    for (const Case& c : cases) EXPECT_EQ(Encode(c.value), c.text);
}

TEST(JsonSerializerTest, EscapesStrings) {
    struct Case {
        std::string in;
        const char* out;
    };
    const Case cases[] = {
        {"plain / text", R"("plain / text")"},
        {"q\"b\\", R"("q\"b\\")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("\x01\x1f\x7f", 3), R"("\u0001\u001f\u007f")"},
        {"\xC3\xA9", R"("\u00e9")"},                // e acute
        {"\xE2\x82\xAC", R"("\u20ac")"},            // euro sign
        {"\xF0\x9F\x98\x80", R"("\ud83d\ude00")"},  // outside the BMP: surrogate pair
        {"\xEF\xBF\xBD", R"("\ufffd")"},            // a real U+FFFD
    };
    for (const Case& c : cases) EXPECT_EQ(Encode(JsonValue(c.in)), c.out) << c.out;
}

// The bad float sits in a table inside a list, so the failure has to travel up through both levels
// and leave no partial text.
TEST(JsonSerializerTest, RefusesNonFiniteFloats) {
    for (float f : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        JsonTable table;
        table.emplace("f", JsonValue(f));
        EXPECT_FALSE(JsonSerializer::JsonEncode(JsonValue(JsonList{JsonValue(std::move(table))})));
    }
}

TEST(JsonSerializerTest, TypesNumbersByTheirText) {
    using T = JsonValue::Type;
    struct Case {
        const char* text;
        T type;
        double value;
    };
    // A point or an exponent makes a Float. Other numbers are Int if they fit 32 bits, so
    // 2147483647 is Int and 2147483648 is Long. The length of the text counts too: the twelve
    // digits of 000000000001 give a Long of value 1.
    const Case cases[] = {
        {"5", T::Int, 5},
        {"-0", T::Int, 0},
        {"123456789", T::Int, 123456789},
        {"1234567890", T::Int, 1234567890},
        {"2147483647", T::Int, 2147483647},
        {"2147483648", T::Long, 2147483648.0},
        {"-2147483648", T::Int, -2147483648.0},
        {"-2147483649", T::Long, -2147483649.0},
        {"12345678901", T::Long, 12345678901.0},
        {"000000000001", T::Long, 1},
        {"1.5", T::Float, 1.5},
        {"3.", T::Float, 3},
        {"-0.25", T::Float, -0.25},
        {"1.5E+20", T::Float, 1.5e20f},
        {"1E-05", T::Float, 1e-5f},  // exponent without a point still reads as a float
        {"2e3", T::Float, 2000},
    };
    for (const Case& c : cases) {
        std::optional<JsonValue> v = JsonSerializer::JsonDecode(c.text);
        ASSERT_TRUE(v) << c.text;
        EXPECT_EQ(v->GetType(), c.type) << c.text;
        double got = 0;
        if (v->IsInt()) got = v->AsInt();
        if (v->IsLong()) got = static_cast<double>(v->AsLong());
        if (v->IsFloat()) got = v->AsFloat();
        // Expected floats are narrowed to float first, since the decoded value has only that
        // precision.
        EXPECT_EQ(got, c.type == T::Float ? static_cast<double>(static_cast<float>(c.value)) : c.value) << c.text;
    }
}

TEST(JsonSerializerTest, RejectsMalformedText) {
    // Nesting this deep must be refused by the depth limit, before recursion could exhaust the
    // stack.
    const std::string deep(100000, '[');
    const char* cases[] = {
        "",
        "   ",
        "{",
        "}",
        "[",
        "[1,]",
        "[1 2]",
        "{\"a\":}",
        "{\"a\" 1}",
        "{a:1}",
        "{\"a\":1,}",
        "{\"a\":1} x",
        "tru",
        "truex",
        "nul",
        "nulls",
        "\"abc",
        "\"\\x\"",
        "\"\\u12\"",
        "\"\\u12zz\"",
        "1.2.3",
        "--1",
        "1-",
        "+",
        "-",
        "1e",
        "99999999999999999999",
        "3.5e39",
        "0x10",
        "123456789012a",
        "[\"a\" \"b\"]",
        "{\"a\":1 \"b\":2}",
    };
    // The list includes numbers that are well formed but out of range: twenty nines exceed 64
    // bits, and 3.5e39 exceeds the largest float, about 3.4e38.
    for (const char* text : cases) {
        std::string error;
        EXPECT_FALSE(JsonSerializer::JsonDecode(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    EXPECT_FALSE(JsonSerializer::JsonDecode(deep));
    std::string nested;
    for (int i = 0; i < JsonSerializer::MAX_DEPTH; ++i) nested += '[';
    for (int i = 0; i < JsonSerializer::MAX_DEPTH; ++i) nested += ']';
    EXPECT_TRUE(JsonSerializer::JsonDecode(nested)) << "the depth limit itself is allowed";
}

TEST(JsonSerializerTest, ReadsStringsAndStructure) {
    std::optional<JsonValue> v = JsonSerializer::JsonDecode(
        " {\"s\" : \"a\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00\\udc00\", \"l\":[ 1 , {\"k\":null} ],"
        " \"t\":true, \"f\":false, \"s\":\"last wins\"} ");
    ASSERT_TRUE(v);
    ASSERT_TRUE(v->IsTable());
    const JsonTable& t = v->AsTable();
    // The key "s" occurs twice in the text, and the later value replaces the earlier one.
    EXPECT_EQ(t.at("s").AsString(), "last wins");
    EXPECT_TRUE(t.at("t").AsBool());
    EXPECT_FALSE(t.at("f").AsBool());
    ASSERT_EQ(t.at("l").AsList().size(), 2u);
    EXPECT_TRUE(t.at("l").AsList()[1].AsTable().at("k").IsNull());

    std::optional<JsonValue> s =
        JsonSerializer::JsonDecode("\"a\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00\\udc00\"");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->AsString(), "a\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD");
}

TEST(JsonSerializerTest, RoundTripsWhatItWrites) {
    JsonTable table;
    table.emplace("int", JsonValue(std::int32_t{-7}));
    table.emplace("min", JsonValue(std::int32_t{std::numeric_limits<std::int32_t>::min()}));
    // This is -(2^53 + 1), which a double cannot hold; a detour through double would return a
    // neighbouring value.
    table.emplace("long", JsonValue(std::int64_t{-9007199254740993}));
    table.emplace("float", JsonValue(0.1f));
    table.emplace("tiny", JsonValue(1e-30f));
    table.emplace("huge", JsonValue(3e38f));
    table.emplace("text", JsonValue("\xE2\x82\xAC \"quoted\"\n"));
    table.emplace("list", JsonValue(JsonList{JsonValue(nullptr), JsonValue(true), JsonValue(JsonTable{})}));
    const JsonValue original(std::move(table));
    std::optional<JsonValue> back = JsonSerializer::JsonDecode(Encode(original));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, original);

    // A whole float comes back as an integer: that is the stored format's number typing.
    std::optional<JsonValue> whole = JsonSerializer::JsonDecode(Encode(JsonValue(3.0f)));
    ASSERT_TRUE(whole);
    // 3.0f is stored as "3" and read back as Int, so code that loads a float from this format has
    // to accept integers as well.
    EXPECT_TRUE(whole->IsInt());
}

}  // namespace
