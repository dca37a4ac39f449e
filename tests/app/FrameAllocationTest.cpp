// The real game scene, run headless by the application loop with the scripted player, counting
// every heap allocation at malloc (Bullet and the C libraries do not use operator new): once a
// phase has settled, its frames (the start screen idling, soaping, washing) allocate nothing, the
// scripted player's own work included. Frames in which something comes or goes (a sud bursts back
// to the pool, a coin is made) are counted and printed. Only the test's own bookkeeping between
// frames is left out.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "bench/common/CountingAllocator.h"
#include "gameplay/cleaning/CleaningTarget.h"
#include "gameplay/cleaning/Sud.h"
#include "platform/backend/Application.h"
#include "platform/content/SceneManager.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "tests/support/GameLaunch.h"

namespace {

const char* PhaseName(game::Autoplay::Phase p) {
    switch (p) {
        case game::Autoplay::Phase::WaitStartScreen: return "start screen";
        case game::Autoplay::Phase::BuyUpgrades: return "buying upgrades";
        case game::Autoplay::Phase::Soaping: return "soaping";
        case game::Autoplay::Phase::Washing: return "washing";
        case game::Autoplay::Phase::Collect: return "collect";
        case game::Autoplay::Phase::WaitNextLevel: return "next level";
        case game::Autoplay::Phase::Done: return "done";
        case game::Autoplay::Phase::Failed: return "failed";
    }
    return "?";
}

// Frames counted per phase, and those that allocated, after `settle` frames of each phase.
struct PhaseCount {
    int frames = 0;
    int eventful = 0;  // frames in which objects came or went, or a sud burst
    struct Allocating {
        int frame;
        long long allocations;
        bool eventful;
    };
    std::vector<Allocating> allocating;
};

TEST(FrameAllocationTest, SettledIdleSoapingAndWashingFramesOfTheGameAndItsPlayerAllocateNothing) {
    if (!bench::kCounting) GTEST_SKIP() << "the sanitizer owns malloc in this build";
    testkit::FreshGame fresh("allocations");

    // The phases a player spends most frames in; the first second and a half of each may set
    // things up (the hose glides in a second after soaping ends).
    constexpr int kSettle = 90;
    std::map<game::Autoplay::Phase, PhaseCount> counts;
    eng::LogCapture log;
    {
        eng::AppOptions options;
        options.headless = true;
        options.dataDir = fresh.DataDir();
        options.fixedFrameTime = 1.0f / 60.0f;
        testkit::GameLaunch launch(options);
        eng::Application& app = launch.App();
        ASSERT_TRUE(launch.Start());
        game::AutoplayOptions autoplayOptions;
        autoplayOptions.levels = 1;
        game::Autoplay autoplay(autoplayOptions);
        autoplay.onLevelLine = [](const std::string&) {};
        autoplay.Attach(app);
        // The idle start screen first: the player waits three seconds before playing.
        int frame = 0, idleFrames = 180, phaseFrames = 0;
        game::Autoplay::Phase phase = game::Autoplay::Phase::Done;
        long long afterDriver = -1;
        // What changes when something comes or goes: the objects in the scene, the suds left.
        auto objects = [] {
            std::vector<eng::Transform*> all;
            if (eng::World* w = eng::World::Current())
                for (const auto& root : w->Roots()) root->GetComponentsInChildren(all, true);
            return all.size();
        };
        auto suds = [] {
            CleaningTarget* target = Sud::CurrentCleaningTarget();
            return target ? target->GetNumSuds() : -1;
        };
        size_t objectsBefore = 0;
        int sudsBefore = -1;
        bool changedLastFrame = false;
        auto drive = app.beforeFrame;
        app.beforeFrame = [&](eng::Application& a) {
            const long long now = bench::Allocations();
            const game::Autoplay::Phase current =
                idleFrames > 0 ? game::Autoplay::Phase::WaitStartScreen : autoplay.GetPhase();
            // (Counting the scene allocates; it is done outside the counted window.)
            const size_t objectsNow = objects();
            const int sudsNow = suds();
            // A frame in which the player moved to another phase belongs to neither.
            if (afterDriver >= 0 && phaseFrames >= kSettle && current == phase) {
                PhaseCount& c = counts[phase];
                const bool changed = objectsNow != objectsBefore || sudsNow != sudsBefore;
                // The frame after a change draws what changed for the first time.
                const bool eventful = changed || changedLastFrame;
                ++c.frames;
                if (eventful) ++c.eventful;
                if (now != afterDriver) c.allocating.push_back({frame, now - afterDriver, eventful});
                changedLastFrame = changed;
            }
            if (current != phase) {
                phase = current;
                phaseFrames = 0;
            }
            ++phaseFrames;
            ++frame;
            objectsBefore = objectsNow;
            sudsBefore = sudsNow;
            // From here to the next frame's start: the scripted player's work and the frame.
            afterDriver = bench::Allocations();
            if (idleFrames > 0) --idleFrames;
            else if (drive) drive(a);
        };
        ASSERT_TRUE(eng::SceneManager::LoadScene("Game"));
        EXPECT_EQ(app.Run(), 0);
        EXPECT_TRUE(autoplay.Finished() && !autoplay.Failed()) << autoplay.FailureReason();
    }
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << log.Text();

    using Phase = game::Autoplay::Phase;
    for (Phase p : {Phase::WaitStartScreen, Phase::Soaping, Phase::Washing}) {
        const PhaseCount& c = counts[p];
        // Every phase is long enough to be measured; washing bursts suds in many of its frames.
        EXPECT_GT(c.frames, 60) << PhaseName(p);
        if (p == Phase::Washing) {
            EXPECT_GT(c.eventful, 10);
        }
        std::string which;
        int steadyAllocating = 0, eventfulAllocating = 0;
        long long eventfulAllocations = 0;
        for (const PhaseCount::Allocating& a : c.allocating) {
            if (a.eventful) {
                ++eventfulAllocating;
                eventfulAllocations += a.allocations;
                continue;
            }
            if (++steadyAllocating <= 12)
                which += " frame " + std::to_string(a.frame) + ": " + std::to_string(a.allocations) + ";";
        }
        std::printf("%s: %d settled frames, %d with something coming or going, of which %d allocated (%lld in all)\n",
                    PhaseName(p), c.frames, c.eventful, eventfulAllocating, eventfulAllocations);
        // Steady frames, the scripted player's work included, allocate nothing.
        EXPECT_EQ(steadyAllocating, 0) << PhaseName(p) << ": " << steadyAllocating << " of " << c.frames - c.eventful
                                       << " steady frames allocated:" << which;
    }
}

}  // namespace
