// Cost of a save (the game flushes at every pause and quit) and of the load at start-up, for a
// store of the game's size and a much larger one.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "platform/core/Log.h"
#include "platform/prefs/Preferences.h"

namespace fs = std::filesystem;

namespace {

struct ScratchDir {
    ScratchDir() : path(fs::temp_directory_path() / ("lather-prefs-bench-" + std::to_string(::getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

void Fill(eng::Preferences& prefs, int entries) {
    for (int i = 0; i < entries; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 3) {
            case 0: prefs.SetInt("int." + n, i); break;
            case 1: prefs.SetFloat("float." + n, static_cast<float>(i) / 7.0f); break;
            // Bucket documents are long Base64 texts.
            default: prefs.SetString("text." + n, std::string(400, static_cast<char>('A' + i % 26))); break;
        }
    }
}

void BM_Flush(benchmark::State& state) {
    ScratchDir dir;
    eng::Preferences prefs(dir.path / "prefs.json");
    Fill(prefs, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (!prefs.Flush()) state.SkipWithError("flush failed");
    }
}
BENCHMARK(BM_Flush)->Arg(16)->Arg(1024)->Unit(benchmark::kMicrosecond);

void BM_Load(benchmark::State& state) {
    ScratchDir dir;
    const fs::path file = dir.path / "prefs.json";
    {
        eng::Preferences prefs(file);
        Fill(prefs, static_cast<int>(state.range(0)));
        if (!prefs.Flush()) state.SkipWithError("flush failed");
    }
    for (auto _ : state) {
        eng::Preferences loaded(file);
        benchmark::DoNotOptimize(loaded.Entries().size());
    }
}
BENCHMARK(BM_Load)->Arg(16)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace
