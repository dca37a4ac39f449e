// The preferences file.
//
// One UTF-8 JSON document, written with one entry per line so it can be read and diffed by hand:
//
//   {
//     "format": "lather-preferences",
//     "version": 1,
//     "entries": {
//       "level": {"int": 5},
//       "volume": {"float": 0.75},
//       "name": {"text": "Zoë said \"hi\"\nbye"},
//       "odd": {"text_hex": "c328"}
//     }
//   }
//
// Every entry is an object with exactly one member naming its type:
//   "int"      a JSON integer in the 32-bit signed range;
//   "float"    a JSON number written with the shortest digits that read back as the same 32-bit
//              float (so values round-trip exactly), or "nan", "inf", "-inf" for the values JSON
//              numbers cannot hold (a NaN's sign and payload are not kept);
//   "text"     a JSON string;
//   "text_hex" a text whose bytes are not valid UTF-8 (JSON strings cannot carry them), as
//              lowercase hex, two digits per byte.
// Keys are JSON strings; a key that is not valid UTF-8 is refused when it is written.
//
// Files next to it, all in the same directory:
//   <file>.bak              the previous good copy, refreshed by each Flush();
//   <file>.tmp, <file>.bak.tmp  scratch files of a Flush(); one left behind by a crash is ignored
//                           and replaced by the next Flush(); a directory at one of these names
//                           or at <file>.bak is moved aside (as <name>.corrupt-<UTC time>) first;
//   <file>.corrupt-<UTC time>  a file that could not be read, moved aside at load and never
//                           touched again.
//
// Flush() order, chosen so that at every instant the main file or the backup is complete:
//   1. write <file>.tmp, fsync it;
//   2. hard-link the current <file> as <file>.bak.tmp (a durable copy where links are not
//      supported) and rename that over <file>.bak; fsync the directory;
//   3. rename <file>.tmp over <file>; fsync the directory.
//
//   <file>.<label>.corrupt-<UTC time>  data inside the store that could not be read (a bucket's
//                           text), kept by KeepAside() before it is replaced.
//
// Load order: <file>; if it is missing or unusable, <file>.bak; else empty. A file that does
// not parse, has the wrong shape, is larger than MAX_FILE_SIZE or cannot be read is moved aside
// (logged as an error naming both paths). A single bad entry inside a good file (a float beyond
// the 32-bit range included, or bytes that are not UTF-8 anywhere in the entry) is skipped with a
// warning naming its key; the file as read is then kept aside (KeepAside "entries").
#include "platform/prefs/Preferences.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/NumberText.h"
#include "platform/core/Utf8.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

// Floats are kept as 32-bit numbers in the document itself: nlohmann then prints the shortest
// digits for a float and parses them back with strtof, which is what makes the round trip exact.
using Json = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t, std::uint64_t, float>;

// Numbers are lexed as doubles, so the parser itself never overflows on a float entry, and each
// float is then rounded from its own digits. This is the other half of the exact round trip.
using WideJson = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t, std::uint64_t, double>;

// Stands in for a number no 32-bit float can hold, so that only its entry is skipped.
constexpr std::string_view kOutOfRange = "\x01out of range:";

constexpr const char* kFormat = "lather-preferences";
constexpr int kVersion = 1;

std::string ErrorText(int err) { return std::generic_category().message(err); }

std::string Quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

fs::path WithSuffix(const fs::path& file, const char* suffix) {
    fs::path out = file;
    out += suffix;
    return out;
}

bool IsUtf8(std::string_view text) { return utf8::IsValid(text); }

std::string ToHex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

std::optional<std::string> FromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = digit(hex[i]);
        const int lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>((hi << 4) | lo);
    }
    return out;
}

Json EncodeValue(const Preferences::Value& value) {
    Json entry = Json::object();
    if (const int* i = std::get_if<int>(&value)) {
        entry["int"] = *i;
    } else if (const float* f = std::get_if<float>(&value)) {
        if (std::isnan(*f)) {
            entry["float"] = "nan";
        } else if (std::isinf(*f)) {
            entry["float"] = *f > 0 ? "inf" : "-inf";
        } else {
            entry["float"] = *f;
        }
    } else {
        const std::string& text = std::get<std::string>(value);
        if (IsUtf8(text)) {
            entry["text"] = text;
        } else {
            entry["text_hex"] = ToHex(text);
        }
    }
    return entry;
}

