#include "core/savedata/BucketBase.h"

#include "core/savedata/Compression.h"
#include "core/savedata/JsonSerializer.h"
#include "platform/core/Log.h"
#include "platform/prefs/Preferences.h"

namespace PLCore {

void BucketBase::AddKeys(KeyBucketMap& /*keyBucketDict*/) {}

void BucketBase::RegisterKey(KeyBucketMap& keyBucketDict, const std::string& key) {
    const auto [it, inserted] = keyBucketDict.emplace(key, this);
    if (!inserted && it->second != this) {
        // Keeping the first owner lets every other key still load and save.
        eng::Log::Error("Save data: item key \"" + key + "\" of bucket \"" + GetBucketKey() +
                        "\" is already registered by bucket \"" + it->second->GetBucketKey() +
                        "\"; it stays there");
    }
}

bool BucketBase::CompareKeysGreater(const JsonTable& serverData, const std::string& param,
                                    const std::string& append) {
    const std::string key = param + append;
    const auto server = serverData.find(key);
    const auto local = m_data.find(key);
    if (server == serverData.end() || local == m_data.end()) return false;
    if (!server->second.IsInt() || !local->second.IsInt()) return false;
    if (server->second.AsInt() <= local->second.AsInt()) return false;
    local->second = server->second;
    m_needsSaveToDisk = true;
    return true;
}

std::optional<JsonTable> BucketBase::GetCompressedData() const {
    std::optional<std::string> json = JsonSerializer::JsonEncode(JsonValue(m_data));
    if (!json) return std::nullopt;
    std::optional<std::string> gzip = Compression::GZipCompress(*json);
    if (!gzip) return std::nullopt;
    JsonTable document;
    document.emplace(KEY_VERSION, JsonValue(APPLICATION_VERSION));
    document.emplace(KEY_COMPRESSED, JsonValue(true));
    document.emplace(KEY_DATA, JsonValue(Compression::Base64Encode(*gzip)));
    return document;
}

std::optional<std::string> BucketBase::BuildStoredText() const {
    if (std::optional<JsonTable> document = GetCompressedData()) {
        if (std::optional<std::string> text = JsonSerializer::JsonEncode(JsonValue(std::move(*document)))) {
            return text;
        }
    }
    return JsonSerializer::JsonEncode(JsonValue(m_data));
}

void BucketBase::SetValue(std::string_view key, JsonValue value) {
    const auto it = m_data.find(key);
    if (it != m_data.end()) {
        it->second = std::move(value);
    } else {
        m_data.emplace(std::string(key), std::move(value));
    }
    m_needsSaveToDisk = true;
}

const JsonValue* BucketBase::FindValue(std::string_view key) const {
    const auto it = m_data.find(key);
    return it == m_data.end() ? nullptr : &it->second;
}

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
    m_data.erase(it);
    m_needsSaveToDisk = true;
}

void BucketBase::DeleteAll() {
    m_data.clear();
    eng::PlayerPrefs::DeleteKey(GetBucketKey());
    m_needsSaveToDisk = true;
    m_loadFailed = false;
}

bool BucketBase::SaveToDisk() {
    if (!m_needsSaveToDisk) return true;
    std::optional<std::string> text = BuildStoredText();
    if (!text) {
        // Storing nothing keeps the last good copy; the bucket stays dirty so a later save
        // retries once the value that cannot be written is replaced.
        eng::Log::Error("Save data: bucket \"" + GetBucketKey() +
                        "\" holds a value that cannot be written; its stored copy is unchanged");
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

std::optional<JsonTable> BucketBase::BuildDecompressedData(const JsonTable& document,
                                                           std::string& error) {
    const auto compressed = document.find(KEY_COMPRESSED);
    if (compressed == document.end() || !compressed->second.IsBool() ||
        !compressed->second.AsBool()) {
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
    std::optional<std::string> json = Compression::GZipDecompress(*gzip, Compression::MAX_DECOMPRESSED_SIZE, &inflateError);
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

void BucketBase::LoadFromDisk() {
    m_loadFailed = false;
    const std::string key = GetBucketKey();
    const std::string text = eng::PlayerPrefs::GetString(key);
    if (!text.empty()) {
        std::string error;
        if (std::optional<JsonTable> table = DecodeStoredText(text, error)) {
            m_data = std::move(*table);
        } else {
            // Not dirty: the unreadable text stays stored until this bucket is written again.
            m_data.clear();
            m_loadFailed = true;
            eng::Log::Error("Save data: bucket \"" + key + "\" could not be loaded (" + error +
                            "); it starts empty and its stored text is kept");
        }
    }
    ProcessDataFromDisk();
}

void BucketBase::HandleServerData(const JsonTable& data) {
    std::string error;
    std::optional<JsonTable> server = BuildDecompressedData(data, error);
    if (!server) {
        eng::Log::Error("Save data: server copy of bucket \"" + GetBucketKey() +
                        "\" could not be read (" + error + ")");
        return;
    }
    for (const auto& [key, value] : *server) {
        if (m_data.find(key) != m_data.end()) continue;
        if (m_keysToIgnoreOnServerLoad.count(key) != 0) continue;
        m_data.emplace(key, value);
        m_needsSaveToDisk = true;
    }
    HandleBucketServerData(*server);
}

}  // namespace PLCore
