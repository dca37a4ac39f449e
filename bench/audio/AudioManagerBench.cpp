// Cost of the game's sound work in one 60 Hz frame: the manager's channels over the null
// backend (the mix included), with music looping and effects played the way gameplay does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "audio/AudioInterface.h"
#include "audio/AudioManager.h"
#include "bench/common/CountingAllocator.h"
#include "core/savedata/SaveDataManager.h"
#include "core/savedata/Umbrella.h"
#include "core/singletons/SceneSingleton.h"
#include "platform/audio/AudioSystem.h"
#include "platform/content/Resources.h"
#include "platform/core/World.h"
#include "tests/support/AudioSetup.h"

namespace {

struct Scene {
    Scene() {
        PLCore::ResetAllSingletonsForTests();
        PLCore::Umbrella::Reset();
        store.Initialise(nullptr);  // the package's buckets, in the in-memory preferences store
        PLCore::Umbrella::Instance().InitialiseCoreUmbrella(&store, nullptr, nullptr, nullptr, nullptr, nullptr);
        world.AddSystem(&audio);
        std::string why;
        iface = testkit::MakeAudioInterface(world, why);
        if (!iface) {
            std::fprintf(stderr, "audio interface: %s\n", why.c_str());
            std::abort();
        }
        manager.Initialise(iface);
        list = manager.AudioSoundList();
        manager.Play(list->MusicMain, PLAudio::AudioManager::CHANNEL_MUSIC, 0, true, true, nullptr, 1.0f);
    }
    ~Scene() { PLCore::Umbrella::Reset(); }
    PLCore::SaveDataManager store;
    eng::AudioSystem audio{eng::AudioBackendKind::Null};
    eng::World world;
    PLAudio::AudioManager manager;
    PLAudio::Interface::AudioInterface* iface = nullptr;
    const PLAudio::AudioSoundList* list = nullptr;
};

// A quiet frame: only the music plays.
void BM_FrameWithMusic(benchmark::State& state) {
    Scene scene;
    // Ten frames of warm-up keep start-up allocations out of the count taken next.
    for (int i = 0; i < 10; ++i) scene.world.Step(1.0f / 60.0f);
    const long long before = bench::Allocations();
    for (auto _ : state) scene.world.Step(1.0f / 60.0f);
    // An average over the timed frames: 5 allocations in 1000 frames would show as 0.005.
    state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(bench::Allocations() - before) /
                                                        static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FrameWithMusic);

// A busy frame: a forced effect with a callback (its clip-end routine) and a UI click one-shot.
void BM_FrameWithEffects(benchmark::State& state) {
    Scene scene;
    int ended = 0;
    // Counted from the first frame with no warm-up, so one-off allocations are spread over the
    // iterations.
    const long long before = bench::Allocations();
    for (auto _ : state) {
        // The callback holds a reference to `ended`, which therefore has to outlive the stepping
        // loop.
        scene.manager.Play(
            scene.list->ButtonPositive, PLAudio::AudioManager::CHANNEL_SFX, 0, true, false, [&ended] { ++ended; },
            1.0f);
        scene.manager.PlayOneShot(scene.list->AutoButton, PLAudio::AudioManager::CHANNEL_SFX, 1.0f, 1.0f);
        // Both sounds are requested before the step, so their cost falls in the same measured
        // frame. Each step advances the world by 1/60 s, however long the iteration really takes.
        scene.world.Step(1.0f / 60.0f);
    }
    // Keeps the compiler from discarding the counter, which nothing else reads.
    benchmark::DoNotOptimize(ended);
    state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(bench::Allocations() - before) /
                                                        static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FrameWithEffects);

}  // namespace