// Reads one entry; on failure returns nullopt and says why.
std::optional<Preferences::Value> DecodeEntry(const Json& entry, std::string& why) {
    if (!entry.is_object() || entry.size() != 1) {
        why = "expected an object with one member (\"int\", \"float\", \"text\" or \"text_hex\")";
        return std::nullopt;
    }
    const auto member = entry.begin();
    const std::string& type = member.key();
    const Json& value = member.value();
    if (type == "int") {
        if (value.is_number_unsigned()) {
            if (value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
                return static_cast<int>(value.get<std::uint64_t>());
            }
        } else if (value.is_number_integer()) {
            const std::int64_t v = value.get<std::int64_t>();
            if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
                return static_cast<int>(v);
            }
        } else {
            why = "\"int\" is not an integer";
            return std::nullopt;
        }
        why = "\"int\" is out of the 32-bit range";
        return std::nullopt;
    }
    if (type == "float") {
        if (value.is_number_float()) return value.get<float>();
        if (value.is_number_unsigned()) return static_cast<float>(value.get<std::uint64_t>());
        if (value.is_number_integer()) return static_cast<float>(value.get<std::int64_t>());
        if (value.is_string()) {
            const auto& s = value.get_ref<const std::string&>();
            if (s.rfind(kOutOfRange, 0) == 0) {
                why = "\"float\" " + s.substr(kOutOfRange.size()) + " is beyond the 32-bit float range";
                return std::nullopt;
            }
            if (s == "nan") return std::numeric_limits<float>::quiet_NaN();
            if (s == "inf") return std::numeric_limits<float>::infinity();
            if (s == "-inf") return -std::numeric_limits<float>::infinity();
        }
        why = "\"float\" is not a number";
        return std::nullopt;
    }
    if (type == "text") {
        if (value.is_string()) return value.get<std::string>();
        why = "\"text\" is not a string";
        return std::nullopt;
    }
    if (type == "text_hex") {
        if (value.is_string()) {
            if (auto bytes = FromHex(value.get_ref<const std::string&>())) return std::move(*bytes);
        }
        why = "\"text_hex\" is not a string of hex digit pairs";
        return std::nullopt;
    }
    why = "unknown type \"" + type + "\"";
    return std::nullopt;
}

std::string Serialize(const std::map<std::string, Preferences::Value>& entries) {
    std::string out;
    out += "{\n  \"format\": \"";
    out += kFormat;
    out += "\",\n  \"version\": " + std::to_string(kVersion) + ",\n  \"entries\": {";
    bool first = true;
    for (const auto& [key, value] : entries) {
        out += first ? "\n    " : ",\n    ";
        first = false;
        out += Json(key).dump();
        out += ": ";
        out += EncodeValue(value).dump();
    }
    out += first ? "}\n}\n" : "\n  }\n}\n";
    return out;
}

// Builds the document from the wide lexer's events; floats are rounded from their digits to the
// nearest 32-bit float, and one that has none in range becomes a kOutOfRange marker.
class DocumentBuilder {
public:
    explicit DocumentBuilder(Json& root) : m_dom(root, false) {}

    bool null() { return m_dom.null(); }
    bool boolean(bool v) { return m_dom.boolean(v); }
    bool number_integer(std::int64_t v) { return m_dom.number_integer(v); }
    bool number_unsigned(std::uint64_t v) { return m_dom.number_unsigned(v); }
    bool number_float(double /*wide*/, const std::string& digits) {
        float f = 0.0f;
        const auto result = eng::ParseFloat(digits.data(), digits.data() + digits.size(), f);
        if (result.ec == std::errc() && result.ptr == digits.data() + digits.size())
            return m_dom.number_float(f, digits);
        double wide = 0.0;
        const auto wideResult = eng::ParseFloat(digits.data(), digits.data() + digits.size(), wide);
        // Below the smallest float the nearest one is zero.
        if (wideResult.ec == std::errc() && std::fabs(wide) < 1.0)
            return m_dom.number_float(std::signbit(wide) ? -0.0f : 0.0f, digits);
        std::string marker(kOutOfRange);
        marker += digits;
        return m_dom.string(marker);
    }
    bool string(std::string& v) { return m_dom.string(v); }
    bool binary(Json::binary_t& v) { return m_dom.binary(v); }
    bool start_object(std::size_t n) { return m_dom.start_object(n); }
    bool key(std::string& v) { return m_dom.key(v); }
    bool end_object() { return m_dom.end_object(); }
    bool start_array(std::size_t n) { return m_dom.start_array(n); }
    bool end_array() { return m_dom.end_array(); }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& ex) {
        error = ex.what();
        overflow = ex.id == 406;
        errorPosition = position;
        errorToken = token;
        return false;
    }

    std::string error;
    bool overflow = false;  // a number beyond even the double range
    std::size_t errorPosition = 0;
    std::string errorToken;

private:
    nlohmann::detail::json_sax_dom_parser<Json> m_dom;
};

// Decodes the text between a JSON string's quotes (escapes included); none when an escape is bad.
std::optional<std::string> DecodeJsonString(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    auto hex4 = [&](size_t at, std::uint32_t& code) {
        if (at + 4 > raw.size()) return false;
        code = 0;
        for (size_t k = at; k < at + 4; ++k) {
            const char c = raw[k];
            const int d = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
            if (d < 0) return false;
            code = (code << 4) | static_cast<std::uint32_t>(d);
        }
        return true;
    };
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            out += raw[i];
            continue;
        }
        if (++i >= raw.size()) return std::nullopt;
        switch (raw[i]) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                std::uint32_t code = 0;
                if (!hex4(i + 1, code)) return std::nullopt;
                i += 4;
                if (code >= 0xD800 && code <= 0xDBFF) {
                    std::uint32_t low = 0;
                    if (i + 2 >= raw.size() || raw[i + 1] != '\\' || raw[i + 2] != 'u' || !hex4(i + 3, low) ||
                        low < 0xDC00 || low > 0xDFFF)
                        return std::nullopt;
                    i += 6;
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                utf8::Append(out, code);
                break;
            }
            default: return std::nullopt;
        }
    }
    return out;
}

// Bytes that are not UTF-8 inside one entry (its key or anything in its value) cost that entry
// only: they are replaced by U+FFFD, so the document parses, and the entry's key (as the parser
// will read it) goes into `refused`. Anywhere else they are left for the parser to refuse. None
// when nothing was replaced.
std::optional<std::string> RepairEntriesUtf8(const std::string& text, std::set<std::string>& refused) {
    if (IsUtf8(text)) return std::nullopt;
    struct Level {
        bool object = false;
        bool expectKey = false;
        bool entries = false;  // the "entries" object itself
        std::string key;       // the member being read, decoded
    };
    std::vector<Level> stack;
    std::string out;
    bool changed = false;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == '{' || c == '[') {
            const bool entries =
                c == '{' && stack.size() == 1 && stack[0].object && !stack[0].expectKey && stack[0].key == "entries";
            stack.push_back(Level{c == '{', c == '{', entries, {}});
            out += c;
            ++i;
            continue;
        }
        if (c == '}' || c == ']') {
            if (!stack.empty()) stack.pop_back();
            out += c;
            ++i;
            continue;
        }
        if (c == ':' || c == ',') {
            if (!stack.empty() && stack.back().object) stack.back().expectKey = c == ',';
            out += c;
            ++i;
            continue;
        }
        if (c != '"') {
            out += c;
            ++i;
            continue;
        }
        // A string: copy it, replacing what is not UTF-8.
        size_t j = i + 1;
        std::string raw;
        bool bad = false;
        while (j < n && text[j] != '"') {
            if (text[j] == '\\' && j + 1 < n) {
                raw += text[j];
                raw += text[j + 1];
                j += 2;
                continue;
            }
            const auto b = static_cast<unsigned char>(text[j]);
            size_t length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
            if (length > 0 && j + length <= n && IsUtf8(std::string_view(text).substr(j, length))) {
                raw.append(text, j, length);
                j += length;
            } else {
                raw += "\xEF\xBF\xBD";
                bad = true;
                ++j;
            }
        }
        const bool isKey = !stack.empty() && stack.back().object && stack.back().expectKey;
        const std::optional<std::string> decoded = isKey ? DecodeJsonString(raw) : std::nullopt;
        if (isKey && decoded) stack.back().key = *decoded;
        // Which entry holds this string: the member of "entries" it is the key of or lies in.
        const Level* entries = stack.size() >= 2 && stack[1].entries ? &stack[1] : nullptr;
        if (bad && entries) {
            refused.insert(stack.size() == 2 && isKey && decoded ? *decoded : entries->key);
            out += '"';
            out += raw;
            changed = true;
        } else {
            out.append(text, i, j - i);
        }
        if (j < n) out += '"';
        i = j + 1;
    }
    if (!changed) return std::nullopt;
    return out;
}

