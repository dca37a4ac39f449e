/*
 * Adds 64-bit integers and booleans to the preferences store, which is used here through its
 * string and int entries. Longs travel as decimal text, booleans as 1 or 0.
 */
#include "economy/PrefsExtension.h"

#include <charconv>
#include <string_view>

#include "platform/prefs/Preferences.h"

namespace PLGameplay {

namespace {
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
}  // namespace

// Accepts surrounding whitespace and one leading sign, so " +42 " gives 42. On failure `value` is
// left untouched.
bool PrefsExtension::TryParseLong(const std::string& text, std::int64_t& value) {
    std::string_view s(text);
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    // from_chars takes a '-' but not a '+'.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        // Without this check "+-5" would lose its plus and parse as -5.
        if (!s.empty() && (s.front() == '-' || s.front() == '+')) return false;
    }
    if (s.empty()) return false;
    std::int64_t parsed = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), parsed);
    // Rejects numbers beyond 64 bits as well as trailing characters, such as "42x".
    if (error != std::errc() || end != s.data() + s.size()) return false;
    value = parsed;
    return true;
}

std::int64_t PrefsExtension::GetLong(const std::string& key, std::int64_t defaultValue) {
    const std::string text = eng::PlayerPrefs::GetString(key, "");
    if (text.empty()) return defaultValue;
    std::int64_t value = 0;
    // The default covers only a missing or empty entry; text that does not parse gives 0.
    return TryParseLong(text, value) ? value : 0;
}

void PrefsExtension::SetLong(const std::string& key, std::int64_t value) {
    eng::PlayerPrefs::SetString(key, std::to_string(value));
}

bool PrefsExtension::GetBool(const std::string& key, bool defaultValue) {
    // Only a stored 1 reads as true; 2 or -1 gives false.
    return eng::PlayerPrefs::GetInt(key, defaultValue ? 1 : 0) == 1;
}

void PrefsExtension::SetBool(const std::string& key, bool value) { eng::PlayerPrefs::SetInt(key, value ? 1 : 0); }

}  // namespace PLGameplay
