#pragma once
// The persistent store: the buckets, the map from every registered item key to the bucket that
// owns it, typed reads and writes by item key and optional sub key, and the load/save cycle
// against the platform preferences store (eng::PlayerPrefs).
//
// A value lives under the full key: the item key immediately followed by the sub key ("" means
// the item key alone). The bucket is chosen by the item key alone.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/savedata/BucketBase.h"
#include "core/savedata/JsonValue.h"

namespace PLCore {

// How one element of a stored list or dictionary becomes a value and back.
//   int          32-bit integer         float   number (a whole float comes back as an integer)
//   int64_t      decimal text, like SetLong, so every value reads back exactly
//   bool         true / false           std::string  text
template <class T>
struct SaveValueTraits;

template <>
struct SaveValueTraits<int> {
    static JsonValue ToValue(int v) { return JsonValue(static_cast<std::int32_t>(v)); }
    static std::optional<int> FromValue(const JsonValue& v);
};
template <>
struct SaveValueTraits<std::int64_t> {
    static JsonValue ToValue(std::int64_t v) { return JsonValue(std::to_string(v)); }
    static std::optional<std::int64_t> FromValue(const JsonValue& v);
};
template <>
struct SaveValueTraits<float> {
    static JsonValue ToValue(float v) { return JsonValue(v); }
    static std::optional<float> FromValue(const JsonValue& v);
};
template <>
struct SaveValueTraits<bool> {
    static JsonValue ToValue(bool v) { return JsonValue(v); }
    static std::optional<bool> FromValue(const JsonValue& v);
};
template <>
struct SaveValueTraits<std::string> {
    static JsonValue ToValue(const std::string& v) { return JsonValue(v); }
    static std::optional<std::string> FromValue(const JsonValue& v);
};

class SaveDataManager {
public:
    // The project's bucket provider.
    class IDelegate {
    public:
        virtual ~IDelegate() = default;
        // Append the project's own buckets.
        virtual void CreateProjectBuckets(std::vector<std::unique_ptr<BucketBase>>& bucketsToAdd) = 0;
    };

    // Stored shapes of lists and dictionaries (a table member holding one of these):
    //   list        {"savedList":[e0, e1, ...]}
    //   dictionary  {"key":[k0, k1, ...], "value":[v0, v1, ...]}   (parallel lists, key order)
    template <class T>
    struct ListSaveHolder {
        std::vector<T> savedList;
    };
    template <class K, class V>
    struct TemplateDictionary {
        std::vector<K> key;
        std::vector<V> value;
    };

    SaveDataManager() = default;
    virtual ~SaveDataManager() = default;
    SaveDataManager(const SaveDataManager&) = delete;
    SaveDataManager& operator=(const SaveDataManager&) = delete;

    // Creates the buckets, registers their keys and loads them. Once, from start-up.
    void Initialise(IDelegate* del);

    int GetInt(std::string_view key, std::string_view subKey, int defaultValue) const;
    std::int64_t GetLong(std::string_view key, std::string_view subKey, std::int64_t defaultValue) const;
    bool GetBool(std::string_view key, std::string_view subKey, bool defaultValue) const;
    float GetFloat(std::string_view key, std::string_view subKey, float defaultValue) const;
    // None stands for a stored (or default) null.
    std::optional<std::string> GetString(std::string_view key, std::string_view subKey,
                                         const std::optional<std::string>& defaultValue) const;

    void SetInt(std::string_view key, std::string_view subKey, int value);
    void SetLong(std::string_view key, std::string_view subKey, std::int64_t value);
    void SetBool(std::string_view key, std::string_view subKey, bool value);
    // A value that is not finite cannot be stored and is refused (logged); so is text, a key or
    // a sub key that is not UTF-8 (the stored form could not give it back), and anything load
    // would refuse: nesting past JsonSerializer::MAX_DEPTH, or a value that makes the bucket's
    // table more JSON than Compression::MAX_DECOMPRESSED_SIZE. The previous value stays.
    void SetFloat(std::string_view key, std::string_view subKey, float value);
    void SetString(std::string_view key, std::string_view subKey, const std::optional<std::string>& value);
    // Stores a raw value under the full key of a registered item key; false (logged) otherwise.
    bool SetValue(std::string_view key, std::string_view subKey, JsonValue value);

    // An absent key reads as an empty list / map; a stored value of another shape is logged and
    // reads as empty too.
    template <class T>
    std::vector<T> GetList(std::string_view key, std::string_view subKey) const;
    template <class T>
    void SetList(std::string_view key, std::string_view subKey, const std::vector<T>& value);
    template <class K, class V>
    std::map<K, V> GetDictionary(std::string_view key, std::string_view subKey) const;
    template <class K, class V>
    void SetDictionary(std::string_view key, std::string_view subKey, const std::map<K, V>& value);

