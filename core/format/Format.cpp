/*
 * Turns numbers, booleans and text into strings by way of a decimal digit form, so that rounding
 * works on decimal digits instead of binary fractions. FormatComposite splits a string into
 * literals and placeholders and passes each argument to FormatNumber. That settles text, booleans
 * and non-finite values itself and sends the rest to Standard (a letter with an optional
 * precision) or Custom (a digit pattern). Both convert to Decimal, round, and only then lay out
 * the digits, so a value that rounds to zero loses its minus sign. Nothing is shared between
 * calls, and malformed formats throw FormatError.
 */
#include "core/format/Format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace PLGameplay {

namespace {

// A non-negative decimal 0.d1d2d3... x 10^point with a sign; no leading or trailing zeros in
// `digits`, and empty digits mean zero.
struct Decimal {
    bool negative = false;
    std::string digits;
    // 1234.5 is "12345" with point 4, 0.05 is "5" with point -1, and 100 is "1" with point 3.
    int point = 0;

    bool IsZero() const { return digits.empty(); }
};

// Restores the rules of Decimal after digits change. Dropping a leading zero moves the point down
// by one ("0045" with point 2 becomes "45" with point 0, still 0.45); dropping a trailing zero
// leaves the value and point alone.
void Normalise(Decimal& d) {
    std::size_t lead = 0;
    while (lead < d.digits.size() && d.digits[lead] == '0') ++lead;
    d.digits.erase(0, lead);
    d.point -= static_cast<int>(lead);
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty()) d.point = 0;
}

// Zero prints as "0", which Normalise reduces to empty digits, the form IsZero tests for.
Decimal FromUnsigned(std::uint64_t v, bool negative) {
    Decimal d;
    d.negative = negative;
    d.digits = std::to_string(v);
    d.point = static_cast<int>(d.digits.size());
    Normalise(d);
    return d;
}

Decimal FromSigned(std::int64_t v) {
    // The magnitude of the most negative value only fits unsigned.
    const std::uint64_t magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    return FromUnsigned(magnitude, v < 0);
}

// A finite double's leading `significant` decimal digits and 30 more, so that rounding at
// digit `significant` sees the true digits (glibc prints binary values exactly; only a run of
// 30 nines after the cut could carry into it).
Decimal FromDouble(double v, int significant) {
    // The value must be finite, since the parsing below relies on an exponent being printed;
    // FormatNumber returns NaN and the infinities before this point.
    Decimal d;
    d.negative = std::signbit(v);
    const double magnitude = std::fabs(v);
    if (magnitude == 0.0) return d;
    const int precision = std::clamp(significant, 1, 800) + 30;
    // At most 830 digits after the point: "d." + digits + "e+308" fits with room to spare.
    std::array<char, 1024> buffer{};
    const int size = std::snprintf(buffer.data(), buffer.size(), "%.*e", precision, magnitude);
    if (size <= 0 || static_cast<std::size_t>(size) >= buffer.size()) return d;
    // "d.ddddde+XX"
    const std::string_view text(buffer.data(), static_cast<std::size_t>(size));
    const std::size_t e = text.find('e');
    d.digits.reserve(e);
    d.digits.push_back(text[0]);
    d.digits.append(text.substr(2, e - 2));
    // The printed form has one digit before its point and Decimal has none, hence the + 1:
    // "1.2345e+03" gives "12345" with point 4.
    d.point = std::atoi(std::string(text.substr(e + 1)).c_str()) + 1;
    Normalise(d);
    return d;
}

// Significant digits that rounding to `decimals` places can look at.
int SignificantForDecimals(double v, int decimals) {
    if (v == 0.0 || !std::isfinite(v)) return 1;
    int binaryExponent = 0;
    // frexp gives |v| < 2^binaryExponent, which bounds the number of integer digits. For 1234.5
    // the exponent is 11, so point is floor(3.31) + 1 = 4, and two decimals ask for 4 + 2 + 2 = 8
    // digits.
    std::frexp(v, &binaryExponent);
    // log10(2) < 0.30103; two more digits cover the estimate's slack.
    const int point = static_cast<int>(std::floor(binaryExponent * 0.30103)) + 1;
    return std::max(1, point + decimals + 2);
}