// Parses the preferences document. A number beyond the double range stops the parser itself,
// so its token is swapped for a marker and the text parsed again (a few times at most).
bool ParseDocument(std::string text, Json& doc, std::string& why) {
    for (int attempt = 0;; ++attempt) {
        doc = Json();
        DocumentBuilder builder(doc);
        if (WideJson::sax_parse(text, &builder, WideJson::input_format_t::json, true)) return true;
        why = builder.error;
        if (!builder.overflow || attempt >= 16 || builder.errorToken.empty()) return false;
        const std::size_t end = std::min(builder.errorPosition, text.size());
        const std::size_t start = text.rfind(builder.errorToken, end);
        if (start == std::string::npos) return false;
        std::string marker = "\"";
        marker += "\\u0001out of range:";
        marker += builder.errorToken;
        marker += "\"";
        text.replace(start, builder.errorToken.size(), marker);
    }
}

enum class ReadResult { Missing, Loaded, Unusable };

// Reads a whole preferences file. Unusable covers "cannot be read", "does not parse" and "wrong
// shape"; `why` then says which. Bad entries are skipped with a warning.
// `asRead` receives the file's text when an entry had to be refused for bytes that are not UTF-8
// (so that its bytes can be kept before a flush drops them).
ReadResult ReadFile(const fs::path& file, std::map<std::string, Preferences::Value>& entries, std::string& why,
                    std::string* asRead = nullptr) {
    entries.clear();
    std::error_code ec;
    const auto status = fs::status(file, ec);
    if (status.type() == fs::file_type::not_found) return ReadResult::Missing;
    if (ec) {
        why = "cannot stat it: " + ec.message();
        return ReadResult::Unusable;
    }
    if (!fs::is_regular_file(status)) {
        why = "not a regular file";
        return ReadResult::Unusable;
    }
    const std::uintmax_t size = fs::file_size(file, ec);
    if (!ec && size > Preferences::MAX_FILE_SIZE) {
        why = std::to_string(size) + " bytes, over the limit of " + std::to_string(Preferences::MAX_FILE_SIZE);
        return ReadResult::Unusable;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        why = "cannot open it: " + ErrorText(errno);
        return ReadResult::Unusable;
    }
    // Bounded however the file changes while it is read.
    std::string text;
    text.reserve(static_cast<size_t>(ec ? 0 : size));
    char chunk[1 << 16];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<size_t>(in.gcount()));
        if (text.size() > Preferences::MAX_FILE_SIZE) {
            why = "over the size limit of " + std::to_string(Preferences::MAX_FILE_SIZE) + " bytes";
            return ReadResult::Unusable;
        }
    }
    if (in.bad()) {
        why = "read error";
        return ReadResult::Unusable;
    }
    std::set<std::string> notUtf8;
    if (std::optional<std::string> repaired = RepairEntriesUtf8(text, notUtf8)) {
        if (asRead) *asRead = std::move(text);
        text = std::move(*repaired);
    }
    Json doc;
    if (!ParseDocument(std::move(text), doc, why)) {
        // The parser quotes what it last read, which can be a whole long value.
        if (why.size() > 200) why = why.substr(0, 200) + "...";
        return ReadResult::Unusable;
    }
    if (!doc.is_object()) {
        why = "the document is not a JSON object";
        return ReadResult::Unusable;
    }
    auto format = doc.find("format");
    if (format == doc.end() || !format->is_string() || format->get_ref<const std::string&>() != kFormat) {
        why = std::string("\"format\" is not \"") + kFormat + "\"";
        return ReadResult::Unusable;
    }
    auto version = doc.find("version");
    if (version == doc.end() || !version->is_number_integer() || version->get<std::int64_t>() != kVersion) {
        why = "unsupported \"version\" (this build reads " + std::to_string(kVersion) + ")";
        return ReadResult::Unusable;
    }
    auto items = doc.find("entries");
    if (items == doc.end() || !items->is_object()) {
        why = "\"entries\" is missing or not an object";
        return ReadResult::Unusable;
    }
    for (const auto& [key, entry] : items->items()) {
        if (notUtf8.count(key) != 0) {
            Log::Warning("preferences: " + file.string() + ": skipping entry \"" + key +
                         "\": it holds bytes that are not UTF-8 (shown as U+FFFD)");
            continue;
        }
        std::string entryWhy;
        if (auto value = DecodeEntry(entry, entryWhy)) {
            entries.emplace(key, std::move(*value));
        } else {
            Log::Warning("preferences: " + file.string() + ": skipping entry \"" + key + "\": " + entryWhy);
        }
    }
    return ReadResult::Loaded;
}

