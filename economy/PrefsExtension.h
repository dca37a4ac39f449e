#pragma once
// 64-bit integers and booleans in the platform preferences store (eng::PlayerPrefs).
//   long: a text entry holding the decimal number ("-5"); bool: an integer entry 1 or 0.
#include <cstdint>
#include <string>

namespace PLGameplay {

class PrefsExtension {
public:
    PrefsExtension() = delete;

    // A missing or empty entry gives `defaultValue`; text that is not a decimal 64-bit integer
    // (surrounding spaces and a leading sign allowed) gives 0.
    static std::int64_t GetLong(const std::string& key, std::int64_t defaultValue);
    static void SetLong(const std::string& key, std::int64_t value);
    // True exactly when the entry (absent: 1 or 0 from `defaultValue`) is the integer 1.
    static bool GetBool(const std::string& key, bool defaultValue);
    static void SetBool(const std::string& key, bool value);

    // The parse GetLong applies; false when `text` is not a decimal 64-bit integer.
    static bool TryParseLong(const std::string& text, std::int64_t& value);
};

}  // namespace PLGameplay
