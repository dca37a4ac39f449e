// The counters rewrite their label on every tick that moves the shown number (every 0.03 s by
// default) and each upgrade button formats a price and an effect on every money change, so
// these are the formatting calls the game makes most.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/format/Format.h"
#include "economy/UpgradeData.h"

namespace {

void BM_CounterLabel(benchmark::State& state) {
    std::int64_t money = 1'234'567;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PLGameplay::Format("{0:n0}", money));
        ++money;
    }
}
BENCHMARK(BM_CounterLabel);

void BM_UpgradePriceLabel(benchmark::State& state) {
    PLGameplay::UpgradeData data;
    data.SetUpgradeCostObject({true, false, 100, 1.5f});
    int level = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(data.GetCostFormatted(level, "#,##0"));
        level = (level + 1) % 20;
    }
}
BENCHMARK(BM_UpgradePriceLabel);

void BM_UpgradeValueLabel(benchmark::State& state) {
    PLGameplay::UpgradeData data;
    data.SetUpgradeValueObject({true, false, 1.0f, 1.1f});
    int level = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(data.GetValueFormatted(level));
        level = (level + 1) % 20;
    }
}
BENCHMARK(BM_UpgradeValueLabel);

}  // namespace
