#pragma once
// A directory of its own under the system's temporary directory, removed on destruction (the
// throwaway data directory of the design arena and the kit gallery, so saves stay untouched).
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace game {

class TempDir {
public:
    explicit TempDir(const char* prefix = "lather-") {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
        if (mkdtemp(pattern.data())) m_path = pattern;
    }
    ~TempDir() {
        if (m_path.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace game