    // SaveToDisk, then flush the preferences store. False when either failed (each failure is
    // logged and reported to the preferences store's save-failure count).
    bool Save();
    void DoOnAppPause(bool pause);
    void DoOnAppQuit();
    void DeleteKey(std::string_view key, std::string_view subKey);
    void DeleteAll();
    void LoadFromDisk();
    // Writes every dirty bucket to the preferences store (no flush). False when a bucket could
    // not be written (reported as a save failure).
    bool SaveToDisk();

    virtual bool WantsServerTransfer() { return false; }

    BucketBase* GetBucketForKey(std::string_view key) const;
    BucketBase* GetBucketByStorageKey(std::string_view bucketKey) const;
    const std::vector<std::unique_ptr<BucketBase>>& GetBuckets() const { return m_buckets; }
    bool IsInitialised() const { return m_initialised; }

protected:
    virtual void CreateBuckets();
    virtual void TransferAnyDataBetweenBuckets();
    void AddBucket(std::unique_ptr<BucketBase> bucket, bool allowReplaceBucket);
    void CreateBucketDictionary();
    void RemoveAnyOldKeys();

private:
    // The stored value under the full key, or none; `bucket` receives the owner (none when the
    // item key is not registered).
    const JsonValue* Find(std::string_view key, std::string_view subKey, BucketBase*& bucket,
                          std::string& fullKeyScratch) const;
    void ReportMismatch(const BucketBase& bucket, std::string_view key, std::string_view subKey, const JsonValue& value,
                        const char* wanted) const;
    void ReportUnregistered(std::string_view key, const char* operation) const;
    static std::string_view FullKey(std::string_view key, std::string_view subKey, std::string& scratch);
    const JsonValue* FindShaped(std::string_view key, std::string_view subKey, const char* member,
                                BucketBase*& bucket) const;
    template <class T>
    bool ReadElements(const JsonValue& list, std::vector<T>& out) const;

    IDelegate* m_delegate = nullptr;
    KeyBucketMap m_keyBucketDict;
    std::map<std::string, BucketBase*, std::less<>> m_storageKeyBucketDict;
    std::vector<std::unique_ptr<BucketBase>> m_buckets;
    bool m_initialised = false;
};

// ------------------------------------------------------------------ templates

template <class T>
bool SaveDataManager::ReadElements(const JsonValue& list, std::vector<T>& out) const {
    if (!list.IsList()) return false;
    out.clear();
    out.reserve(list.AsList().size());
    for (const JsonValue& element : list.AsList()) {
        std::optional<T> v = SaveValueTraits<T>::FromValue(element);
        if (!v) return false;
        out.push_back(std::move(*v));
    }
    return true;
}

template <class T>
std::vector<T> SaveDataManager::GetList(std::string_view key, std::string_view subKey) const {
    BucketBase* bucket = nullptr;
    const JsonValue* holder = FindShaped(key, subKey, "savedList", bucket);
    std::vector<T> result;
    if (!holder) return result;
    if (!ReadElements(holder->AsTable().find("savedList")->second, result)) {
        ReportMismatch(*bucket, key, subKey, *holder, "list of the requested element type");
        result.clear();
    }
    return result;
}

template <class T>
void SaveDataManager::SetList(std::string_view key, std::string_view subKey, const std::vector<T>& value) {
    JsonList elements;
    elements.reserve(value.size());
    for (const T& element : value) elements.push_back(SaveValueTraits<T>::ToValue(element));
    JsonTable holder;
    holder.emplace("savedList", JsonValue(std::move(elements)));
    SetValue(key, subKey, JsonValue(std::move(holder)));
}

template <class K, class V>
std::map<K, V> SaveDataManager::GetDictionary(std::string_view key, std::string_view subKey) const {
    BucketBase* bucket = nullptr;
    const JsonValue* holder = FindShaped(key, subKey, "key", bucket);
    std::map<K, V> result;
    if (!holder) return result;
    std::vector<K> keys;
    std::vector<V> values;
    const auto valueMember = holder->AsTable().find("value");
    const bool ok = valueMember != holder->AsTable().end() &&
                    ReadElements(holder->AsTable().find("key")->second, keys) &&
                    ReadElements(valueMember->second, values) && keys.size() == values.size();
    if (!ok) {
        ReportMismatch(*bucket, key, subKey, *holder, "dictionary of the requested types");
        return result;
    }
    for (std::size_t i = 0; i < keys.size(); ++i) result.insert_or_assign(std::move(keys[i]), std::move(values[i]));
    return result;
}

template <class K, class V>
void SaveDataManager::SetDictionary(std::string_view key, std::string_view subKey, const std::map<K, V>& value) {
    JsonList keys;
    JsonList values;
    keys.reserve(value.size());
    values.reserve(value.size());
    for (const auto& [k, v] : value) {
        keys.push_back(SaveValueTraits<K>::ToValue(k));
        values.push_back(SaveValueTraits<V>::ToValue(v));
    }
    JsonTable holder;
    holder.emplace("key", JsonValue(std::move(keys)));
    holder.emplace("value", JsonValue(std::move(values)));
    SetValue(key, subKey, JsonValue(std::move(holder)));
}

}  // namespace PLCore
