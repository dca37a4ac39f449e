#pragma once
// The engine's key-value preferences store: typed entries (integer, float, text) kept in memory
// and written to one file in the data directory on Flush(). Not thread-safe: the engine and the
// game use it from the main thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace eng {

class Preferences {
public:
    using Value = std::variant<int, float, std::string>;

    // A file larger than this is not read (it is moved aside like any unusable file), and a
    // flush that would write one is refused. Bucket documents are bounded far below it.
    static constexpr std::uintmax_t MAX_FILE_SIZE = 32u * 1024u * 1024u;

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

    // Writes every entry to the file atomically when something changed since the file was last
    // written or read (a clean store writes nothing). Returns false (and logs) on an I/O failure;
    // the previous file stays intact in that case.
    bool Flush();
    // Whether the entries differ from what the file holds.
    bool IsDirty() const { return m_dirty; }

    // Save failures: a failed Flush() counts itself; layers above report theirs (a value that
    // could not be stored). Each one reaches onSaveFailure, if set.
    void ReportSaveFailure(const std::string& what);
    int SaveFailures() const { return m_saveFailures; }
    const std::string& LastSaveFailure() const { return m_lastSaveFailure; }
    std::function<void(const std::string& what)> onSaveFailure;
    // After each flush that wrote the file (a browser copies it on to lasting storage).
    std::function<void()> onWritten;

    // The copies KeepAside keeps next to the file may take this much in all, and be this many.
    static constexpr std::uintmax_t MAX_KEPT_ASIDE_BYTES = 64u * 1024u * 1024u;
    static constexpr int MAX_KEPT_ASIDE_FILES = 64;

    // Writes `bytes` durably to a new file "<file>.<label>.corrupt-<UTC time>" next to the
    // store's file, for data that is about to be replaced because it could not be read. A copy
    // of the same label with the same bytes is not made again: its path is returned (and
    // `existing` set). Returns the path, or nothing with `error` set: an in-memory store has
    // nowhere to put it, the copies would take more than MAX_KEPT_ASIDE_BYTES or
    // MAX_KEPT_ASIDE_FILES, or the write failed.
    std::optional<std::filesystem::path> KeepAside(std::string_view label, std::string_view bytes, std::string& error,
                                                   bool* existing = nullptr) const;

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
    bool m_dirty = false;
    int m_saveFailures = 0;
    std::string m_lastSaveFailure;
};

// An exclusive lock on a data directory for the life of the object: two game processes over one
// directory would overwrite each other's saves. The lock is the kernel's (flock on
// "<dir>/lather.lock"), so it goes with the process, also on a kill.
class DataDirLock {
public:
    // Failed: the directory cannot be made (saves fail too, and say so). Refused: the lock file
    // is a link, a directory or anything else that cannot be locked; the game must not run.
    enum class Result { Locked, HeldByAnother, Refused, Failed };
    // Creates the directory if needed. `error` says why on every result but Locked.
    static Result Acquire(const std::filesystem::path& dir, std::unique_ptr<DataDirLock>& out, std::string& error);
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;
    static std::filesystem::path LockFile(const std::filesystem::path& dir);

private:
    explicit DataDirLock(int fd) : m_fd(fd) {}
    int m_fd;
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