// Keeps the first `keep` digits, rounding half away from zero on the rest.
void RoundAt(Decimal& d, int keep) {
    if (keep >= static_cast<int>(d.digits.size())) return;
    // The leading digit lies below the first dropped place, so the value is under a tenth of the
    // rounding unit: 0.004 to one decimal has keep -1 and becomes zero.
    if (keep < 0) {
        d.digits.clear();
        d.point = 0;
        return;
    }
    const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
    d.digits.resize(static_cast<std::size_t>(keep));
    // Carries through trailing nines. 9.996 to two decimals keeps "999", which turns into "000",
    // then "1000" with the point moved from 1 to 2, so 10. With keep 0 the loop doesn't run and
    // the inserted 1 is the whole result: 0.05 to one decimal becomes 0.1.
    if (up) {
        int i = keep - 1;
        for (; i >= 0; --i) {
            char& c = d.digits[static_cast<std::size_t>(i)];
            if (c == '9') {
                c = '0';
            } else {
                ++c;
                break;
            }
        }
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.point;
        }
    }
    Normalise(d);
}

// The first `point` digits are the integer part, so 1234.567 to two decimals keeps 4 + 2 digits. A
// negative `point` can make the count negative, which RoundAt handles.
void RoundToDecimals(Decimal& d, int decimals) { RoundAt(d, d.point + decimals); }

std::string Group(const std::string& integer) {
    std::string out;
    const std::size_t n = integer.size();
    out.reserve(n + n / 3);
    for (std::size_t i = 0; i < n; ++i) {
        // A comma goes in wherever a multiple of three digits remains, so "1234567" gets one
        // before the 2 and one before the 5.
        if (i > 0 && (n - i) % 3 == 0) out.push_back(',');
        out.push_back(integer[i]);
    }
    return out;
}

// The digits of an already rounded value: at least `minInt` integer digits, then between
// `minFrac` and `maxFrac` decimals (trailing zeros beyond `minFrac` dropped).
std::string Fixed(const Decimal& d, int minInt, int minFrac, int maxFrac, bool grouping) {
    std::string integer;
    // Positions past the stored digits are zeros that Normalise trimmed: 1200 is held as "12" with
    // point 4. A point of zero or less leaves this part empty, to be padded by `minInt`.
    for (int i = 0; i < d.point; ++i)
        integer.push_back(i < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(i)] : '0');
    if (static_cast<int>(integer.size()) < minInt)
        integer.insert(0, static_cast<std::size_t>(minInt) - integer.size(), '0');
    // Grouping comes after the padding, so padded zeros get commas too.
    if (grouping) integer = Group(integer);

    std::string fraction;
    for (int j = 0; j < maxFrac; ++j) {
        // Negative for the zeros just after the decimal point: 0.05 has point -1, so the first
        // decimal reads index -1 and gives '0', the second reads index 0 and gives '5'.
        const int index = d.point + j;
        fraction.push_back(
            index >= 0 && index < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(index)] : '0');
    }
    while (static_cast<int>(fraction.size()) > minFrac && fraction.back() == '0') fraction.pop_back();
    return fraction.empty() ? integer : integer + "." + fraction;
}

// Takes the value after rounding; that is why -0.004 at two decimals prints as 0.00 without a
// minus.
std::string WithSign(const Decimal& d, std::string body) { return d.negative && !d.IsZero() ? "-" + body : body; }

// `precision` counts significant digits here, not decimals. The exponent is read after rounding,
// since a carry can raise it. At precision 7, 1234567 stays plain while 12345678 becomes
// 1.234568E+07; on the small side 0.0001 stays plain and 0.00001 becomes 1E-05.
std::string General(Decimal d, int precision) {
    RoundAt(d, precision);
    if (d.IsZero()) return "0";
    const int exponent = d.point - 1;
    if (exponent > -5 && exponent < precision) {
        return WithSign(d, Fixed(d, 1, 0, std::max(0, static_cast<int>(d.digits.size()) - d.point), false));
    }
    std::string body(1, d.digits[0]);
    if (d.digits.size() > 1) body += "." + d.digits.substr(1);
    const int magnitude = std::abs(exponent);
    body += exponent < 0 ? "E-" : "E+";
    if (magnitude < 10) body += "0";
    body += std::to_string(magnitude);
    return WithSign(d, body);
}

bool IsIntegerKind(FormatArg::Kind kind) {
    return kind == FormatArg::Kind::Signed || kind == FormatArg::Kind::Unsigned;
}

// `significant`: how many leading digits of a float matter (integers are always exact).
Decimal ToDecimal(const FormatArg& value, int significant) {
    // The default branch serves Float and Double; Text and Bool don't get here because
    // FormatNumber returns them first.
    switch (value.GetKind()) {
        case FormatArg::Kind::Signed: return FromSigned(value.Signed());
        case FormatArg::Kind::Unsigned: return FromUnsigned(value.Unsigned(), false);
        default: return FromDouble(value.Floating(), significant);
    }
}

Decimal ToDecimalForDecimals(const FormatArg& value, int decimals) {
    return ToDecimal(value, SignificantForDecimals(value.Floating(), decimals));
}