std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

// Renames `file` to a fresh "<file>.corrupt-<time>[-N]" name.
bool MoveAside(const fs::path& file, fs::path& movedTo, std::string& err) {
    const fs::path base = WithSuffix(file, (".corrupt-" + UtcStamp()).c_str());
    for (int n = 1; n < 1000; ++n) {
        fs::path candidate = base;
        if (n > 1) candidate += "-" + std::to_string(n);
        std::error_code ec;
        if (fs::exists(fs::symlink_status(candidate, ec))) continue;
        if (std::rename(file.c_str(), candidate.c_str()) != 0) {
            err = ErrorText(errno);
            return false;
        }
        movedTo = candidate;
        return true;
    }
    err = "no free name for it";
    return false;
}

// A directory (or anything else that is no file or link) at a name a flush writes would make
// every save fail: it is moved aside like an unusable main file. False when it is still there.
bool ClearTheWay(const fs::path& path, std::string& err) {
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(path, ec).type();
    if (type == fs::file_type::not_found || type == fs::file_type::regular || type == fs::file_type::symlink)
        return true;
    fs::path aside;
    if (!MoveAside(path, aside, err)) {
        err = Quoted(path) + " is in the way and cannot be moved aside: " + err;
        return false;
    }
    Log::Error("preferences: " + Quoted(path) + " is " +
               (type == fs::file_type::directory ? "a directory" : "not a regular file") +
               " in the way of the saves; moved it to " + Quoted(aside));
    return true;
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Creates `path` (replacing whatever scratch file was there) with `data`, on disk before returning.
bool WriteDurably(const fs::path& path, std::string_view data, std::string& err) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        err = "cannot remove " + Quoted(path) + ": " + ErrorText(errno);
        return false;
    }
    // O_EXCL: never write through a link someone left in the scratch name's place.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        err = "cannot create " + Quoted(path) + ": " + ErrorText(errno);
        return false;
    }
    bool ok = WriteAll(fd, data.data(), data.size());
    if (!ok) err = "cannot write " + Quoted(path) + ": " + ErrorText(errno);
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        err = "cannot sync " + Quoted(path) + ": " + ErrorText(errno);
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = "cannot close " + Quoted(path) + ": " + ErrorText(errno);
    }
    if (!ok) ::unlink(path.c_str());
    return ok;
}

bool SyncDirectory(const fs::path& dir, std::string& err) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        err = "cannot open directory " + Quoted(dir) + ": " + ErrorText(errno);
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    if (!ok) err = "cannot sync directory " + Quoted(dir) + ": " + ErrorText(errno);
    ::close(fd);
    return ok;
}

bool ReadWhole(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return false;
    out = std::move(buffer).str();
    return true;
}

// Makes the backup the current main file, replacing the old backup in one rename.
bool RefreshBackup(const fs::path& file, const fs::path& backup, std::string& err) {
    const fs::path scratch = WithSuffix(backup, ".tmp");
    if (::unlink(scratch.c_str()) != 0 && errno != ENOENT) {
        err = "cannot remove " + Quoted(scratch) + ": " + ErrorText(errno);
        return false;
    }
    if (::link(file.c_str(), scratch.c_str()) != 0) {
        const int linkErr = errno;
        // Some file systems (FAT storage, a few FUSE ones) have no hard links: copy instead.
        if (linkErr != EPERM && linkErr != EXDEV && linkErr != ENOTSUP && linkErr != EMLINK && linkErr != ENOSYS) {
            err = "cannot link " + Quoted(file) + " as " + Quoted(scratch) + ": " + ErrorText(linkErr);
            return false;
        }
        std::string contents;
        if (!ReadWhole(file, contents)) {
            err = "cannot read " + Quoted(file) + " to back it up";
            return false;
        }
        if (!WriteDurably(scratch, contents, err)) return false;
    }
    if (std::rename(scratch.c_str(), backup.c_str()) != 0) {
        err = "cannot rename " + Quoted(scratch) + " to " + Quoted(backup) + ": " + ErrorText(errno);
        ::unlink(scratch.c_str());
        return false;
    }
    return true;
}

