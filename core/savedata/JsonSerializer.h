#pragma once
// The stored-document JSON codec. Its output is part of the stored format, so it is exact:
//   object  {"a":1, "b":2}      members joined by ", ", no space around ':'
//   array   [1, 2]              elements joined by ", "
//   string  "..."               \" \\ \b \f \n \r \t escaped; every other character outside
//                               32..126 as \uXXXX (lowercase hex, UTF-16 code units); text that
//                               is not UTF-8 cannot be written (and is refused when read)
//   number  integers as their exact decimal digits; floats widened to double and written with
//           at most 15 significant digits, "." as decimal point, no fraction when whole (3.0 -> 3),
//           exponent as E+XX / E-XX when the magnitude needs one
//   true, false, null
// Reading types numbers by their text: with "." (or an exponent) a 32-bit float, rounded to the
// nearest one (a number nearer infinity than any float fails); otherwise a
// 32-bit integer up to 9 characters, 10-11 characters a 32-bit integer when it fits and else a
// 64-bit integer, 12 characters or more a 64-bit integer.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/savedata/JsonValue.h"

namespace PLCore {

class JsonSerializer {
public:
    JsonSerializer() = delete;

    static constexpr std::size_t BUILDER_CAPACITY = 2000;
    // Deeper nesting than this is refused when reading, so hostile text cannot exhaust the stack.
    static constexpr int MAX_DEPTH = 256;

    // None when the value cannot be written: a float that is not finite, text that is not UTF-8,
    // or nesting deeper than MAX_DEPTH (which reading would refuse).
    static std::optional<std::string> JsonEncode(const JsonValue& value);
    static bool IsValidUtf8(std::string_view text);
    // None when `text` is not one JSON value (surrounding whitespace allowed) or a number does
    // not read under the rules above. `error` (optional) receives what was wrong and where.
    static std::optional<JsonValue> JsonDecode(std::string_view text, std::string* error = nullptr);
};

}  // namespace PLCore
