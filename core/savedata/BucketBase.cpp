/*
 * Keeps a bucket's keyed values in a table in memory and moves them to and from one text entry in
 * the player preferences. Saving turns the table into JSON, gzips it, wraps it as Base64 in a
 * small document with a version and a compressed flag, and stores that; loading takes the same
 * steps backwards and sets unreadable data aside. A server copy has the same document form and is
 * merged into the table. Code that changes the table must also mark it dirty, or SaveToDisk skips
 * it, and must update or forget the cached JSON size.
 */
#include "core/savedata/BucketBase.h"

#include <algorithm>
#include <filesystem>
#include <variant>

#include "core/savedata/Compression.h"
#include "core/savedata/JsonSerializer.h"
#include "platform/core/Log.h"
#include "platform/prefs/Preferences.h"

namespace PLCore {

void BucketBase::AddKeys(KeyBucketMap& /*keyBucketDict*/) {}

// emplace leaves an existing entry alone, so the first bucket to claim a key owns it. Registering
// the same key again from the same bucket is silent; only a different owner is logged.
void BucketBase::RegisterKey(KeyBucketMap& keyBucketDict, const std::string& key) {
    const auto [it, inserted] = keyBucketDict.emplace(key, this);
    if (!inserted && it->second != this) {
        // Keeping the first owner lets every other key still load and save.
        eng::Log::Error("Save data: item key \"" + key + "\" of bucket \"" + GetBucketKey() +
                        "\" is already registered by bucket \"" + it->second->GetBucketKey() + "\"; it stays there");
    }
}

// Adopts the server's integer only when it is strictly greater: local 5 and server 7 gives 7 and
// true, while 7 against 7 changes nothing and gives false. A key missing on either side, or a
// value that is not an integer, also gives false.
bool BucketBase::CompareKeysGreater(const JsonTable& serverData, const std::string& param, const std::string& append) {
    const std::string key = param + append;
    const auto server = serverData.find(key);
    const auto local = m_data.find(key);
    if (server == serverData.end() || local == m_data.end()) return false;
    if (!server->second.IsInt() || !local->second.IsInt()) return false;
    if (server->second.AsInt() <= local->second.AsInt()) return false;
    local->second = server->second;
    m_needsSaveToDisk = true;
    // The new number may have more digits than the old one (9 becoming 10), so the cached size no
    // longer holds.
    ForgetJsonSize();
    return true;
}

namespace {

// Yields none only when gzip fails. GetCompressedData passes that on, while BuildStoredText falls
// back to plain JSON.
std::optional<JsonTable> DocumentFor(const std::string& json) {
    std::optional<std::string> gzip = Compression::GZipCompress(json);
    if (!gzip) return std::nullopt;
    JsonTable document;
    document.emplace(BucketBase::KEY_VERSION, JsonValue(BucketBase::APPLICATION_VERSION));
    document.emplace(BucketBase::KEY_COMPRESSED, JsonValue(true));
    document.emplace(BucketBase::KEY_DATA, JsonValue(Compression::Base64Encode(*gzip)));
    return document;
}

}  // namespace

std::optional<JsonTable> BucketBase::GetCompressedData() const {
    std::optional<std::string> json = JsonSerializer::JsonEncode(JsonValue(m_data));
    // Load refuses a payload that inflates past the limit; storing one would lose the bucket.
    if (!json || json->size() > Compression::MAX_DECOMPRESSED_SIZE) return std::nullopt;
    return DocumentFor(*json);
}

// On failure the result is none and `why`, if given, receives the reason as a clause that
// SaveToDisk puts into its message. On success `why` is left untouched.
std::optional<std::string> BucketBase::BuildStoredText(std::string* why) const {
    std::optional<std::string> json = JsonSerializer::JsonEncode(JsonValue(m_data));
    if (!json) {
        if (why)
            *why =
                "it holds a value that cannot be written (a float that is not finite, text that is not UTF-8 "
                "or nesting deeper than " +
                std::to_string(JsonSerializer::MAX_DEPTH) + ")";
        return std::nullopt;
    }
    if (json->size() > Compression::MAX_DECOMPRESSED_SIZE) {
        if (why)
            *why = "its table is " + std::to_string(json->size()) + " bytes of JSON, over the " +
                   std::to_string(Compression::MAX_DECOMPRESSED_SIZE) + " that load reads";
        return std::nullopt;
    }
    if (std::optional<JsonTable> document = DocumentFor(*json)) {
        if (std::optional<std::string> text = JsonSerializer::JsonEncode(JsonValue(std::move(*document)))) {
            return text;
        }
    }
    // Plain JSON is still loadable: BuildDecompressedData takes a document without a true
    // compressed flag as the table itself.
    return json;
}

namespace {

// The JSON of one table member: quoted key, ':' and value.
std::optional<std::size_t> MemberJsonSize(std::string_view key, const JsonValue& value) {
    // The key goes through the encoder too, so its quotes and any escapes are counted. Key ab with
    // value 12 takes 4 + 1 + 2 = 7 bytes.
    std::optional<std::string> quoted = JsonSerializer::JsonEncode(JsonValue(std::string(key)));
    std::optional<std::string> encoded = JsonSerializer::JsonEncode(value);
    if (!quoted || !encoded) return std::nullopt;
    return quoted->size() + 1 + encoded->size();
}

constexpr std::size_t kSeparator = 2;  // ", "

}  // namespace

// Size in bytes of the table's uncompressed JSON, counted on first use and then cached. Two
// members of 7 bytes each give 2 + 14 + 2 = 18. A member that cannot be encoded counts as 0.
std::size_t BucketBase::JsonSize() const {
    if (!m_jsonSize) {
        std::size_t size = 2;  // the braces
        for (const auto& [key, value] : m_data) size += MemberJsonSize(key, value).value_or(0);
        if (m_data.size() > 1) size += kSeparator * (m_data.size() - 1);
        m_jsonSize = size;
    }
    return *m_jsonSize;
}

// Works out the size the table would have after setting `key`, without changing the table. With
// only ab = 12 the size is 9; changing it to 345 gives 9 - 7 + 8 = 10, and adding cd = 5 instead
// gives 9 + 2 + 6 = 17. None means the new value cannot be encoded.
std::optional<std::size_t> BucketBase::JsonSizeWith(std::string_view key, const JsonValue& value) const {
    const std::optional<std::size_t> member = MemberJsonSize(key, value);
    if (!member) return std::nullopt;
    std::size_t size = JsonSize();
    if (const auto it = m_data.find(key); it != m_data.end()) {
        // The sizes are unsigned, so the min stops the subtraction from wrapping below zero.
        size -= std::min(size, MemberJsonSize(key, it->second).value_or(0));
    } else if (!m_data.empty()) {
        size += kSeparator;
    }
    return size + *member;
}

void BucketBase::SetValue(std::string_view key, JsonValue value) {
    // Must run before the table changes, because JsonSizeWith subtracts the old value it finds
    // there. A value that cannot be encoded empties the cache, and the next JsonSize counts
    // afresh.
    if (m_jsonSize) m_jsonSize = JsonSizeWith(key, value);
    const auto it = m_data.find(key);
    if (it != m_data.end()) {
        it->second = std::move(value);
    } else {
        m_data.emplace(std::string(key), std::move(value));
    }
    m_needsSaveToDisk = true;
}

// The pointer refers into the table itself, so it must not be kept across a delete of the key or a
// reload.
const JsonValue* BucketBase::FindValue(std::string_view key) const {
    const auto it = m_data.find(key);
    return it == m_data.end() ? nullptr : &it->second;
}

// `hasKey` is written only when the key is found; on a miss it keeps whatever the caller put in
// it, so start it as false.
JsonValue BucketBase::GetValue(std::string_view key, JsonValue defaultValue, bool& hasKey) const {
    if (const JsonValue* value = FindValue(key)) {
        hasKey = true;
        return *value;
    }
    return defaultValue;
}

void BucketBase::DeleteKey(std::string_view key) {
    const auto it = m_data.find(key);
    if (it == m_data.end()) return;
    if (m_jsonSize) {
        // Needs the old value, so it comes before the erase. A separator goes with the member only
        // if another member remains: removing one of two 7-byte members takes 18 to 9, removing
        // the last takes 9 to 2.
        const std::size_t gone = MemberJsonSize(key, it->second).value_or(0) + (m_data.size() > 1 ? kSeparator : 0);
        m_jsonSize = *m_jsonSize - std::min(*m_jsonSize, gone);
    }
    m_data.erase(it);
    m_needsSaveToDisk = true;
}

// The stored entry goes at once, and the dirty flag makes the next save write an empty table.
// Clearing the two load flags lets that save through even after a load whose data could not be set
// aside.
void BucketBase::DeleteAll() {
    m_data.clear();
    ForgetJsonSize();
    eng::PlayerPrefs::DeleteKey(GetBucketKey());
    m_needsSaveToDisk = true;
    m_loadFailed = false;
    m_keepStored = false;
}

// True means there is nothing to report, which includes a clean bucket and one whose stored text
// must be kept. False comes only from a table that cannot be written, with the reason left in
// m_saveError until the next call.
bool BucketBase::SaveToDisk() {
    m_saveError.clear();
    // Reported once, at load.
    if (m_keepStored) return true;
    if (!m_needsSaveToDisk) return true;
    std::string why;
    std::optional<std::string> text = BuildStoredText(&why);
    if (!text) {
        // Storing nothing keeps the last good copy; the bucket stays dirty so a later save
        // retries once the value that cannot be written is replaced.
        m_saveError = "bucket \"" + GetBucketKey() + "\" cannot be saved: " + why + "; its stored copy is unchanged";
        eng::Log::Error("Save data: " + m_saveError);
        return false;
    }
    if (m_loadFailed) {
        eng::Log::Warning("Save data: bucket \"" + GetBucketKey() +
                          "\" replaces stored text that could not be read at load");
    }
    eng::PlayerPrefs::SetString(GetBucketKey(), *text);
    m_needsSaveToDisk = false;
    m_loadFailed = false;
    return true;
}

// Undoes DocumentFor in order: Base64, gzip, JSON, and a check that the result is an object. The
// first step that fails fills `error` and ends with none.
std::optional<JsonTable> BucketBase::BuildDecompressedData(const JsonTable& document, std::string& error) {
    const auto compressed = document.find(KEY_COMPRESSED);
    if (compressed == document.end() || !compressed->second.IsBool() || !compressed->second.AsBool()) {
        return document;
    }
    const auto data = document.find(KEY_DATA);
    if (data == document.end() || !data->second.IsString()) {
        error = "the \"data\" member is missing or not text";
        return std::nullopt;
    }
    std::optional<std::string> gzip = Compression::Base64Decode(data->second.AsString());
    if (!gzip) {
        error = "the \"data\" member is not Base64";
        return std::nullopt;
    }
    std::string inflateError;
    // The cap is the one applied when saving, and it bounds how much memory a small payload can
    // inflate to.
    std::optional<std::string> json =
        Compression::GZipDecompress(*gzip, Compression::MAX_DECOMPRESSED_SIZE, &inflateError);
    if (!json) {
        error = "the \"data\" member does not decompress: " + inflateError;
        return std::nullopt;
    }
    std::string jsonError;
    std::optional<JsonValue> table = JsonSerializer::JsonDecode(*json, &jsonError);
    if (!table) {
        error = "the \"data\" member is not JSON: " + jsonError;
        return std::nullopt;
    }
    if (!table->IsTable()) {
        error = "the \"data\" member is not a JSON object";
        return std::nullopt;
    }
    return std::move(table->AsTable());
}

std::optional<JsonTable> BucketBase::DecodeStoredText(std::string_view text, std::string& error) {
    std::string jsonError;
    std::optional<JsonValue> document = JsonSerializer::JsonDecode(text, &jsonError);
    if (!document) {
        error = "the stored text is not JSON: " + jsonError;
        return std::nullopt;
    }
    if (!document->IsTable()) {
        error = "the stored text is not a JSON object";
        return std::nullopt;
    }
    return BuildDecompressedData(document->AsTable(), error);
}

namespace {

// LoadFromDisk uses this text twice for an entry that is not text: in the log message and as the
// bytes set aside, so the number itself must be in it.
std::string Describe(const eng::Preferences::Value& value) {
    if (const int* i = std::get_if<int>(&value)) return "a 32-bit integer entry (" + std::to_string(*i) + ")";
    if (const float* f = std::get_if<float>(&value)) {
        std::optional<std::string> number = JsonSerializer::JsonEncode(JsonValue(*f));
        return "a float entry (" + (number ? *number : std::string("not finite")) + ")";
    }
    return "a text entry";
}

}  // namespace

// Ends in one of two states. With a copy aside, later saves may overwrite the entry, and
// SaveToDisk warns when they do; without one, m_keepStored turns saves into no-ops until DeleteAll
// or another load.
void BucketBase::KeepUnreadable(std::string_view bytes, const std::string& what) {
    // Not dirty: the stored data stays where it is until this bucket is written again; a copy
    // aside keeps it after that too.
    m_data.clear();
    ForgetJsonSize();
    m_loadFailed = true;
    const std::string key = GetBucketKey();
    std::string error;
    bool existing = false;
    if (std::optional<std::filesystem::path> aside =
            eng::PlayerPrefs::Store().KeepAside(key, bytes, error, &existing)) {
        eng::Log::Error("Save data: bucket \"" + key + "\" could not be loaded (" + what +
                        "); it starts empty; the stored data is kept in \"" + aside->string() + "\"" +
                        (existing ? " (kept there at an earlier start)" : ""));
        return;
    }
    // Without a copy the stored text is the only one: nothing this run sets in the bucket may
    // replace it, and the run says so (a headless run ends with a failure status).
    m_keepStored = true;
    const std::string message = "bucket \"" + key + "\" could not be loaded (" + what +
                                "); the stored data could not be kept aside (" + error +
                                "), so it stays stored as it is and this run's values of the bucket are not saved";
    eng::Log::Error("Save data: " + message);
    eng::PlayerPrefs::Store().ReportSaveFailure(message);
}

// Turns a stored integer such as 5 into 0 and marks the bucket dirty so the correction is saved. A
// missing key or a value of another type is left alone.
void BucketBase::NormalizeSwitch(const std::string& fullKey) {
    const auto it = m_data.find(fullKey);
    if (it == m_data.end() || !it->second.IsInt()) return;
    const std::int32_t value = it->second.AsInt();
    if (value == 0 || value == 1) return;
    eng::Log::Warning("Save data: bucket \"" + GetBucketKey() + "\", key \"" + fullKey +
                      "\" = " + std::to_string(value) + " is not 0 or 1; using 0 (off, as it reads)");
    it->second = JsonValue(std::int32_t{0});
    m_needsSaveToDisk = true;
    ForgetJsonSize();
}

// A missing entry or an empty text is not a failure: the table stays as it is and nothing is set
// aside.
void BucketBase::LoadFromDisk() {
    m_loadFailed = false;
    m_keepStored = false;
    const std::string key = GetBucketKey();
    const std::optional<eng::Preferences::Value> stored = eng::PlayerPrefs::Store().Get(key);
    if (stored && !std::holds_alternative<std::string>(*stored)) {
        const std::string description = Describe(*stored);
        KeepUnreadable(description, "it is stored as " + description + ", not as text");
    } else if (stored && !std::get<std::string>(*stored).empty()) {
        const std::string& text = std::get<std::string>(*stored);
        std::string error;
        if (std::optional<JsonTable> table = DecodeStoredText(text, error)) {
            m_data = std::move(*table);
        } else {
            KeepUnreadable(text, error);
        }
    }
    // Runs after a failed or absent load too, so it has to cope with an empty table.
    ProcessDataFromDisk();
    // Comes last because both the decoded table and the processing step can change the contents.
    ForgetJsonSize();
}

// Adds only keys the table lacks, so local values win here: local a = 1 with server a = 9 and b =
// 2 ends as a = 1 and b = 2. An unreadable server copy changes nothing.
void BucketBase::HandleServerData(const JsonTable& data) {
    std::string error;
    std::optional<JsonTable> server = BuildDecompressedData(data, error);
    if (!server) {
        eng::Log::Error("Save data: server copy of bucket \"" + GetBucketKey() + "\" could not be read (" + error +
                        ")");
        return;
    }
    for (const auto& [key, value] : *server) {
        if (m_data.find(key) != m_data.end()) continue;
        if (m_keysToIgnoreOnServerLoad.count(key) != 0) continue;
        m_data.emplace(key, value);
        m_needsSaveToDisk = true;
    }
    // Gets the whole server table, including keys skipped above, so a bucket can settle conflicts
    // by its own rule. Keys just added already equal the server's values by now.
    HandleBucketServerData(*server);
    ForgetJsonSize();
}

}  // namespace PLCore
