/*
 * Routes typed reads and writes by item key to the bucket that registered it, and drives loading
 * and saving across the whole set. Initialise has to run first: it fills m_buckets, which owns the
 * buckets, and two lookup maps that hold raw pointers to them. Reads pass through Find, then check
 * the stored type, and some getters fall back to the preferences store. Writes end in SetValue,
 * which turns away what could not be saved and loaded again. Save hands the buckets to the
 * preferences store and then flushes it.
 */
#include "core/savedata/SaveDataManager.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "core/savedata/Buckets.h"
#include "core/savedata/Compression.h"
#include "core/savedata/JsonSerializer.h"
#include "platform/core/Log.h"
#include "platform/core/NumberText.h"
#include "platform/prefs/Preferences.h"

namespace PLCore {

namespace {

// The result is a view into the caller's text, so it lives no longer than that text. Blank input
// comes back empty, which both parsers below refuse.
std::string_view Trim(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// Decimal integer text with an optional sign and surrounding whitespace.
std::optional<std::int64_t> ParseDecimalLong(std::string_view text) {
    text = Trim(text);
    // std::from_chars accepts a leading '-' but no '+', so one '+' is dropped by hand: " +42 "
    // gives 42, while "++42" gives none.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    std::int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up, so "12x" fails although 12 was parsed. A number outside the
    // 64-bit range sets ec and fails too.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// Follows the same steps as ParseDecimalLong, but parses as a double and narrows to float at the
// end. Text left over after the number gives none.
std::optional<float> ParseDecimalFloat(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    double value = 0.0;
    const auto result = eng::ParseFloat(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return static_cast<float>(value);
}

// Why `value`, `depth` lists and tables deep, could not be written to a bucket document (and so
// must not be stored), or none. The bucket's table itself is depth 1.
const char* Unstorable(const JsonValue& value, int depth) {
    switch (value.GetType()) {
        case JsonValue::Type::Float:
            return std::isfinite(value.AsFloat()) ? nullptr : "a float that is not finite cannot be stored";
        case JsonValue::Type::String:
            return JsonSerializer::IsValidUtf8(value.AsString()) ? nullptr : "text that is not UTF-8 cannot be stored";
        case JsonValue::Type::List:
            // Testing before descending also bounds this recursion. SetValue starts at depth 1, so
            // the outermost list counts as level 2: 255 nested lists pass and the 256th is
            // refused, since 256 + 1 exceeds MAX_DEPTH.
            if (depth + 1 > JsonSerializer::MAX_DEPTH) return "nesting deeper than load reads cannot be stored";
            for (const JsonValue& element : value.AsList()) {
                if (const char* why = Unstorable(element, depth + 1)) return why;
            }
            return nullptr;
        case JsonValue::Type::Table:
            if (depth + 1 > JsonSerializer::MAX_DEPTH) return "nesting deeper than load reads cannot be stored";
            for (const auto& [key, member] : value.AsTable()) {
                // Table keys are written as JSON strings, so they have to meet the same UTF-8 rule
                // as text values.
                if (!JsonSerializer::IsValidUtf8(key)) return "a table key that is not UTF-8 cannot be stored";
                if (const char* why = Unstorable(member, depth + 1)) return why;
            }
            return nullptr;
        // Null, booleans and both integer types have a JSON form for every value.
        default: return nullptr;
    }
}

std::string Quote(std::string_view key, std::string_view subKey) {
    std::string text = "\"";
    text.append(key);
    text.append(subKey);
    text += '"';
    return text;
}

}  // namespace

// ------------------------------------------------------------------ element conversions

std::optional<int> SaveValueTraits<int>::FromValue(const JsonValue& v) {
    // A 64-bit integer is not narrowed. An element of 3000000000 loads as a Long and gives none
    // here, which makes ReadElements reject the whole list.
    if (v.IsInt()) return v.AsInt();
    return std::nullopt;
}

std::optional<std::int64_t> SaveValueTraits<std::int64_t>::FromValue(const JsonValue& v) {
    // Text is the form ToValue writes; plain integers of either width are accepted as well.
    if (v.IsString()) return ParseDecimalLong(v.AsString());
    if (v.IsInt()) return v.AsInt();
    if (v.IsLong()) return v.AsLong();
    return std::nullopt;
}

std::optional<float> SaveValueTraits<float>::FromValue(const JsonValue& v) {
    if (v.IsFloat()) return v.AsFloat();
    // A whole float loses its fraction in JSON and loads as an integer: 3.0 comes back as Int 3,
    // and 5e9 as Long 5000000000. Without these two cases a saved list of floats could fail to
    // read after a restart.
    if (v.IsInt()) return static_cast<float>(v.AsInt());
    if (v.IsLong()) return static_cast<float>(v.AsLong());
    return std::nullopt;
}

std::optional<bool> SaveValueTraits<bool>::FromValue(const JsonValue& v) {
    // List and dictionary elements hold real JSON booleans, unlike SetBool, which stores 1 or 0.
    if (v.IsBool()) return v.AsBool();
    return std::nullopt;
}

std::optional<std::string> SaveValueTraits<std::string>::FromValue(const JsonValue& v) {
    if (v.IsString()) return v.AsString();
    return std::nullopt;
}

// ------------------------------------------------------------------ set-up

void SaveDataManager::Initialise(IDelegate* del) {
    // Leaving before the clear calls keeps the live buckets, and any unsaved values in them, when
    // this is called twice.
    if (m_initialised) {
        eng::Log::Error("Save data: the store is already initialised");
        return;
    }
    m_initialised = true;
    // The delegate is not owned; the caller keeps it alive for as long as it is needed.
    m_delegate = del;
    m_buckets.clear();
    m_keyBucketDict.clear();
    m_storageKeyBucketDict.clear();
    // The order matters: AddKeys and loading both walk m_buckets, so the buckets have to exist
    // before either.
    CreateBuckets();
    CreateBucketDictionary();
    LoadFromDisk();
}

void SaveDataManager::CreateBuckets() {
    // The built-in buckets go in first and replacement is off, so a project bucket that reuses one
    // of their storage keys is dropped with a warning.
    AddBucket(std::make_unique<BucketDevice>(), false);
    AddBucket(std::make_unique<BucketUseStats>(), false);
    AddBucket(std::make_unique<BucketAudio>(), false);
    AddBucket(std::make_unique<BucketHaptic>(), false);
    if (m_delegate) {
        std::vector<std::unique_ptr<BucketBase>> bucketsToAdd;
        m_delegate->CreateProjectBuckets(bucketsToAdd);
        for (std::unique_ptr<BucketBase>& bucket : bucketsToAdd) {
            if (bucket) AddBucket(std::move(bucket), false);
        }
    }
}

void SaveDataManager::AddBucket(std::unique_ptr<BucketBase> bucket, bool allowReplaceBucket) {
    const std::string key = bucket->GetBucketKey();
    const auto existing = m_storageKeyBucketDict.find(key);
    if (existing == m_storageKeyBucketDict.end()) {
        // The raw pointer is taken before the move. It stays valid afterwards, because moving a
        // unique_ptr, or growing the vector, does not move the bucket itself.
        m_storageKeyBucketDict.emplace(key, bucket.get());
        m_buckets.push_back(std::move(bucket));
        return;
    }
    if (!allowReplaceBucket) {
        eng::Log::Warning("Save data: a second bucket \"" + key + "\" is ignored");
        return;
    }
    // The replacement goes to the end of m_buckets, so it is loaded and saved last. Only the
    // storage key map is updated here, so replace buckets before CreateBucketDictionary runs;
    // otherwise item keys could still point at the destroyed one.
    BucketBase* old = existing->second;
    std::erase_if(m_buckets, [old](const std::unique_ptr<BucketBase>& b) { return b.get() == old; });
    existing->second = bucket.get();
    m_buckets.push_back(std::move(bucket));
}

void SaveDataManager::CreateBucketDictionary() {
    for (const std::unique_ptr<BucketBase>& bucket : m_buckets) bucket->AddKeys(m_keyBucketDict);
}

// Each step covers all buckets before the next begins. A transfer may involve two buckets, so both
// must be loaded by then, and old keys go last so that a transfer can still see them.
void SaveDataManager::LoadFromDisk() {
    for (const std::unique_ptr<BucketBase>& bucket : m_buckets) bucket->LoadFromDisk();
    TransferAnyDataBetweenBuckets();
    RemoveAnyOldKeys();
}

void SaveDataManager::TransferAnyDataBetweenBuckets() {
    for (const std::unique_ptr<BucketBase>& bucket : m_buckets) bucket->TransferAnyKeysToAnotherBucket();
}

void SaveDataManager::RemoveAnyOldKeys() {
    for (const std::unique_ptr<BucketBase>& bucket : m_buckets) bucket->RemoveAnyOldKeys();
}

// Expects the item key alone. A full key with its sub key joined on is not what the buckets
// register, so it would find no owner.
BucketBase* SaveDataManager::GetBucketForKey(std::string_view key) const {
    const auto it = m_keyBucketDict.find(key);
    return it == m_keyBucketDict.end() ? nullptr : it->second;
}

BucketBase* SaveDataManager::GetBucketByStorageKey(std::string_view bucketKey) const {
    const auto it = m_storageKeyBucketDict.find(bucketKey);
    return it == m_storageKeyBucketDict.end() ? nullptr : it->second;
}

// ------------------------------------------------------------------ lookups and reports

std::string_view SaveDataManager::FullKey(std::string_view key, std::string_view subKey, std::string& scratch) {
    // The returned view points into `key` or into `scratch`, so both must outlive its use.
    // "upgrade_manager_upgrade" with "upgrade_spray" becomes
    // "upgrade_manager_upgradeupgrade_spray"; without a sub key nothing is copied.
    if (subKey.empty()) return key;
    scratch.reserve(key.size() + subKey.size());
    scratch.assign(key);
    scratch.append(subKey);
    return scratch;
}

// A null result has two meanings that callers tell apart by `bucket`: null means the key is
// unregistered and already logged, while non-null means that the bucket simply holds no such
// value.
const JsonValue* SaveDataManager::Find(std::string_view key, std::string_view subKey, BucketBase*& bucket,
                                       std::string& fullKeyScratch) const {
    bucket = GetBucketForKey(key);
    if (!bucket) {
        ReportUnregistered(key, "read");
        return nullptr;
    }
    return bucket->FindValue(FullKey(key, subKey, fullKeyScratch));
}

void SaveDataManager::ReportMismatch(const BucketBase& bucket, std::string_view key, std::string_view subKey,
                                     const JsonValue& value, const char* wanted) const {
    eng::Log::Error("Save data: bucket \"" + bucket.GetBucketKey() + "\", key " + Quote(key, subKey) +
                    ": the stored value is a " + value.TypeName() + ", not a " + wanted + "; the default is used");
}

void SaveDataManager::ReportUnregistered(std::string_view key, const char* operation) const {
    eng::Log::Error("Save data: cannot " + std::string(operation) + " \"" + std::string(key) +
                    "\": no bucket registers that key");
}

const JsonValue* SaveDataManager::FindShaped(std::string_view key, std::string_view subKey, const char* member,
                                             BucketBase*& bucket) const {
    std::string scratch;
    const JsonValue* value = Find(key, subKey, bucket, scratch);
    if (!value) return nullptr;
    // Only the presence of `member` is tested here; ReadElements checks the element types later.
    // An absent value has already returned without a log entry, but a stored null is not a table
    // and is reported.
    if (!value->IsTable() || value->AsTable().find(member) == value->AsTable().end()) {
        // The first letter picks the word for the message: "savedList" gives "list" and "key"
        // gives "dictionary". A new shape needs this test extended.
        ReportMismatch(*bucket, key, subKey, *value, member[0] == 's' ? "list" : "dictionary");
        return nullptr;
    }
    return value;
}

// ------------------------------------------------------------------ reads

int SaveDataManager::GetInt(std::string_view key, std::string_view subKey, int defaultValue) const {
    BucketBase* bucket = nullptr;
    std::string scratch;
    const JsonValue* value = Find(key, subKey, bucket, scratch);
    // An unregistered key stops here, so it never reaches the preferences store.
    if (!bucket) return defaultValue;
    if (value) {
        if (value->IsInt()) return value->AsInt();
        ReportMismatch(*bucket, key, subKey, *value, "32-bit integer");
        return defaultValue;
    }
    // An older version wrote the bare item key straight into the preferences store.
    const std::string itemKey(key);
    // The sub key plays no part in this lookup, so each absent sub key of an item sees the same
    // old value. Nothing is copied into the bucket; a value set there later takes precedence.
    if (eng::PlayerPrefs::HasKey(itemKey)) return eng::PlayerPrefs::GetInt(itemKey, defaultValue);
    return defaultValue;
}

bool SaveDataManager::GetBool(std::string_view key, std::string_view subKey, bool defaultValue) const {
    // Shares GetInt's type check and fallback by passing the default as 1 or 0. Only 1 counts as
    // true, so a stored 2 reads as false whatever the default is.
    return GetInt(key, subKey, defaultValue ? 1 : 0) == 1;
}

float SaveDataManager::GetFloat(std::string_view key, std::string_view subKey, float defaultValue) const {
    BucketBase* bucket = nullptr;
    std::string scratch;
    const JsonValue* value = Find(key, subKey, bucket, scratch);
    if (!bucket) return defaultValue;
    if (value) {
        // Integers are expected, since a whole float such as 3.0 is saved as 3 and loads as Int. A
        // stored null reads as 0, not as the default. Lists, tables and text that does not parse
        // leave the switch and are reported as mismatches.
        switch (value->GetType()) {
            case JsonValue::Type::Float: return value->AsFloat();
            case JsonValue::Type::Int: return static_cast<float>(value->AsInt());
            case JsonValue::Type::Long: return static_cast<float>(value->AsLong());
            case JsonValue::Type::Null: return 0.0f;
            case JsonValue::Type::Bool: return value->AsBool() ? 1.0f : 0.0f;
            case JsonValue::Type::String:
                if (std::optional<float> parsed = ParseDecimalFloat(value->AsString())) return *parsed;
                break;
            default: break;
        }
        ReportMismatch(*bucket, key, subKey, *value, "number");
        return defaultValue;
    }
    const std::string itemKey(key);
    if (eng::PlayerPrefs::HasKey(itemKey)) return eng::PlayerPrefs::GetFloat(itemKey, defaultValue);
    return defaultValue;
}

std::optional<std::string> SaveDataManager::GetString(std::string_view key, std::string_view subKey,
                                                      const std::optional<std::string>& defaultValue) const {
    BucketBase* bucket = nullptr;
    std::string scratch;
    const JsonValue* value = Find(key, subKey, bucket, scratch);
    if (!bucket) return defaultValue;
    if (value) {
        if (value->IsString()) return value->AsString();
        // A null written by SetString is a real value, so it is returned as none and does not turn
        // into the default.
        if (value->IsNull()) return std::nullopt;
        ReportMismatch(*bucket, key, subKey, *value, "text");
        return defaultValue;
    }
    // The raw entry is fetched so that its type can be tested: an old entry holding a number gives
    // the default, not converted text.
    const std::optional<eng::Preferences::Value> legacy = eng::PlayerPrefs::Store().Get(std::string(key));
    if (legacy && std::holds_alternative<std::string>(*legacy)) return std::get<std::string>(*legacy);
    return defaultValue;
}

std::int64_t SaveDataManager::GetLong(std::string_view key, std::string_view subKey, std::int64_t defaultValue) const {
    BucketBase* bucket = nullptr;
    std::string scratch;
    const JsonValue* value = Find(key, subKey, bucket, scratch);
    if (!bucket || !value) return defaultValue;
    // SetLong writes text, so a value stored with SetInt under the same key is a mismatch here. An
    // absent value gives the default with no look at the preferences store.
    if (!value->IsString()) {
        ReportMismatch(*bucket, key, subKey, *value, "64-bit integer text");
        return defaultValue;
    }
    // Text that is no integer, or one beyond 64 bits, reads as 0 and not as the default.
    if (std::optional<std::int64_t> parsed = ParseDecimalLong(value->AsString())) return *parsed;
    eng::Log::Error("Save data: bucket \"" + bucket->GetBucketKey() + "\", key " + Quote(key, subKey) + ": \"" +
                    value->AsString() + "\" is not a decimal integer; it reads as 0");
    return 0;
}

// ------------------------------------------------------------------ writes

bool SaveDataManager::SetValue(std::string_view key, std::string_view subKey, JsonValue value) {
    // All checks come before the one write at the end, so a refusal leaves the previous value in
    // place.
    BucketBase* bucket = GetBucketForKey(key);
    if (!bucket) {
        ReportUnregistered(key, "store");
        return false;
    }
    // The key parts are checked too, because the full key becomes a member name in the bucket's
    // JSON. Depth 1 stands for the bucket's own table.
    const char* why = JsonSerializer::IsValidUtf8(key) && JsonSerializer::IsValidUtf8(subKey)
                          ? Unstorable(value, 1)
                          : "a key that is not UTF-8 cannot be stored";
    if (why) {
        eng::Log::Error("Save data: bucket \"" + bucket->GetBucketKey() + "\", key " + Quote(key, subKey) + ": " + why +
                        "; nothing is stored");
        return false;
    }
    std::string scratch;
    const std::string_view fullKey = FullKey(key, subKey, scratch);
    // A table that load would refuse is not saved at all: refused here, the one value stays out
    // and everything else in the bucket keeps reaching the disk.
    const std::optional<std::size_t> size = bucket->JsonSizeWith(fullKey, value);
    // A table exactly at the limit is accepted. When no size is available, this test is skipped
    // and the value is stored.
    if (size && *size > Compression::MAX_DECOMPRESSED_SIZE) {
        const std::optional<std::string> encoded = JsonSerializer::JsonEncode(value);
        eng::Log::Error("Save data: bucket \"" + bucket->GetBucketKey() + "\", key " + Quote(key, subKey) +
                        ": the value is " + std::to_string(encoded ? encoded->size() : 0) +
                        " bytes of JSON, which makes the bucket's table " + std::to_string(*size) +
                        " bytes, over the " + std::to_string(Compression::MAX_DECOMPRESSED_SIZE) +
                        " that load reads; it is not stored and the previous value stays");
        return false;
    }
    // The move comes last because the size check and its message still need `value`. `fullKey` may
    // point into `scratch`, which is still alive here.
    bucket->SetValue(fullKey, std::move(value));
    return true;
}

void SaveDataManager::SetInt(std::string_view key, std::string_view subKey, int value) {
    // The result of SetValue is dropped here and in the other typed setters, so a caller learns of
    // a refusal only from the log.
    SetValue(key, subKey, JsonValue(static_cast<std::int32_t>(value)));
}

void SaveDataManager::SetLong(std::string_view key, std::string_view subKey, std::int64_t value) {
    // Reading JSON types a number by its length, so a 64-bit 5 would load as a 32-bit integer. As
    // the text "5" it keeps one type, the one GetLong expects.
    SetValue(key, subKey, JsonValue(std::to_string(value)));
}

void SaveDataManager::SetBool(std::string_view key, std::string_view subKey, bool value) {
    SetValue(key, subKey, JsonValue(static_cast<std::int32_t>(value ? 1 : 0)));
}

void SaveDataManager::SetFloat(std::string_view key, std::string_view subKey, float value) {
    SetValue(key, subKey, JsonValue(value));
}

void SaveDataManager::SetString(std::string_view key, std::string_view subKey,
                                const std::optional<std::string>& value) {
    // None is stored as null and does not delete the key, so GetString later returns none instead
    // of its default.
    SetValue(key, subKey, value ? JsonValue(*value) : JsonValue(nullptr));
}

void SaveDataManager::DeleteKey(std::string_view key, std::string_view subKey) {
    BucketBase* bucket = GetBucketForKey(key);
    if (!bucket) {
        ReportUnregistered(key, "delete");
        return;
    }
    std::string scratch;
    bucket->DeleteKey(FullKey(key, subKey, scratch));
}

void SaveDataManager::DeleteAll() {
    // The buckets and both maps stay, so registered keys can be written again straight away.
    for (const std::unique_ptr<BucketBase>& bucket : m_buckets) bucket->DeleteAll();
}

// ------------------------------------------------------------------ saving

bool SaveDataManager::SaveToDisk() {
    bool all = true;
    for (const std::unique_ptr<BucketBase>& bucket : m_buckets) {
        // A failure does not end the loop, so the remaining buckets still get written.
        if (bucket->SaveToDisk()) continue;
        all = false;
        // A bucket that cannot be written is a failed save like a failed flush: the run says so.
        eng::PlayerPrefs::Store().ReportSaveFailure(bucket->SaveError());
    }
    return all;
}

bool SaveDataManager::Save() {
    const bool written = SaveToDisk();
    // The flush stands on the left of && so that it runs even when a bucket failed. Swapped round,
    // one failed bucket would keep the others from being flushed.
    return eng::PlayerPrefs::Save() && written;
}

void SaveDataManager::DoOnAppPause(bool pause) {
    // Saves on the way into the background, since mobile systems can end a paused app without a
    // quit call. Resuming does nothing.
    if (pause) Save();
}

void SaveDataManager::DoOnAppQuit() { Save(); }

}  // namespace PLCore