// Expects `letter` in upper case and a `precision` of -1 when the format gave none.
std::string Standard(const FormatArg& value, char letter, int precision) {
    const bool integer = IsIntegerKind(value.GetKind());
    switch (letter) {
        case 'G': {
            // Without a precision an integer prints in full; the default of 15 digits below would
            // round a longer one and switch it to an exponent.
            if (integer && precision <= 0) {
                const Decimal d = ToDecimal(value, 0);
                return WithSign(d, Fixed(d, 1, 0, 0, false));
            }
            const int p = precision > 0 ? precision : (value.GetKind() == FormatArg::Kind::Float ? 7 : 15);
            return General(ToDecimal(value, p), p);
        }
        case 'N':
        case 'F': {
            // Zero is a real request here, as in N0, so only a negative precision falls back to 2.
            const int decimals = precision >= 0 ? precision : 2;
            Decimal d = ToDecimalForDecimals(value, decimals);
            RoundToDecimals(d, decimals);
            return WithSign(d, Fixed(d, 1, decimals, decimals, letter == 'N'));
        }
        case 'D': {
            if (!integer) throw FormatError("the format D is for integers only");
            const Decimal d = ToDecimal(value, 0);
            // The precision is a minimum digit count: 42 with D5 prints 00042. At least one digit
            // is kept so that zero prints as 0.
            return WithSign(d, Fixed(d, std::max(1, precision), 0, 0, false));
        }
        default: break;
    }
    throw FormatError(std::string("unsupported numeric format letter '") + letter + "'");
}

// Scans the whole pattern first, then renders once. For "$#,##0.00" the scan finds prefix "$",
// grouping, one required integer digit and two fixed decimals, so 1234.5 prints as $1,234.50.
std::string Custom(const FormatArg& value, std::string_view pattern) {
    std::string prefix, suffix;
    int intCount = 0, firstZero = -1, fracMin = 0, fracMax = 0;
    int pendingCommas = 0, scaleThousands = 0, percent = 0;
    bool grouping = false, inFraction = false, inNumber = false;

    auto literal = [&](char c) { (inNumber ? suffix : prefix).push_back(c); };
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '0' || c == '#') {
            inNumber = true;
            if (inFraction) {
                ++fracMax;
                // A 0 also makes the # places before it required: ".#0" needs two decimals, while
                // ".0##" needs one and allows three.
                if (c == '0') fracMin = fracMax;
            } else {
                // A comma's meaning depends on what follows. Another integer digit makes it a
                // grouping mark; the decimal point or the end of the pattern makes it a division
                // by 1000, so 1234567 with "0," prints 1235.
                if (pendingCommas > 0 && intCount > 0) grouping = true;
                pendingCommas = 0;
                if (c == '0' && firstZero < 0) firstZero = intCount;
                ++intCount;
            }
        } else if (c == '.' && !inFraction) {
            inNumber = true;
            inFraction = true;
            scaleThousands += pendingCommas;
            pendingCommas = 0;
        } else if (c == ',' && inNumber && !inFraction) {
            ++pendingCommas;
        } else if (c == '%') {
            ++percent;
            literal(c);
        } else if (c == '\\') {
            if (i + 1 < pattern.size()) literal(pattern[++i]);
        } else if (c == '\'' || c == '"') {
            // Only the same kind of quote closes the run, and placeholder characters inside it are
            // plain text.
            const std::size_t close = pattern.find(c, i + 1);
            if (close == std::string_view::npos) throw FormatError("unterminated quote in numeric format");
            for (std::size_t j = i + 1; j < close; ++j) literal(pattern[j]);
            i = close;
        } else {
            literal(c);
        }
    }
    scaleThousands += pendingCommas;
    // With no digit placeholder the value isn't shown, and neither is its sign.
    if (intCount == 0 && fracMax == 0) return prefix + suffix;

    // Each percent sign moves two more decimals in front of the point, so those digits must be
    // fetched before scaling.
    Decimal d = ToDecimalForDecimals(value, fracMax + 2 * percent);
    // Scaling moves the point instead of multiplying, so it adds no binary error: 0.125 goes from
    // point 0 to 2 and "0.0%" prints 12.5%. Zero is skipped to keep its point at 0.
    if (!d.IsZero()) d.point += 2 * percent - 3 * scaleThousands;
    RoundToDecimals(d, fracMax);
    // Integer places from the first 0 onward are required: "#00" gives 3 - 1 = 2. With no 0 the
    // integer part may be empty, so 0.5 with "#.0" prints .5.
    const int minInt = firstZero < 0 ? 0 : intCount - firstZero;
    // The minus goes in front of the prefix: -5 with "$0" prints -$5.
    return WithSign(d, prefix + Fixed(d, minInt, fracMin, fracMax, grouping) + suffix);
}

}  // namespace

