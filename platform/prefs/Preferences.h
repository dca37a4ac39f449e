#pragma once
// The engine's key-value preferences store: typed entries (integer, float, text) kept in memory
// and written to one file in the data directory on Flush(). Not thread-safe: the engine and the
// game use it from the main thread.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace eng {

class Preferences {
public:
    using Value = std::variant<int, float, std::string>;

    // Loads `file` if it exists (see the .cpp for the format and the recovery rules).
    explicit Preferences(std::filesystem::path file);
    // An in-memory store that never touches the disk (tests, tools).
    Preferences();

    bool HasKey(const std::string& key) const;
    // A missing key, or one holding another type, reads as the default.
    int GetInt(const std::string& key, int defaultValue = 0) const;
    float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    std::optional<Value> Get(const std::string& key) const;

    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);
    void DeleteKey(const std::string& key);
    void DeleteAll();

    // Writes every entry to the file atomically. Returns false (and logs) on an I/O failure;
    // the previous file stays intact in that case.
    bool Flush();

    const std::filesystem::path& File() const { return m_file; }
    const std::map<std::string, Value>& Entries() const { return m_entries; }

    // The previous good copy kept next to `file` by Flush() ("<file>.bak").
    static std::filesystem::path BackupFile(const std::filesystem::path& file);

private:
    void Load();
    bool Put(const std::string& key, Value value);

    std::filesystem::path m_file;
    std::map<std::string, Value> m_entries;
    // Set when the file on disk was unusable and could not be moved aside: Flush() must not
    // replace it until it has been moved.
    bool m_mainNeedsMoveAside = false;
};

// Process-wide access to the store the engine opened at start-up (the game's code and services
// read and write preferences through this, as a phone engine's static API would).
class PlayerPrefs {
public:
    static void SetStore(Preferences* store);  // not owned; nullptr resets to an in-memory store
    static Preferences& Store();

    static bool HasKey(const std::string& key) { return Store().HasKey(key); }
    static int GetInt(const std::string& key, int d = 0) { return Store().GetInt(key, d); }
    static float GetFloat(const std::string& key, float d = 0.0f) { return Store().GetFloat(key, d); }
    static std::string GetString(const std::string& key, const std::string& d = "") {
        return Store().GetString(key, d);
    }
    static void SetInt(const std::string& key, int v) { Store().SetInt(key, v); }
    static void SetFloat(const std::string& key, float v) { Store().SetFloat(key, v); }
    static void SetString(const std::string& key, const std::string& v) { Store().SetString(key, v); }
    static void DeleteKey(const std::string& key) { Store().DeleteKey(key); }
    static void DeleteAll() { Store().DeleteAll(); }
    static bool Save() { return Store().Flush(); }
};

}  // namespace eng