std::atomic<Preferences*> g_store{nullptr};

}  // namespace

Preferences::Preferences(std::filesystem::path file) : m_file(std::move(file)) { Load(); }

Preferences::Preferences() = default;

std::filesystem::path Preferences::BackupFile(const std::filesystem::path& file) { return WithSuffix(file, ".bak"); }

void Preferences::Load() {
    std::string why;
    std::string asRead;
    const ReadResult main = ReadFile(m_file, m_entries, why, &asRead);
    if (main == ReadResult::Loaded) {
        if (!asRead.empty()) {
            // The next flush leaves the refused entries out: their bytes are kept first.
            std::string err;
            if (auto kept = KeepAside("entries", asRead, err)) {
                Log::Warning("preferences: the file as read, refused entries included, is kept in " + Quoted(*kept));
            } else {
                Log::Error("preferences: the file as read, refused entries included, could not be kept aside (" + err +
                           ")");
            }
        }
        return;
    }
    if (main == ReadResult::Unusable) {
        fs::path aside;
        std::string err;
        if (MoveAside(m_file, aside, err)) {
            Log::Error("preferences: " + Quoted(m_file) + " is unusable (" + why + "); moved it to " + Quoted(aside));
        } else {
            m_mainNeedsMoveAside = true;
            Log::Error("preferences: " + Quoted(m_file) + " is unusable (" + why + ") and could not be moved aside (" +
                       err + "); it will not be replaced");
        }
    }

    const fs::path backup = BackupFile(m_file);
    const ReadResult fromBackup = ReadFile(backup, m_entries, why);
    if (fromBackup == ReadResult::Loaded) {
        // The main file is gone or unusable: the next flush restores it.
        m_dirty = true;
        Log::Warning("preferences: starting from the backup " + Quoted(backup) + " (" +
                     std::to_string(m_entries.size()) + " entries)");
    } else if (fromBackup == ReadResult::Unusable) {
        m_entries.clear();
        fs::path aside;
        std::string err;
        if (MoveAside(backup, aside, err)) {
            Log::Error("preferences: backup " + Quoted(backup) + " is unusable (" + why + "); moved it to " +
                       Quoted(aside) + "; starting empty");
        } else {
            Log::Error("preferences: backup " + Quoted(backup) + " is unusable (" + why +
                       ") and could not be moved aside (" + err + "); starting empty");
        }
    } else if (main == ReadResult::Unusable) {
        Log::Error("preferences: no backup " + Quoted(backup) + "; starting empty");
    }
}

bool Preferences::HasKey(const std::string& key) const { return m_entries.count(key) != 0; }

int Preferences::GetInt(const std::string& key, int defaultValue) const {
    auto it = m_entries.find(key);
    if (it == m_entries.end()) return defaultValue;
    const int* value = std::get_if<int>(&it->second);
    return value ? *value : defaultValue;
}

float Preferences::GetFloat(const std::string& key, float defaultValue) const {
    auto it = m_entries.find(key);
    if (it == m_entries.end()) return defaultValue;
    const float* value = std::get_if<float>(&it->second);
    return value ? *value : defaultValue;
}

std::string Preferences::GetString(const std::string& key, const std::string& defaultValue) const {
    auto it = m_entries.find(key);
    if (it == m_entries.end()) return defaultValue;
    const std::string* value = std::get_if<std::string>(&it->second);
    return value ? *value : defaultValue;
}

std::optional<Preferences::Value> Preferences::Get(const std::string& key) const {
    auto it = m_entries.find(key);
    if (it == m_entries.end()) return std::nullopt;
    return it->second;
}