// Text and booleans ignore `format`.
std::string FormatNumber(const FormatArg& value, std::string_view format) {
    switch (value.GetKind()) {
        case FormatArg::Kind::Text: return std::string(value.Text());
        case FormatArg::Kind::Bool: return value.Signed() ? "True" : "False";
        case FormatArg::Kind::Float:
        case FormatArg::Kind::Double: {
            const double v = value.Floating();
            if (std::isnan(v)) return "NaN";
            if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
            break;
        }
        default: break;
    }
    if (format.empty()) return Standard(value, 'G', -1);

    // A standard format is one letter and at most two digits of precision.
    const char first = format[0];
    const bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
    bool digitsOnly = format.size() <= 3;
    for (std::size_t i = 1; i < format.size() && digitsOnly; ++i) digitsOnly = format[i] >= '0' && format[i] <= '9';
    // "N2" and "n2" are standard formats; a longer format, or one with a non-digit after the
    // letter, is read as a custom pattern.
    if (letter && digitsOnly) {
        // atoi needs a terminated string, which a string_view doesn't promise, hence the copy.
        const int precision = format.size() > 1 ? std::atoi(std::string(format.substr(1)).c_str()) : -1;
        const char upper = static_cast<char>(first >= 'a' ? first - ('a' - 'A') : first);
        return Standard(value, upper, precision);
    }
    return Custom(value, format);
}

std::string FormatComposite(std::string_view format, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(format.size() + 16);
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '}') {
            if (i + 1 < format.size() && format[i + 1] == '}') {
                out.push_back('}');
                ++i;
                continue;
            }
            throw FormatError("unmatched '}' in \"" + std::string(format) + "\"");
        }
        if (c != '{') {
            out.push_back(c);
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{') {
            out.push_back('{');
            ++i;
            continue;
        }
        // The first closing brace ends the placeholder, so a format inside it can't contain one.
        const std::size_t close = format.find('}', i + 1);
        if (close == std::string_view::npos)
            throw FormatError("unterminated placeholder in \"" + std::string(format) + "\"");
        std::string_view item = format.substr(i + 1, close - i - 1);
        i = close;

        std::string_view formatSpec;
        // The colon is split off before the comma is looked for; otherwise the comma in
        // "{0:#,##0}" would be taken for an alignment. "{0,8:N2}" splits into index 0, alignment 8
        // and format N2.
        if (const std::size_t colon = item.find(':'); colon != std::string_view::npos) {
            formatSpec = item.substr(colon + 1);
            item = item.substr(0, colon);
        }
        std::string_view alignText;
        bool hasAlignment = false;
        if (const std::size_t comma = item.find(','); comma != std::string_view::npos) {
            hasAlignment = true;
            alignText = item.substr(comma + 1);
            item = item.substr(0, comma);
        }
        auto trim = [](std::string_view s) {
            while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
            while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
            return s;
        };
        auto parseInt = [&](std::string_view s, bool allowSign, int& outValue) {
            s = trim(s);
            bool negative = false;
            if (allowSign && !s.empty() && s.front() == '-') {
                negative = true;
                s.remove_prefix(1);
            }
            // Six digits at most, so the sum below can't overflow an int.
            if (s.empty() || s.size() > 6) return false;
            int v = 0;
            for (char d : s) {
                if (d < '0' || d > '9') return false;
                v = v * 10 + (d - '0');
            }
            outValue = negative ? -v : v;
            return true;
        };
        int index = 0;
        if (!parseInt(item, false, index))
            throw FormatError("bad placeholder index in \"" + std::string(format) + "\"");
        // parseInt refuses a sign for the index, so only the upper bound needs checking.
        if (index >= static_cast<int>(args.size()))
            throw FormatError("placeholder {" + std::to_string(index) + "} has no argument in \"" +
                              std::string(format) + "\"");
        int alignment = 0;
        if (hasAlignment && !parseInt(alignText, true, alignment))
            throw FormatError("bad alignment in \"" + std::string(format) + "\"");
        std::string text = FormatNumber(args[static_cast<std::size_t>(index)], formatSpec);
        const std::size_t width = static_cast<std::size_t>(std::abs(alignment));
        // The alignment is a minimum width, and longer text isn't cut. For 42, {0,5} puts three
        // spaces in front and {0,-5} puts them behind.
        if (text.size() < width) {
            if (alignment > 0) text.insert(0, width - text.size(), ' ');
            else text.append(width - text.size(), ' ');
        }
        out += text;
    }
    return out;
}

}  // namespace PLGameplay
