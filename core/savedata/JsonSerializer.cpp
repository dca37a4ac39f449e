/*
 * Turns a JsonValue tree into JSON text and parses such text back, and gives display names for the
 * value types. JsonEncode drives WriteValue, which recurses through lists and tables and appends
 * to one string; a false from the deepest level travels up and the partial text is dropped.
 * JsonDecode makes a Reader for a single pass, whose methods share one position in the text and
 * call each other recursively from ReadValue. Both directions keep the same nesting limit and the
 * same demand for valid UTF-8. The first failure ends a decode and leaves its reason and byte
 * offset in the caller's error string.
 */
#include "core/savedata/JsonSerializer.h"

#include "platform/core/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "platform/core/Utf8.h"

namespace PLCore {

const char* JsonValue::TypeName(Type type) {
    switch (type) {
        case Type::Null: return "null";
        case Type::Bool: return "boolean";
        case Type::Int: return "32-bit integer";
        case Type::Long: return "64-bit integer";
        case Type::Float: return "float";
        case Type::String: return "text";
        case Type::List: return "list";
        case Type::Table: return "table";
    }
    // Reached only when the value is outside the enumerators, since each case above returns.
    return "unknown";
}

namespace {

// ---------------------------------------------------------------- writing

const char HEX_DIGITS[] = "0123456789abcdef";

void AppendUnicodeEscape(std::string& out, unsigned unit) {
    out += "\\u";
    out += HEX_DIGITS[(unit >> 12) & 0xF];
    out += HEX_DIGITS[(unit >> 8) & 0xF];
    out += HEX_DIGITS[(unit >> 4) & 0xF];
    out += HEX_DIGITS[unit & 0xF];
}

// Bytes that are not UTF-8 have no \u form: writing them as U+FFFD would change the text (and
// could merge two keys) on the next load, so they cannot be written at all.
bool WriteString(std::string& out, std::string_view s) {
    // A false return leaves `out` with the opening quote and part of the text in it, so callers
    // must give up the whole output rather than carry on appending.
    out += '"';
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        switch (c) {
            case '"':
                out += "\\\"";
                ++i;
                continue;
            case '\\':
                out += "\\\\";
                ++i;
                continue;
            case '\b':
                out += "\\b";
                ++i;
                continue;
            case '\f':
                out += "\\f";
                ++i;
                continue;
            case '\n':
                out += "\\n";
                ++i;
                continue;
            case '\r':
                out += "\\r";
                ++i;
                continue;
            case '\t':
                out += "\\t";
                ++i;
                continue;
            default: break;
        }
        // Only printable ASCII is copied as it is. Bytes of 0x80 and up fail this test whether
        // char is signed or not, and DEL (127) and the remaining control characters also go on to
        // be escaped, so the output is pure ASCII.
        if (c >= 32 && c <= 126) {
            out += c;
            ++i;
            continue;
        }
        // Next has to move `i` past the whole sequence, because this path has no increment of its
        // own.
        const char32_t cp = eng::utf8::Next(s, i);
        if (cp == eng::utf8::kInvalid) return false;
        if (cp < 0x10000) {
            AppendUnicodeEscape(out, static_cast<unsigned>(cp));
        } else {
            const unsigned v = static_cast<unsigned>(cp) - 0x10000;
            AppendUnicodeEscape(out, 0xD800 + (v >> 10));
            AppendUnicodeEscape(out, 0xDC00 + (v & 0x3FF));
        }
    }
    out += '"';
    return true;
}

template <class Int>
void WriteInteger(std::string& out, Int value) {
    // The longest 64-bit value, -9223372036854775808, takes 20 characters, so the conversion
    // cannot run out of room and its error code needs no check. No terminator is written; the end
    // comes from result.ptr.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

bool WriteFloat(std::string& out, float value) {
    // JSON has no spelling for NaN or infinity, so one such float makes the whole encode fail.
    if (!std::isfinite(value)) return false;
    // The text ignores the C locale, so the decimal point is always '.'.
    char buffer[40];
    const auto result = eng::FormatGeneral(buffer, buffer + sizeof buffer, static_cast<double>(value), 15);
    for (char* p = buffer; p != result.ptr; ++p) {
        // The reader takes either case of the exponent letter, so this affects only how the stored
        // text looks.
        if (*p == 'e') *p = 'E';
    }
    out.append(buffer, result.ptr);
    return true;
}

// `depth` counts the lists and tables around the value, as the reader does: what it would refuse
// is not written.
bool WriteValue(std::string& out, const JsonValue& value, int depth) {
    switch (value.GetType()) {
        case JsonValue::Type::Null: out += "null"; return true;
        case JsonValue::Type::Bool: out += value.AsBool() ? "true" : "false"; return true;
        case JsonValue::Type::Int: WriteInteger(out, value.AsInt()); return true;
        case JsonValue::Type::Long: WriteInteger(out, value.AsLong()); return true;
        case JsonValue::Type::Float: return WriteFloat(out, value.AsFloat());
        case JsonValue::Type::String: return WriteString(out, value.AsString());
        case JsonValue::Type::List: {
            // The container counts itself: a table at the root is checked as level 1, matching
            // ReadValue, which passes depth + 1 to ReadObject and ReadArray. Plain values add no
            // level.
            if (depth + 1 > JsonSerializer::MAX_DEPTH) return false;
            out += '[';
            bool first = true;
            for (const JsonValue& element : value.AsList()) {
                if (!first) out += ", ";
                first = false;
                // One element that cannot be written fails the entire list and everything around
                // it; nothing is skipped or replaced.
                if (!WriteValue(out, element, depth + 1)) return false;
            }
            out += ']';
            return true;
        }
        case JsonValue::Type::Table: {
            if (depth + 1 > JsonSerializer::MAX_DEPTH) return false;
            out += '{';
            bool first = true;
            for (const auto& [key, member] : value.AsTable()) {
                if (!first) out += ", ";
                first = false;
                if (!WriteString(out, key)) return false;
                out += ':';
                if (!WriteValue(out, member, depth + 1)) return false;
            }
            out += '}';
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- reading

class Reader {
public:
    // Keeps a view and a raw pointer, so the text and the error string must outlive the reader.
    // The error string may be null; otherwise it must start out empty, or Fail will not record
    // anything.
    Reader(std::string_view text, std::string* error) : m_text(text), m_error(error) {}

    // Accepts exactly one value of any type, with whitespace around it. Empty text fails in
    // ReadValue, and "{} x" fails at offset 3.
    std::optional<JsonValue> ReadDocument() {
        SkipWhitespace();
        std::optional<JsonValue> value = ReadValue(0);
        if (!value) return std::nullopt;
        SkipWhitespace();
        if (m_pos != m_text.size()) return Fail("unexpected text after the value");
        return value;
    }

private:
    // Keeps the first reason only, so an outer method that fails later cannot hide the place where
    // the trouble began. The offset is the current m_pos, which is why some callers move it back
    // before calling. The nullopt_t result converts to whichever optional the caller returns.
    std::nullopt_t Fail(const char* what) {
        if (m_error && m_error->empty()) {
            *m_error = std::string(what) + " at offset " + std::to_string(m_pos);
        }
        return std::nullopt;
    }

    bool AtEnd() const { return m_pos >= m_text.size(); }
    // Has no bounds check; callers must rule out AtEnd first.
    char Peek() const { return m_text[m_pos]; }

    void SkipWhitespace() {
        while (!AtEnd()) {
            const char c = Peek();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++m_pos;
        }
    }

    // Expects leading whitespace to be skipped already. The first character alone picks the kind
    // of value, and on success m_pos stands just past it. `depth` is the number of containers open
    // around the value.
    std::optional<JsonValue> ReadValue(int depth) {
        if (AtEnd()) return Fail("unexpected end of text");
        const char c = Peek();
        if (c == '{') return ReadObject(depth + 1);
        if (c == '[') return ReadArray(depth + 1);
        if (c == '"') {
            std::optional<std::string> s = ReadString();
            if (!s) return std::nullopt;
            return std::optional<JsonValue>(std::in_place, std::move(*s));
        }
        if (c == '-' || (c >= '0' && c <= '9')) return ReadNumber();
        if (ReadWord("true")) return JsonValue(true);
        if (ReadWord("false")) return JsonValue(false);
        if (ReadWord("null")) return JsonValue(nullptr);
        return Fail("unexpected character");
    }

    // Matches a complete word or leaves m_pos alone, so the caller can try the next one. "nullx"
    // is refused because an identifier character follows; near the end of the text substr is
    // merely shorter and compares unequal.
    bool ReadWord(std::string_view word) {
        if (m_text.substr(m_pos, word.size()) != word) return false;
        const std::size_t end = m_pos + word.size();
        if (end < m_text.size()) {
            const char next = m_text[end];
            const bool identifier = (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') ||
                                    (next >= '0' && next <= '9') || next == '_';
            if (identifier) return false;
        }
        m_pos = end;
        return true;
    }

    // Called with m_pos on the brace and with a depth that already includes this object. The limit
    // also bounds the recursion, so deeply nested text cannot exhaust the stack.
    std::optional<JsonValue> ReadObject(int depth) {
        if (depth > JsonSerializer::MAX_DEPTH) return Fail("nesting too deep");
        ++m_pos;  // '{'
        JsonTable table;
        SkipWhitespace();
        // The empty object is settled before the loop. Inside it a name must follow, so a trailing
        // comma as in {"a":1,} fails with "expected a member name".
        if (!AtEnd() && Peek() == '}') {
            ++m_pos;
            return std::optional<JsonValue>(std::in_place, std::move(table));
        }
        for (;;) {
            SkipWhitespace();
            if (AtEnd() || Peek() != '"') return Fail("expected a member name");
            std::optional<std::string> key = ReadString();
            if (!key) return std::nullopt;
            SkipWhitespace();
            if (AtEnd() || Peek() != ':') return Fail("expected ':'");
            ++m_pos;
            SkipWhitespace();
            // Depth is passed on unchanged, because ReadValue adds the level if the member is
            // itself a container.
            std::optional<JsonValue> member = ReadValue(depth);
            if (!member) return std::nullopt;
            // A repeated name keeps the last value, as assigning into a dictionary would.
            table.insert_or_assign(std::move(*key), std::move(*member));
            SkipWhitespace();
            if (AtEnd()) return Fail("unterminated object");
            if (Peek() == ',') {
                ++m_pos;
                continue;
            }
            if (Peek() == '}') {
                ++m_pos;
                return std::optional<JsonValue>(std::in_place, std::move(table));
            }
            return Fail("expected ',' or '}'");
        }
    }

    // Follows the same pattern as ReadObject and draws on the same depth count, so mixed lists and
    // tables add up towards one limit.
    std::optional<JsonValue> ReadArray(int depth) {
        if (depth > JsonSerializer::MAX_DEPTH) return Fail("nesting too deep");
        ++m_pos;  // '['
        JsonList list;
        SkipWhitespace();
        if (!AtEnd() && Peek() == ']') {
            ++m_pos;
            return std::optional<JsonValue>(std::in_place, std::move(list));
        }
        for (;;) {
            SkipWhitespace();
            // After a comma an element is required: in [1,] the closing bracket reaches ReadValue
            // and fails as an unexpected character.
            std::optional<JsonValue> element = ReadValue(depth);
            if (!element) return std::nullopt;
            list.push_back(std::move(*element));
            SkipWhitespace();
            if (AtEnd()) return Fail("unterminated array");
            if (Peek() == ',') {
                ++m_pos;
                continue;
            }
            if (Peek() == ']') {
                ++m_pos;
                return std::optional<JsonValue>(std::in_place, std::move(list));
            }
            return Fail("expected ',' or ']'");
        }
    }

    // Moves m_pos only when all four digits are good; ReadString relies on that to report the
    // offset of a bad escape. Each digit shifts the earlier ones up by four bits, so "00e9" ends
    // as 0xE9.
    std::optional<unsigned> ReadHex4() {
        if (m_pos + 4 > m_text.size()) return std::nullopt;
        unsigned value = 0;
        for (int k = 0; k < 4; ++k) {
            const char h = m_text[m_pos + static_cast<std::size_t>(k)];
            unsigned digit = 0;
            if (h >= '0' && h <= '9') {
                digit = static_cast<unsigned>(h - '0');
            } else if (h >= 'a' && h <= 'f') {
                digit = static_cast<unsigned>(h - 'a' + 10);
            } else if (h >= 'A' && h <= 'F') {
                digit = static_cast<unsigned>(h - 'A' + 10);
            } else {
                return std::nullopt;
            }
            value = (value << 4) | digit;
        }
        m_pos += 4;
        return value;
    }

    // Starts on the opening quote and returns the decoded content with m_pos past the closing one.
    // Serves member names as well as text values.
    std::optional<std::string> ReadString() {
        ++m_pos;  // opening quote
        std::string out;
        for (;;) {
            if (AtEnd()) {
                Fail("unterminated string");
                return std::nullopt;
            }
            const char c = m_text[m_pos++];
            if (c == '"') {
                // Escapes always give UTF-8; raw bytes must be UTF-8 too, or the text could not
                // be written back as it was read.
                if (!JsonSerializer::IsValidUtf8(out)) {
                    // Steps back so the reported offset is that of the closing quote.
                    --m_pos;
                    Fail("text that is not UTF-8");
                    return std::nullopt;
                }
                return out;
            }
            // Raw bytes are collected one at a time and checked together at the closing quote,
            // since a multi-byte character spans several turns of this loop.
            if (c != '\\') {
                out += c;
                continue;
            }
            if (AtEnd()) {
                Fail("unterminated string");
                return std::nullopt;
            }
            const char e = m_text[m_pos++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    std::optional<unsigned> unit = ReadHex4();
                    if (!unit) {
                        Fail("bad \\u escape");
                        return std::nullopt;
                    }
                    char32_t cp = *unit;
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        // A high surrogate pairs with an immediately following low one.
                        const std::size_t save = m_pos;
                        std::optional<unsigned> low;
                        if (m_text.substr(m_pos, 2) == "\\u") {
                            m_pos += 2;
                            low = ReadHex4();
                        }
                        if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
                        } else {
                            m_pos = save;
                            cp = 0xFFFD;
                        }
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        // A low surrogate met here has no high one before it, so it stands for no
                        // character.
                        cp = 0xFFFD;
                    }
                    eng::utf8::Append(out, cp);
                    break;
                }
                default:
                    --m_pos;
                    Fail("bad escape");
                    return std::nullopt;
            }
        }
    }

    // Deliberately loose: it only finds where the token ends. "1-2" is gathered whole and then
    // refused by the parser, which must consume every character.
    static bool IsNumberChar(char c) {
        return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
    }

    template <class Int>
    static bool ParseInteger(std::string_view token, Int& out) {
        // from_chars accepts a minus but not a plus, so one leading plus is taken off first.
        if (!token.empty() && token[0] == '+') token.remove_prefix(1);
        if (token.empty() || token[0] == '+') return false;
        // Overflow shows up in the error code and leftover characters in the end pointer; both
        // must be clean for the token to count.
        const auto result = std::from_chars(token.data(), token.data() + token.size(), out);
        return result.ec == std::errc() && result.ptr == token.data() + token.size();
    }

    // Rounds to the nearest float, so FLT_MAX written with 15 digits (a little above it) reads back
    // as FLT_MAX; only a number nearer to infinity than to any float fails.
    static bool ParseFloat(std::string_view token, float& out) {
        if (!token.empty() && token[0] == '+') token.remove_prefix(1);
        if (token.empty() || token[0] == '+') return false;
        const char* end = token.data() + token.size();
        float value = 0.0f;
        const auto result = eng::ParseFloat(token.data(), end, value);
        if (result.ptr != end) return false;
        if (result.ec == std::errc()) {
            out = value;
            return true;
        }
        if (result.ec != std::errc::result_out_of_range) return false;
        // Out of range is also what a number too small for any float gives: its nearest is zero.
        double wide = 0.0;
        const auto wideResult = eng::ParseFloat(token.data(), end, wide);
        if (wideResult.ptr != end || !(wideResult.ec == std::errc() || wideResult.ec == std::errc::result_out_of_range))
            return false;
        // The size as a double tells the two cases apart: 1E-60 is below 1 and becomes zero, while
        // 1E60 is refused. The sign survives, so -1E-60 gives -0.0f.
        if (!(std::fabs(wide) < 1.0)) return false;
        out = std::signbit(wide) ? -0.0f : 0.0f;
        return true;
    }

    // The spelling alone decides the type, since the text carries no other mark. A 64-bit value of
    // 5 is written as 5 and therefore comes back as a 32-bit integer.
    std::optional<JsonValue> ReadNumber() {
        const std::size_t start = m_pos;
        while (!AtEnd() && IsNumberChar(Peek())) ++m_pos;
        const std::string_view token = m_text.substr(start, m_pos - start);
        // An exponent counts as a fraction: "1E-05" is a float, not a malformed integer.
        if (token.find_first_of(".eE") != std::string_view::npos) {
            float f = 0.0f;
            if (!ParseFloat(token, f)) return FailAt(start, "bad number");
            return JsonValue(f);
        }
        // Nine characters reach at most 999999999, which fits 32 bits, so no range check is needed
        // on this path.
        if (token.size() <= 9) {
            std::int32_t i = 0;
            if (!ParseInteger(token, i)) return FailAt(start, "bad number");
            return JsonValue(i);
        }
        // Longer tokens are read at 64 bits and narrowed if they fit: 2147483647 becomes a 32-bit
        // integer, 2147483648 stays 64-bit. A number beyond 64 bits fails the document.
        std::int64_t l = 0;
        if (!ParseInteger(token, l)) return FailAt(start, "bad number");
        // The whole 32-bit range, so that the smallest integer written by SetInt reads back as
        // a 32-bit integer too.
        if (token.size() <= 11 && l >= std::numeric_limits<std::int32_t>::min() &&
            l <= std::numeric_limits<std::int32_t>::max()) {
            return JsonValue(static_cast<std::int32_t>(l));
        }
        return JsonValue(l);
    }

    // The token has been passed by the time it proves bad, so the position returns to its start
    // for the error message.
    std::nullopt_t FailAt(std::size_t pos, const char* what) {
        m_pos = pos;
        return Fail(what);
    }

    std::string_view m_text;
    std::string* m_error;
    // Offset of the next unread byte, shared by all the Read methods.
    std::size_t m_pos = 0;
};

}  // namespace

bool JsonSerializer::IsValidUtf8(std::string_view text) { return eng::utf8::IsValid(text); }

// Returns none when any part of the tree cannot be written: a non-finite float, text or a key that
// is not UTF-8, or nesting past the limit. The reserve only spares early reallocations.
std::optional<std::string> JsonSerializer::JsonEncode(const JsonValue& value) {
    std::string out;
    out.reserve(BUILDER_CAPACITY);
    if (!WriteValue(out, value, 0)) return std::nullopt;
    return out;
}

std::optional<JsonValue> JsonSerializer::JsonDecode(std::string_view text, std::string* error) {
    // Clearing drops a message from an earlier call, which Fail would otherwise keep in place of
    // the new one. After a successful decode the string is empty.
    if (error) error->clear();
    return Reader(text, error).ReadDocument();
}

}  // namespace PLCore
