#pragma once
// Composite formatting of player-facing text: numbered placeholders with an optional alignment
// and numeric format, written with the invariant culture (group separator ",", decimal
// separator ".", minus "-").
//
//   Format("${0}", "1,234")              -> "$1,234"
//   Format("{0:n0}", 1234567)            -> "1,234,567"
//   Format("LEVEL {0} : {1}", 3, "Mug")  -> "LEVEL 3 : Mug"
//   Format("{0}s", 1.5f)                 -> "1.5s"
//   FormatNumber(12345, "#,##0")         -> "12,345"
//
// Placeholders: "{index[,alignment][:format]}"; "{{" and "}}" are literal braces. A positive
// alignment pads on the left, a negative one on the right. A format string that is malformed or
// names a missing argument throws FormatError.
//
// Numeric formats (case-insensitive letter, optional precision 0..99):
//   G  general: integers as plain digits; a float with 7 significant digits (a double 15),
//      trailing zeros dropped, exponent form "1.5E+07" when the exponent is below -5 or not
//      below the precision
//   N  grouped, precision decimals (default 2)      F  fixed, precision decimals (default 2)
//   D  integers only: at least precision digits
// Anything else is a custom pattern of '0' (digit), '#' (optional digit), '.' (decimal point),
// ',' between integer placeholders (grouping by threes) and '%' (times 100), with quoted
// ('...' or "...") or backslash-escaped literals. Literals before the first placeholder lead
// the number and all other literals follow it; ';' sections are not supported. Rounding is half
// away from zero on the exact value. A value that rounds to zero is written without a sign.
// Text arguments ignore the numeric format.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace PLGameplay {

class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class FormatArg {
public:
    enum class Kind { Signed, Unsigned, Float, Double, Bool, Text };

    template <class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && std::is_signed_v<T>)
    FormatArg(T v) : m_kind(Kind::Signed), m_signed(v) {}
    template <class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && std::is_unsigned_v<T>)
    FormatArg(T v) : m_kind(Kind::Unsigned), m_unsigned(v) {}
    FormatArg(float v) : m_kind(Kind::Float), m_double(v) {}
    FormatArg(double v) : m_kind(Kind::Double), m_double(v) {}
    FormatArg(bool v) : m_kind(Kind::Bool), m_signed(v ? 1 : 0) {}
    FormatArg(std::string_view v) : m_kind(Kind::Text), m_text(v) {}
    FormatArg(const std::string& v) : m_kind(Kind::Text), m_text(v) {}
    FormatArg(const char* v) : m_kind(Kind::Text), m_text(v ? v : "") {}

    Kind GetKind() const { return m_kind; }
    std::int64_t Signed() const { return m_signed; }
    std::uint64_t Unsigned() const { return m_unsigned; }
    double Floating() const { return m_double; }
    std::string_view Text() const { return m_text; }

private:
    Kind m_kind;
    std::int64_t m_signed = 0;
    std::uint64_t m_unsigned = 0;
    double m_double = 0.0;
    std::string_view m_text;  // the argument outlives the call it is passed to
};

// One value written with a numeric format ("" is the general form).
std::string FormatNumber(const FormatArg& value, std::string_view format);

std::string FormatComposite(std::string_view format, std::span<const FormatArg> args);

template <class... A>
std::string Format(std::string_view format, const A&... args) {
    if constexpr (sizeof...(A) == 0) {
        return FormatComposite(format, {});
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        return FormatComposite(format, list);
    }
}

}  // namespace PLGameplay
