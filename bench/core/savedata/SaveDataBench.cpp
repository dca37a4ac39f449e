// Facade reads and writes, saves with every bucket dirty and with none, and loading the six
// buckets from a full preferences store. The preferences store is in memory, so the figures are
// the store's own work (encoding, compression, decoding), not disk I/O.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/savedata/Buckets.h"
#include "core/savedata/Pelloc.h"
#include "core/savedata/ProjectSaveData.h"
#include "platform/prefs/Preferences.h"

using PLCore::Pelloc;
using PLCore::SaveDataManager;
using PLCore::Umbrella;

namespace {

// Times key writes and reads through the static facade, saves, and a full load, each against a
// preferences store local to the benchmark. A `Run` connects that store, a save manager and the
// facade, so it must exist before the first facade call and go out of scope before the preferences
// do. Setters change values held by the manager, and a save passes the changed buckets on to the
// preferences. This project object is shared by every manager created here and, being global,
// outlives them all.
ProjectSaveDataInterface g_project;

// One run of the program: a store over `prefs`, reachable through the facade.
struct Run {
    // The preferences must be set before `Initialise`, which loads the buckets from them. The
    // facade comes last because it is handed the finished manager as a raw pointer, while `store`
    // keeps ownership.
    explicit Run(eng::Preferences& prefs) {
        eng::PlayerPrefs::SetStore(&prefs);
        store = std::make_unique<SaveDataManager>();
        store->Initialise(&g_project);
        Umbrella::Reset();
        Umbrella::Instance().InitialiseCoreUmbrella(store.get(), nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    ~Run() {
        // This body runs before the member `store` is destroyed, so the facade is reset while the
        // manager it was given still exists.
        Umbrella::Reset();
        eng::PlayerPrefs::SetStore(nullptr);
    }
    std::unique_ptr<SaveDataManager> store;
};

// Every registered key holds a value of its kind; the upgrade keys hold both upgrades.
void FillEveryBucket() {
    using namespace PLCore;
    Pelloc::SetString(BucketDevice::VENDOR_ID, std::string("3f2c9a7e-1b4d-4c8e-9f00-5a6b7c8d9e0f"));
    // Gives the six counters distinct values: 100 for the first key, 200 for the second, up to
    // 600.
    int n = 1;
    for (const char* key : {BucketUseStats::SESSION_COUNT, BucketUseStats::BOOT_COUNT,
                            BucketUseStats::SESSION_COUNT_THIS_VERSION, BucketUseStats::BOOT_COUNT_THIS_VERSION,
                            BucketUseStats::TOTAL_NUMBER_OF_PLAYS, BucketUseStats::INTERSTITIALS_WATCHED}) {
        Pelloc::SetInt(key, 100 * n++);
    }
    Pelloc::SetLong(BucketUseStats::INSTALL_TIME, 1766492000123);
    Pelloc::SetLong(BucketUseStats::SESSION_FINISHED_TIME_STAMP, 1766495000456);
    Pelloc::SetFloat(BucketUseStats::ACCUMULATIVE_SESSION_TIME, 12345.678f);
    Pelloc::SetString(BucketUseStats::CURRENT_INSTALL_VERSION, std::string("0.0.1.0"));
    Pelloc::SetString(BucketUseStats::ORIGINAL_INSTALL_VERSION, std::string("0.0.0.9"));
    Pelloc::SetBool(BucketAudio::MUSIC_ENABLED, true);
    Pelloc::SetBool(BucketAudio::SFX_ENABLED, false);
    Pelloc::SetBool(BucketHaptic::HAPTIC_ENABLED, true);
    // This amount does not fit in 32 bits, hence the long setter.
    Pelloc::SetLong(BucketGameplaySubmodule::SIMPLE_BANK_MONEY, 12345678901234);
    Pelloc::SetInt(BucketGameplaySubmodule::PROGRESS_MANAGER_LEVEL, 87);
    Pelloc::SetInt(BucketGameplaySubmodule::WHILE_AWAY_TIME_STAMP, 1766495000);
    for (const char* upgrade : {"upgrade_spray", "upgrade_coins"}) {
        Pelloc::SetInt(BucketGameplaySubmodule::UPGRADE_MANAGER_UPGRADE, 12, upgrade);
        Pelloc::SetBool(BucketGameplaySubmodule::UPGRADE_PURCHASED, true, upgrade);
    }
    Pelloc::SetInt(BucketGameplay::SAMPLE_KEY, 1);
}

void BM_PellocSetInt(benchmark::State& state) {
    eng::Preferences prefs;
    Run run(prefs);
    int level = 0;
    // The level rises on each pass, so no write repeats the value already stored. Nothing is saved
    // inside the loop, which keeps encoding and compression out of the figure.
    for (auto _ : state) Pelloc::SetInt("progress_manager_level", ++level);
    benchmark::DoNotOptimize(level);
}
BENCHMARK(BM_PellocSetInt);

void BM_PellocGetInt(benchmark::State& state) {
    eng::Preferences prefs;
    Run run(prefs);
    // Stored first so that the timed reads find 87 rather than fall back to the default 0.
    Pelloc::SetInt("progress_manager_level", 87);
    for (auto _ : state) benchmark::DoNotOptimize(Pelloc::GetInt("progress_manager_level", 0));
}
BENCHMARK(BM_PellocGetInt);

void BM_PellocSetIntSubKey(benchmark::State& state) {
    eng::Preferences prefs;
    Run run(prefs);
    int level = 0;
    for (auto _ : state) Pelloc::SetInt("upgrade_manager_upgrade", ++level, "upgrade_spray");
}
BENCHMARK(BM_PellocSetIntSubKey);

void BM_PellocGetIntSubKey(benchmark::State& state) {
    eng::Preferences prefs;
    Run run(prefs);
    Pelloc::SetInt("upgrade_manager_upgrade", 3, "upgrade_spray");
    for (auto _ : state) benchmark::DoNotOptimize(Pelloc::GetInt("upgrade_manager_upgrade", 0, "upgrade_spray"));
}
BENCHMARK(BM_PellocGetIntSubKey);

void BM_SaveEveryBucketDirty(benchmark::State& state) {
    eng::Preferences prefs;
    Run run(prefs);
    FillEveryBucket();
    for (auto _ : state) {
        // A save leaves the buckets clean, so they are refilled before each one, with the clock
        // stopped to keep the setters out of the result.
        state.PauseTiming();
        FillEveryBucket();  // marks all six buckets dirty
        state.ResumeTiming();
        Pelloc::Save();
    }
}
BENCHMARK(BM_SaveEveryBucketDirty)->Unit(benchmark::kMicrosecond);

void BM_SaveNothingDirty(benchmark::State& state) {
    eng::Preferences prefs;
    Run run(prefs);
    FillEveryBucket();
    // Flushes the fill, so the timed saves start with no bucket dirty.
    Pelloc::Save();
    for (auto _ : state) Pelloc::Save();
}
BENCHMARK(BM_SaveNothingDirty)->Unit(benchmark::kMicrosecond);

void BM_LoadSixBucketsFromAFullStore(benchmark::State& state) {
    eng::Preferences prefs;
    {
        Run run(prefs);
        FillEveryBucket();
        Pelloc::Save();
    }
    // The end of the block above cleared the store pointer, but `prefs` still holds the saved
    // entries, so it is connected again without a facade.
    eng::PlayerPrefs::SetStore(&prefs);
    for (auto _ : state) {
        // A new manager per pass makes every load start from nothing; its construction and
        // destruction are timed too.
        SaveDataManager store;
        store.Initialise(&g_project);
        benchmark::DoNotOptimize(store.GetBuckets().size());
    }
    eng::PlayerPrefs::SetStore(nullptr);
    state.counters["stored_bytes"] = [&] {
        double bytes = 0;
        for (const auto& [key, value] : prefs.Entries()) {
            // Only string values count towards the total; keys and entries of other types are left
            // out.
            if (const auto* text = std::get_if<std::string>(&value)) bytes += static_cast<double>(text->size());
        }
        return bytes;
    }();
}
BENCHMARK(BM_LoadSixBucketsFromAFullStore)->Unit(benchmark::kMicrosecond);

}  // namespace
