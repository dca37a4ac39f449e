/*
 * Converts between UTF-8 bytes and code points: the decoder enforces the strict rules, the
 * validity check is a loop over it, and the encoder picks the sequence length from the size of the
 * code point.
 */
#include "platform/core/Utf8.h"

namespace eng::utf8 {

char32_t Next(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i++);
    if (lead < 0x80) return lead;
    std::size_t length = 0;
    char32_t cp = 0;
    // The smallest code point that needs this length, used below to refuse overlong forms: C0 80
    // decodes to 0, which is under 0x80.
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return kInvalid;  // a stray continuation byte or a lead no sequence has
    }
    for (std::size_t k = 1; k < length; ++k) {
        // The offending byte is not consumed, so the next call reads it as a lead of its own.
        if (i >= text.size() || (byte(i) & 0xC0) != 0x80) return kInvalid;  // cut short
        // A continuation byte adds six bits: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kInvalid;
    return cp;
}

bool IsValid(std::string_view text) {
    for (std::size_t i = 0; i < text.size();)
        if (Next(text, i) == kInvalid) return false;
    return true;
}

void Append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace eng::utf8