bool Preferences::Put(const std::string& key, Value value) {
    // The file's keys are JSON strings; a key that cannot be one would make every later Flush fail.
    if (!IsUtf8(key)) {
        Log::Error("preferences: refusing key \"" + ToHex(key) + "\" (hex): it is not valid UTF-8 text");
        return false;
    }
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        m_entries.emplace(key, std::move(value));
        m_dirty = true;
    } else if (!(it->second == value)) {
        it->second = std::move(value);
        m_dirty = true;
    }
    return true;
}

void Preferences::SetInt(const std::string& key, int value) { Put(key, value); }
void Preferences::SetFloat(const std::string& key, float value) { Put(key, value); }
void Preferences::SetString(const std::string& key, const std::string& value) { Put(key, value); }
void Preferences::DeleteKey(const std::string& key) {
    if (m_entries.erase(key) != 0) m_dirty = true;
}
void Preferences::DeleteAll() {
    if (!m_entries.empty()) m_dirty = true;
    m_entries.clear();
}

void Preferences::ReportSaveFailure(const std::string& what) {
    ++m_saveFailures;
    m_lastSaveFailure = what;
    if (onSaveFailure) onSaveFailure(what);
}

std::optional<std::filesystem::path> Preferences::KeepAside(std::string_view label, std::string_view bytes,
                                                            std::string& error, bool* existing) const {
    if (existing) *existing = false;
    if (m_file.empty()) {
        error = "the store is in memory only";
        return std::nullopt;
    }
    std::string safe;
    for (char c : label) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        safe += plain ? c : '_';
    }
    const fs::path dir = m_file.has_parent_path() ? m_file.parent_path() : fs::path(".");
    std::error_code ec;
    fs::create_directories(dir, ec);

    // The copies already kept: one of these bytes is not made again, and all of them together
    // are bounded, so text that stays unreadable start after start cannot fill the disk.
    const std::string fileName = m_file.filename().string();
    const std::string sameLabel = fileName + "." + safe + ".corrupt-";
    std::uintmax_t keptBytes = 0;
    int keptFiles = 0;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(fileName + ".", 0) != 0 || name.find(".corrupt-", fileName.size()) == std::string::npos)
            continue;
        std::error_code statError;
        if (!it->is_regular_file(statError) || it->is_symlink(statError)) continue;
        if (name.find(".", fileName.size() + 1) == name.find(".corrupt-", fileName.size())) {
            // "<file>.<label>.corrupt-...": a copy of this kind (the main file's own are not).
            const std::uintmax_t size = it->file_size(statError);
            if (statError) continue;
            keptBytes += size;
            ++keptFiles;
            std::string contents;
            if (name.rfind(sameLabel, 0) == 0 && size == bytes.size() && ReadWhole(it->path(), contents) &&
                contents == bytes) {
                if (existing) *existing = true;
                return it->path();
            }
        }
    }
    if (keptFiles + 1 > MAX_KEPT_ASIDE_FILES || keptBytes + bytes.size() > MAX_KEPT_ASIDE_BYTES) {
        error = "the " + std::to_string(keptFiles) + " copies kept aside already take " + std::to_string(keptBytes) +
                " bytes; they may be at most " + std::to_string(MAX_KEPT_ASIDE_FILES) + " taking " +
                std::to_string(MAX_KEPT_ASIDE_BYTES) + " bytes";
        return std::nullopt;
    }
    const fs::path base = WithSuffix(m_file, ("." + safe + ".corrupt-" + UtcStamp()).c_str());
    for (int n = 1; n < 1000; ++n) {
        fs::path candidate = base;
        if (n > 1) candidate += "-" + std::to_string(n);
        if (fs::exists(fs::symlink_status(candidate, ec))) continue;
        if (!WriteDurably(candidate, bytes, error) || !SyncDirectory(dir, error)) return std::nullopt;
        return candidate;
    }
    error = "no free name for it";
    return std::nullopt;
}

