/*
 * Gives each test an empty directory under the system temp path, plus helpers that read and write
 * whole files as raw bytes. The fixture makes the directory before the test body and deletes it
 * afterwards; file is just a path in it, so it does not exist until something writes there.
 */
#pragma once
// A scratch directory per test, removed afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace prefs_test {

inline std::filesystem::path MakeTempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "lather-prefs-" + std::to_string(::getpid()) + "-";
    if (info) name += std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name) {
        // Parameterised test names contain '/', which would otherwise turn one directory into
        // nested ones.
        if (c == '/') c = '_';
    }
    auto dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = MakeTempDir();
        file = dir / "prefs.json";
    }
    void TearDown() override {
        // The error_code overload keeps a failed delete from throwing.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
    std::filesystem::path file;
};

}  // namespace prefs_test
