/*
 * Reads and writes floating-point text through fast_float and {fmt}, shaped to give the results
 * and error codes of the standard functions. The ParseFloat overloads share Parse, which adds its
 * own range checks; the FormatShortest overloads share Shortest, which takes {fmt}'s digits apart
 * and lays them out again. Formatted text is built in local buffers and leaves through Copy, which
 * checks the caller's room and adds no terminator.
 */
#include "platform/core/NumberText.h"

#include <cmath>
#include <cstring>
#include <string_view>

#define FMT_HEADER_ONLY
#include <fast_float/fast_float.h>
#include <fmt/format.h>

namespace eng {
namespace {

template <class T>
std::from_chars_result Parse(const char* first, const char* last, T& value) {
    // Parsing into a local keeps the caller's value untouched on every error path.
    T parsed{};
    const auto result = fast_float::from_chars(first, last, parsed);
    if (result.ec != std::errc()) return {result.ptr, result.ec};
    const std::string_view text(first, static_cast<std::size_t>(result.ptr - first));
    const bool named = text.find_first_of("iInN") != std::string_view::npos;  // inf, nan
    // An infinity is an overflow unless the text spelled it out: "1e999" fails, "inf" passes.
    if (!named && std::isinf(parsed)) return {result.ptr, std::errc::result_out_of_range};
    if (!named && parsed == 0) {
        // The exponent is cut off first, because "0e5" is a true zero despite its 5, while
        // "1e-999" has a nonzero mantissa and counts as underflow.
        const std::string_view mantissa = text.substr(0, text.find_first_of("eE"));
        if (mantissa.find_first_of("123456789") != std::string_view::npos)
            return {result.ptr, std::errc::result_out_of_range};
    }
    value = parsed;
    return {result.ptr, std::errc()};
}

std::to_chars_result Copy(char* first, char* last, std::string_view text) {
    // Nothing is written when the text does not fit.
    if (static_cast<std::size_t>(last - first) < text.size()) return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc()};
}

// {fmt}'s shortest round-trip digits, laid out as std::to_chars lays them out.
template <class T>
std::to_chars_result Shortest(char* first, char* last, T value) {
    char shortest[64];
    const auto written = fmt::format_to_n(shortest, sizeof shortest - 1, "{}", value);
    const std::string_view text(shortest, written.size);
    // Infinity and NaN have no digits to lay out.
    if (!std::isfinite(value)) return Copy(first, last, text);

    // text = [-]digits[.digits][e(+|-)digits]; collect the digits d and x with |value| = d * 10^x.
    std::size_t pos = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) ++pos;
    char digits[64];
    int count = 0;
    int exponent = 0;
    bool afterPoint = false;
    for (; pos < text.size() && text[pos] != 'e'; ++pos) {
        if (text[pos] == '.') {
            afterPoint = true;
            continue;
        }
        // Leading zeros are not digits of d, but those after the point still lower the exponent:
        // "0.0012" gives d = 12 and x = -4.
        if (count == 0 && text[pos] == '0') {
            if (afterPoint) --exponent;
            continue;
        }
        digits[count++] = text[pos];
        if (afterPoint) --exponent;
    }
    if (pos < text.size()) {
        int e = 0;
        // Integer from_chars rejects a leading '+', so it is stepped over; a '-' is kept and
        // parsed.
        std::from_chars(text.data() + pos + (text[pos + 1] == '+' ? 2 : 1), text.data() + text.size(), e);
        exponent += e;
    }
    // Moves trailing zeros into the exponent, so 1200 becomes 12 with x = 2 and the scientific
    // form stays shortest.
    while (count > 0 && digits[count - 1] == '0') {
        --count;
        ++exponent;
    }

    char fixed[400];
    char scientific[64];
    std::size_t fixedLen = 0, sciLen = 0;
    if (negative) fixed[fixedLen++] = scientific[sciLen++] = '-';
    // Zero keeps its sign, so negative zero is written "-0".
    if (count == 0) {
        fixed[fixedLen++] = '0';
        return Copy(first, last, std::string_view(fixed, fixedLen));
    }
    // Scientific: d.ddde±XX.
    scientific[sciLen++] = digits[0];
    if (count > 1) {
        scientific[sciLen++] = '.';
        for (int i = 1; i < count; ++i) scientific[sciLen++] = digits[i];
    }
    // The point follows the first digit: d = 12 and x = -4 give -3, written 1.2e-03.
    const int sciExponent = exponent + count - 1;
    scientific[sciLen++] = 'e';
    scientific[sciLen++] = sciExponent < 0 ? '-' : '+';
    const int magnitude = sciExponent < 0 ? -sciExponent : sciExponent;
    if (magnitude < 10) scientific[sciLen++] = '0';
    const auto exp = std::to_chars(scientific + sciLen, scientific + sizeof scientific, magnitude);
    sciLen = static_cast<std::size_t>(exp.ptr - scientific);
    // Fixed: the digits with the point placed, or zeros filled in either side.
    if (exponent >= 0) {
        for (int i = 0; i < count; ++i) fixed[fixedLen++] = digits[i];
        for (int i = 0; i < exponent; ++i) fixed[fixedLen++] = '0';
    } else if (-exponent < count) {
        for (int i = 0; i < count; ++i) {
            // For d = 125 and x = -1 the point goes before index 2, giving 12.5.
            if (i == count + exponent) fixed[fixedLen++] = '.';
            fixed[fixedLen++] = digits[i];
        }
    } else {
        fixed[fixedLen++] = '0';
        fixed[fixedLen++] = '.';
        // For d = 12 and x = -4 two zeros follow the point, giving 0.0012.
        for (int i = 0; i < -exponent - count; ++i) fixed[fixedLen++] = '0';
        for (int i = 0; i < count; ++i) fixed[fixedLen++] = digits[i];
    }
    // 10000 ties with 1e+04 at five characters and stays fixed; 100000 is longer than 1e+05 and
    // goes scientific.
    if (fixedLen <= sciLen) {
        // A whole number in fixed form is written exactly, not as its shortest digits padded
        // with zeros (the standard's 119024888, not 119024890); the length is the same.
        if (exponent > 0) {
            const auto whole = fmt::format_to_n(fixed, sizeof fixed, "{:.0f}", value);
            fixedLen = whole.size;
        }
        return Copy(first, last, std::string_view(fixed, fixedLen));
    }
    return Copy(first, last, std::string_view(scientific, sciLen));
}

}  // namespace

std::from_chars_result ParseFloat(const char* first, const char* last, float& value) {
    return Parse(first, last, value);
}
std::from_chars_result ParseFloat(const char* first, const char* last, double& value) {
    return Parse(first, last, value);
}

std::to_chars_result FormatShortest(char* first, char* last, float value) { return Shortest(first, last, value); }
std::to_chars_result FormatShortest(char* first, char* last, double value) { return Shortest(first, last, value); }

std::to_chars_result FormatGeneral(char* first, char* last, double value, int precision) {
    char text[400];
    // The inner braces take precision, the count of significant digits: 1234.5 at 3 gives
    // 1.23e+03.
    const auto written = fmt::format_to_n(text, sizeof text, "{:.{}g}", value, precision);
    return Copy(first, last, std::string_view(text, written.size));
}

}  // namespace eng