bool Preferences::Flush() {
    if (m_file.empty()) return true;  // in-memory store
    if (!m_dirty && !m_mainNeedsMoveAside) return true;
    auto fail = [this](const std::string& what) {
        const std::string message = "cannot save " + Quoted(m_file) + ": " + what;
        Log::Error("preferences: " + message);
        ReportSaveFailure(message);
        return false;
    };

    std::string err;
    std::error_code ec;
    if (m_mainNeedsMoveAside && !fs::exists(fs::symlink_status(m_file, ec))) m_mainNeedsMoveAside = false;
    if (m_mainNeedsMoveAside) {
        fs::path aside;
        if (!MoveAside(m_file, aside, err))
            return fail("the unusable file there still cannot be moved aside (" + err + ")");
        Log::Error("preferences: moved the unusable " + Quoted(m_file) + " to " + Quoted(aside));
        m_mainNeedsMoveAside = false;
    }

    std::string text;
    try {
        text = Serialize(m_entries);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    // What load would refuse is not written: the file on disk stays the last one that loads.
    if (text.size() > MAX_FILE_SIZE)
        return fail(std::to_string(text.size()) + " bytes, over the limit of " + std::to_string(MAX_FILE_SIZE) +
                    " that load reads; the file on disk is unchanged");

    const fs::path dir = m_file.has_parent_path() ? m_file.parent_path() : fs::path(".");
    std::error_code dirError;
    const bool created = fs::create_directories(dir, dirError);
    if (dirError) return fail("cannot create directory " + Quoted(dir) + ": " + dirError.message());
    // A new directory's own entry must reach the disk too, or the file can vanish with it.
    if (created && !SyncDirectory(dir.has_parent_path() ? dir.parent_path() : fs::path("."), err)) return fail(err);

    const fs::path scratch = WithSuffix(m_file, ".tmp");
    for (const fs::path& written : {scratch, BackupFile(m_file), WithSuffix(BackupFile(m_file), ".tmp")}) {
        if (!ClearTheWay(written, err)) return fail(err);
    }
    if (!WriteDurably(scratch, text, err)) return fail(err);

    const bool hadMain = fs::exists(fs::symlink_status(m_file, ec));
    if (hadMain) {
        if (!RefreshBackup(m_file, BackupFile(m_file), err) || !SyncDirectory(dir, err)) {
            ::unlink(scratch.c_str());
            return fail(err);
        }
    }
    if (std::rename(scratch.c_str(), m_file.c_str()) != 0) {
        const int renameErr = errno;
        ::unlink(scratch.c_str());
        return fail("cannot rename " + Quoted(scratch) + " over it: " + ErrorText(renameErr));
    }
    if (!SyncDirectory(dir, err)) return fail(err);
    m_dirty = false;
    if (onWritten) onWritten();
    return true;
}

// ------------------------------------------------------------------ data directory lock

std::filesystem::path DataDirLock::LockFile(const std::filesystem::path& dir) { return dir / "lather.lock"; }

DataDirLock::Result DataDirLock::Acquire(const std::filesystem::path& dir, std::unique_ptr<DataDirLock>& out,
                                         std::string& error) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) {
        error = "cannot create the data directory " + Quoted(dir);
        return Result::Failed;
    }
    const fs::path file = LockFile(dir);
    // Never through a link: one pointing elsewhere would let two games share this directory.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int openErr = errno;
        if (fd >= 0) ::close(fd);
        std::string what = ErrorText(openErr);
        if (::lstat(file.c_str(), &st) == 0) {
            if (S_ISLNK(st.st_mode)) what = "it is a symbolic link";
            else if (S_ISDIR(st.st_mode)) what = "it is a directory";
            else if (!S_ISREG(st.st_mode)) what = "it is not a regular file";
        }
        error = "cannot take the data directory lock " + Quoted(file) + ": " + what + "; remove it and start again";
        return Result::Refused;
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int lockErr = errno;
        if (lockErr == EINTR) continue;
        ::close(fd);
        if (lockErr == EWOULDBLOCK) {
            error = "another game process is using the data directory " + Quoted(dir);
            return Result::HeldByAnother;
        }
        error = "cannot lock " + Quoted(file) + ": " + ErrorText(lockErr);
        return Result::Refused;
    }
    out.reset(new DataDirLock(fd));
    return Result::Locked;
}

DataDirLock::~DataDirLock() { ::close(m_fd); }

void PlayerPrefs::SetStore(Preferences* store) { g_store.store(store); }

Preferences& PlayerPrefs::Store() {
    if (Preferences* store = g_store.load()) return *store;
    static Preferences memory;
    return memory;
}

}  // namespace eng
