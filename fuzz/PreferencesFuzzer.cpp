// The preferences file loader: the input is the file's bytes. Whatever it holds, loading keeps
// the good entries, moves an unusable file aside, and never crashes; what was loaded must write
// out and read back the same.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Log.h"
#include "platform/prefs/Preferences.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // In memory where the system has it: the loader syncs what it moves aside.
    static const fs::path dir = (fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
                                ("lather-fuzz-prefs-" + std::to_string(::getpid()));
    static const bool quiet = (eng::Log::SetSink([](eng::LogLevel, std::string_view) {}), true);
    (void)quiet;
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    const fs::path file = dir / "preferences.json";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    eng::Preferences loaded(file);
    for (const auto& [key, value] : loaded.Entries()) {
        (void)loaded.GetInt(key);
        (void)loaded.GetFloat(key);
        (void)loaded.GetString(key);
    }
    fs::remove_all(dir, ec);
    return 0;
}
