// Seeing where you aim, on the game's own frames while the scripted finger washes the first
// level: a marker sits where the water lands, the water jet shows in every spraying frame at 30
// and at 6 frames a second, the hose body holds its depth, and the hose hides little of the
// object being washed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "gameplay/cleaning/CleaningTarget.h"
#include "gameplay/cleaning/HoseController.h"
#include "gameplay/flow/LevelManager.h"
#include "tests/support/Frames.h"

namespace {

struct Seen {
    int sprayingFrames = 0, framesWithoutJet = 0, smallestJet = 1 << 30;
    int looks = 0, hitFrames = 0, framesWithoutMarker = 0;
    double worstMarkerOffset = 0.0;
    double hiddenShareSum = 0.0, worstHiddenShare = 0.0;
    int hiddenSamples = 0;
    double worstDepthStep = 0.0;  // the hose body's depth change between frames, once settled
};

// Looks at every `every`-th spraying frame's jet, and four times a second at the marker and at
// what the hose covers.
Seen WatchWashing(float frameTime, int every) {
    Seen seen;
    testkit::FreshGame fresh("aim-frames");
    testkit::OffscreenGame game(fresh.DataDir());
    if (!game.Launch(-1, frameTime)) return seen;
    game::AutoplayOptions options;
    options.levels = 1;
    options.levelTimeLimit = 120.0f;
    game::Autoplay autoplay(options);
    autoplay.onLevelLine = [](const std::string&) {};
    autoplay.Attach(game.App());
    int frame = 0;
    double washStart = -1.0, nextLook = 0.0;
    float lastDepth = 0.0f;
    game.probe.onRender = [&](eng::World& world) {
        auto* hose = game.Find("Hose/HoseBody/Nozzle")->GetComponent<HoseController>();
        CleaningTarget* target = LevelManager::Instance()->ActiveCleaningTarget();
        if (!hose || !target || target->IsSoaping() || target->IsClean() || !hose->CanUpdate()) return;
        if (washStart < 0) washStart = world.Time().time;
        if (world.Time().time - washStart > 8.0) {
            world.RequestQuit();
            return;
        }
        const float depth = game.Find("Hose/HoseBody")->GetTransform().Position().z;
        if (world.Time().time - washStart > 1.0)
            seen.worstDepthStep = std::max(seen.worstDepthStep, static_cast<double>(std::abs(depth - lastDepth)));
        lastDepth = depth;
        if (frame++ % every) return;
        ++seen.sprayingFrames;
        const testkit::Footprint jet = game.FootprintOf({game.Find("Hose/WaterFx/Stream")});
        seen.smallestJet = std::min(seen.smallestJet, jet.count);
        if (jet.count < 150) {
            ++seen.framesWithoutJet;
            if (const char* dump = std::getenv("LATHER_FRAMES_DUMP"))
                game.ReadPixels().WritePng(std::string(dump) + "/nojet_" + std::to_string(frame) + ".png");
        }
        if (world.Time().time < nextLook) return;
        nextLook = world.Time().time + 0.25;
        ++seen.looks;
        if (hose->HasStreamHit()) {
            ++seen.hitFrames;
            const testkit::Footprint marker = game.FootprintOf({game.Find("Hose/WaterFx/AimRing")});
            double x = 0, y = 0;
            if (marker.count < 60 || !game.ScreenPoint(hose->StreamHitPoint(), x, y)) {
                ++seen.framesWithoutMarker;
            } else {
                seen.worstMarkerOffset =
                    std::max(seen.worstMarkerOffset, std::hypot(marker.CentreX() - x, marker.CentreY() - y));
            }
        }
        // The object with its suds as it would show without the hose, against what of it the
        // hose body and nozzle cover.
        eng::GameObject* body = game.Find("Hose/HoseBody");
        const std::vector<eng::Component*> hoseParts = testkit::OffscreenGame::RenderersUnder({body});
        const testkit::Footprint object = game.SilhouetteOf({&target->GetGameObject()}, hoseParts);
        const testkit::Footprint hoseShown = game.FootprintOfComponents(hoseParts);
        if (object.count > 2000) {
            const double share = object.SharedWith(hoseShown);
            seen.hiddenShareSum += share;
            seen.worstHiddenShare = std::max(seen.worstHiddenShare, share);
            ++seen.hiddenSamples;
        }
    };
    EXPECT_EQ(game.App().Run(), 0);
    return seen;
}

void ExpectAimVisible(const Seen& seen, const std::string& rate) {
    SCOPED_TRACE(rate);
    ASSERT_GT(seen.sprayingFrames, 20) << "the hose sprayed";
    EXPECT_EQ(seen.framesWithoutJet, 0) << "of " << seen.sprayingFrames << " spraying frames; the smallest jet had "
                                        << seen.smallestJet << " pixels";
    EXPECT_LT(seen.worstDepthStep, 0.05) << "the hose body's depth settles instead of flipping from frame to frame";
    ASSERT_GT(seen.hitFrames, seen.looks / 3) << "the water mostly landed on the object";
    EXPECT_EQ(seen.framesWithoutMarker, 0) << "of " << seen.hitFrames << " frames where the water landed";
    EXPECT_LE(seen.worstMarkerOffset, 20.0) << "pixels between the marker's centre and where the water lands";
    ASSERT_GT(seen.hiddenSamples, 10);
    const double mean = seen.hiddenShareSum / seen.hiddenSamples;
    EXPECT_LE(mean, 0.01) << "on average the hose covers " << mean * 100 << " % of the object";
    EXPECT_LE(seen.worstHiddenShare, 0.06)
        << "at worst the hose covers " << seen.worstHiddenShare * 100 << " % of the object";
}

}  // namespace

TEST(AimFrames, TheAimShowsAndTheHoseStaysOutOfTheWayAt30Fps) {
    const Seen seen = WatchWashing(1.0f / 30.0f, 4);
    if (seen.sprayingFrames == 0 && seen.hiddenSamples == 0) GTEST_SKIP() << "no offscreen GL here";
    ExpectAimVisible(seen, "30 fps");
}

TEST(AimFrames, TheAimShowsAndTheHoseStaysOutOfTheWayAt6Fps) {
    const Seen seen = WatchWashing(1.0f / 6.0f, 1);
    if (seen.sprayingFrames == 0 && seen.hiddenSamples == 0) GTEST_SKIP() << "no offscreen GL here";
    ExpectAimVisible(seen, "6 fps");
}
