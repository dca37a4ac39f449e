// The one UTF-8 decoder: what each well-formed or broken sequence decodes to, and where the next
// one starts (one replacement per broken sequence, never a byte of the next one swallowed).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Utf8.h"

namespace {

using eng::utf8::kInvalid;

// Decodes byte strings with eng::utf8::Next, compares the code points with a table, and checks
// that eng::utf8::IsValid agrees. The loop has no step of its own because Next moves i past what
// it consumed; if it ever left i in place, the loop would not end.
std::vector<char32_t> DecodeAll(const std::string& text) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < text.size();) out.push_back(eng::utf8::Next(text, i));
    return out;
}

TEST(Utf8, DecodesEachSequenceAndResumesAfterABrokenOne) {
    // A literal is split where the next character is itself a hex digit (A, b, c), since a \x
    // escape would swallow it. A complete but forbidden sequence, such as the four bytes f4 90 80
    // 80, counts as one broken sequence, while ff and fe count as one each.
    struct Case {
        const char* label;
        std::string bytes;
        std::vector<char32_t> decoded;
    } cases[] = {
        {"ascii", "aZ~", {'a', 'Z', '~'}},
        {"two to four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", {0xE9, 0x20AC, 0x1F600}},
        {"edges", "\x7f\xc2\x80\xdf\xbf\xef\xbf\xbf\xf4\x8f\xbf\xbf", {0x7F, 0x80, 0x7FF, 0xFFFF, 0x10FFFF}},
        {"stray continuation", "a\x80z", {'a', kInvalid, 'z'}},
        {"no such lead", "\xff\xfe!", {kInvalid, kInvalid, '!'}},
        {"cut short before ascii",
         "\xe2\x82"
         "A",
         {kInvalid, 'A'}},
        {"cut short at the end", "x\xf0\x9f\x98", {'x', kInvalid}},
        {"overlong",
         "\xc0\xaf"
         "b",
         {kInvalid, 'b'}},
        {"overlong three bytes", "\xe0\x80\xaf", {kInvalid}},
        {"surrogate",
         "\xed\xa0\x80"
         "c",
         {kInvalid, 'c'}},
        {"past U+10FFFF", "\xf4\x90\x80\x80", {kInvalid}},
        {"lead followed by a lead", "\xc3\xc3\xa9", {kInvalid, 0xE9}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeAll(c.bytes), c.decoded) << c.label;
        // The expected validity is derived from the decoded column, so no row may hold a
        // well-formed sequence that decodes to kInvalid.
        bool valid = true;
        for (char32_t cp : c.decoded) valid = valid && cp != kInvalid;
        EXPECT_EQ(eng::utf8::IsValid(c.bytes), valid) << c.label;
    }
    EXPECT_TRUE(eng::utf8::IsValid(""));
}

}  // namespace
