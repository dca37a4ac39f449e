#pragma once
// One bucket of the persistent store: a string-keyed table of values kept as a single text entry
// of the platform preferences store, under the bucket's own key. The entry holds the document
//   {"compressed":true, "data":"<Base64 of GZip of the table's JSON>", "version":"0.0.1.0"}
// (members in any order). A document without "compressed", or with it false, is the older plain
// form and is the table itself; both load.
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/savedata/JsonValue.h"

namespace PLCore {

class BucketBase;
using KeyBucketMap = std::map<std::string, BucketBase*, std::less<>>;

class BucketBase {
public:
    static constexpr const char* KEY_VERSION = "version";
    static constexpr const char* KEY_DATA = "data";
    static constexpr const char* KEY_COMPRESSED = "compressed";
    // What the version query of the service package answers in this program: the project's
    // version, set once in the top CMakeLists.txt (also what `lather --version` prints).
    static constexpr const char* APPLICATION_VERSION = LATHER_VERSION;

    BucketBase() = default;
    virtual ~BucketBase() = default;
    BucketBase(const BucketBase&) = delete;
    BucketBase& operator=(const BucketBase&) = delete;

    // Registers the item keys this bucket owns, each mapped to this bucket. Subclasses call the
    // base first. A key another bucket registered already stays with that bucket (logged).
    virtual void AddKeys(KeyBucketMap& keyBucketDict);
    virtual void RemoveAnyOldKeys() {}
    virtual void TransferAnyKeysToAnotherBucket() {}
    // The bucket's key in the preferences store.
    virtual std::string GetBucketKey() const = 0;
    virtual void ProcessDataFromDisk() {}
    virtual void HandleLegacyServerData(const JsonTable& /*data*/) {}
    virtual void HandleBucketServerData(const JsonTable& /*data*/) {}
    virtual std::optional<std::string> CutLegacyKey(const std::string& /*fullKey*/) { return std::nullopt; }
    // Takes the server's 32-bit integer under param + append when both tables hold one there and
    // the server's is larger (marks the bucket dirty). Returns whether it was taken.
    virtual bool CompareKeysGreater(const JsonTable& serverData, const std::string& param, const std::string& append);

    const JsonTable& GetData() const { return m_data; }
    // The document a save would store (version, compressed, data), or none if it cannot be built.
    std::optional<JsonTable> GetCompressedData() const;
    // The text a save stores: the document's JSON, or the plain table's JSON if the document
    // cannot be built. None (with `why`) when the table cannot be written, or would not load:
    // JSON over Compression::MAX_DECOMPRESSED_SIZE, nesting past JsonSerializer::MAX_DEPTH.
    std::optional<std::string> BuildStoredText(std::string* why = nullptr) const;

    // Stores `value` under the full key and marks the bucket dirty.
    void SetValue(std::string_view key, JsonValue value);
    // The JSON size of the table with `value` under `key` (replacing what is there), or none when
    // the value cannot be written. The table's size is kept as a running total, so this costs
    // the size of the old and the new value, not of the whole table.
    std::optional<std::size_t> JsonSizeWith(std::string_view key, const JsonValue& value) const;
    // The stored value, or `defaultValue` (hasKey untouched) when the key is absent.
    const JsonValue* FindValue(std::string_view key) const;
    JsonValue GetValue(std::string_view key, JsonValue defaultValue, bool& hasKey) const;
    // Removes the key and marks the bucket dirty; an absent key changes nothing.
    void DeleteKey(std::string_view key);
    // Clears the table, deletes the preferences entry and marks the bucket dirty.
    void DeleteAll();

    // Writes the table if dirty, then clears the dirty flag. Returns false when the table could
    // not be written (the previous stored text is kept, the bucket stays dirty, SaveError says
    // why).
    bool SaveToDisk();
    const std::string& SaveError() const { return m_saveError; }
    // Replaces the table with what the preferences entry holds. Stored data that cannot be read
    // (text that does not decode, an entry that is not text) leaves the table empty, is copied
    // aside next to the preferences file (Preferences::KeepAside, once per distinct text) and
    // reported with the copy's path, and stays in the preferences store until this bucket is
    // saved. When no copy can be made the stored data is never replaced in this run (the
    // bucket's values live in memory only; reported as a save failure).
    void LoadFromDisk();
    // Copies entries of a server copy of this bucket's document that the local table lacks.
    void HandleServerData(const JsonTable& data);

    void SetRecievedServerDataFlag(bool recieved) { m_recievedRecentServerData = recieved; }
    bool GetRecievedServerDataFlag() const { return m_recievedRecentServerData; }

    bool NeedsSaveToDisk() const { return m_needsSaveToDisk; }
    // Whether the last load found stored text it could not read.
    bool LoadFailed() const { return m_loadFailed; }
    // Whether that text could not be copied aside, so that this run never saves over it.
    bool KeepsStoredText() const { return m_keepStored; }
    std::set<std::string>& KeysToIgnoreOnServerLoad() { return m_keysToIgnoreOnServerLoad; }

    // A document (or plain table) decoded to the bucket's table; none with `error` set when the
    // stored text is unusable.
    static std::optional<JsonTable> DecodeStoredText(std::string_view text, std::string& error);
    static std::optional<JsonTable> BuildDecompressedData(const JsonTable& document, std::string& error);

protected:
    void KeepUnreadable(std::string_view bytes, const std::string& what);
    // For ProcessDataFromDisk overrides: a stored on/off switch that is an integer other than
    // 0 or 1 (which reads as off) becomes 0, logged with its key and value.
    void NormalizeSwitch(const std::string& fullKey);
    // Changes to m_data other than through SetValue and DeleteKey call this.
    void ForgetJsonSize() { m_jsonSize.reset(); }
    // For AddKeys overrides: maps `key` to this bucket unless another bucket owns it.
    void RegisterKey(KeyBucketMap& keyBucketDict, const std::string& key);

    JsonTable m_data;
    // Keys to drop at load; nothing in this program creates or reads the set.
    std::optional<std::set<std::string>> m_keysToRemove;
    std::set<std::string> m_keysToIgnoreOnServerLoad;
    bool m_needsSaveToDisk = false;
    bool m_recievedRecentServerData = false;
    bool m_loadFailed = false;
    bool m_keepStored = false;
    std::string m_saveError;
    // The table's JSON size, when known.
    mutable std::optional<std::size_t> m_jsonSize;

private:
    std::size_t JsonSize() const;
};

}  // namespace PLCore
