// Transitions without leftovers, on the game's own frames while the scripted finger plays the
// first level: no coin flies over the game screen's top bar, the hose line stays on the nozzle
// in every frame of the hose's exit, and the level-complete screen is gone before the next
// object shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "app/Autoplay.h"
#include "core/events/GameplayEvents.h"
#include "gameplay/cleaning/CleaningTarget.h"
#include "gameplay/flow/LevelManager.h"
#include "gameplay/screens/GameScreen.h"
#include "gameplay/screens/LevelCompleteScreen.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "tests/support/Frames.h"
#include "ui/ScreenManager.h"

namespace {

// Gives null until a screen manager exists. Callers only pass the result to dynamic_cast, which
// turns null into null, so they need no check of their own.
UI::Screen* CurrentScreen() {
    UI::ScreenManager* screens = UI::ScreenManager::Instance();
    return screens ? screens->GetCurrentScreen() : nullptr;
}

// How many pixels apart the nearest pixels of `a` and `b` lie (a large number when either is empty).
int Gap(const testkit::Footprint& a, const testkit::Footprint& b) {
    // The mask is stored row by row, so index i is column i % width and row i / width. With a
    // width of 100, index 250 is the pixel at column 50, row 2.
    std::vector<std::pair<int, int>> pa, pb;
    for (const auto& [f, out] : {std::pair{&a, &pa}, {&b, &pb}})
        for (size_t i = 0; i < f->mask.size(); ++i)
            if (f->mask[i]) out->emplace_back(static_cast<int>(i) % f->width, static_cast<int>(i) / f->width);
    // Squared distances are compared as whole numbers and the root is taken once at the end. If
    // either footprint is empty the loops never lower this start value, and the result is its
    // root, 32768.
    long best = 1L << 30;
    for (const auto& [ax, ay] : pa)
        for (const auto& [bx, by] : pb)
            best = std::min(best, static_cast<long>(ax - bx) * (ax - bx) + static_cast<long>(ay - by) * (ay - by));
    // Rounding up keeps distinct pixels at least 1 apart: overlapping shapes give 0, side
    // neighbours 1, and diagonal neighbours 2, from a root of about 1.41.
    return static_cast<int>(std::ceil(std::sqrt(static_cast<double>(best))));
}

// Latches the cleaned event for the frame callback: heard goes true once and is never set back.
// The subscription lasts exactly as long as the object, because the constructor subscribes this
// instance and the destructor removes it.
struct Cleaned {
    bool heard = false;
    void Heard() { heard = true; }
    Cleaned() { GameplayEvents::ObjectFullyCleanedEvent.Subscribe<&Cleaned::Heard>(this); }
    ~Cleaned() { GameplayEvents::ObjectFullyCleanedEvent.Unsubscribe<&Cleaned::Heard>(this); }
    // A copy would not have subscribed itself, yet its destructor would still unsubscribe, so
    // copying is ruled out.
    Cleaned(const Cleaned&) = delete;
    Cleaned& operator=(const Cleaned&) = delete;
};

}  // namespace

// The render callback only gathers counts while the autoplay drives the game, and the expectations
// are checked after Run returns. The callback captures the counters by reference, so they must
// outlive the run.
TEST(TransitionFrames, NoCoinOverTheTopBarNoLooseHoseLineNoOldPanelOverTheNextObject) {
    testkit::FreshGame fresh("transition-frames");
    testkit::OffscreenGame game(fresh.DataDir());
    if (!game.Launch(-1, 1.0f / 30.0f)) GTEST_SKIP() << "no offscreen GL here";
    game::AutoplayOptions options;
    options.levels = 2;  // one would quit as soon as the next level's start screen shows
    options.levelTimeLimit = 120.0f;
    game::Autoplay autoplay(options);
    autoplay.onLevelLine = [](const std::string&) {};
    autoplay.Attach(game.App());
    Cleaned cleaned;

    float barBottom = 0.0f;  // rows from the top
    int coinFrames = 0, coinsOverBar = 0, highestCoinRow = 1 << 30;
    int exitFrames = 0, looseLineFrames = 0, widestGap = 0;
    // Negative means the cleaned event has not been seen yet.
    double cleanedAt = -1.0;
    eng::Ref<CleaningTarget> played;
    bool nextObject = false;
    int panelFrames = 0, panelOverNextObject = 0, nextObjectFrames = 0;
    int frame = 0;
    game.probe.onRender = [&](eng::World& world) {
        ++frame;
        const double now = world.Time().time;
        // Ends a run that never reaches the next object. nextObjectFrames then falls short of 15
        // and the assertion after the run fails.
        if (now > 150.0) world.RequestQuit();
        LevelManager* levels = LevelManager::Instance();
        CleaningTarget* target = levels ? levels->ActiveCleaningTarget() : nullptr;
        // Takes the first target that is past soaping. The nextObject test matters once the first
        // object is gone: played then reads as none, and without the test the second object could
        // be taken as the played one.
        if (!played && !nextObject && target && !target->IsSoaping()) played = target;
        // Once the played object is replaced (it reads as none when gone), the next one is up.
        if (played && target && target != played.Get()) nextObject = true;

        if (auto* screen = dynamic_cast<GameScreen*>(CurrentScreen())) {
            // Zero means not measured yet, so the bar is looked up until some image qualifies and
            // then kept for the rest of the run.
            if (barBottom == 0.0f) {
                std::vector<eng::UIImage*> images;
                screen->GetGameObject().GetComponentsInChildren(images);
                for (eng::UIImage* image : images) {
                    eng::Vector3 corners[4];
                    image->GetGameObject().GetComponent<eng::RectTransform>()->GetWorldCorners(corners);
                    // Images whose first corner lies above 60% of the height count as the bar.
                    // World y grows upward while footprint rows grow downward, hence the
                    // subtraction. At height 1000, corners at y 900 and 850 give rows 100 and 150,
                    // and the larger, 150, becomes the bar's end.
                    if (corners[0].y > 0.6f * game.Height())
                        barBottom = std::max(barBottom, game.Height() - corners[0].y);
                }
            }
            std::vector<eng::GameObject*> coins;
            for (const auto& root : world.Roots())
                if (root->Name() == "Coin" && !root->IsDestroyPending()) coins.push_back(root.get());
            // Coins are measured on even frames only, so coinFrames counts measured frames, not
            // all frames with coins in flight.
            if (!coins.empty() && frame % 2 == 0) {
                const testkit::Footprint f = game.FootprintOf(coins);
                if (f.count > 0) {
                    ++coinFrames;
                    highestCoinRow = std::min(highestCoinRow, f.minY);
                    // Rows count from the top, so the smallest row is the highest pixel. With the
                    // bar ending on row 150, a coin reaching row 149 counts as over it and one at
                    // row 150 does not.
                    if (f.minY < barBottom) ++coinsOverBar;
                }
            }
        }

        // heard stays true, so the test for a negative value keeps the first time and stops the
        // window below from sliding along with now.
        if (cleaned.heard && cleanedAt < 0) cleanedAt = now;
        if (cleanedAt >= 0 && now - cleanedAt < 0.6) {
            eng::GameObject* body = game.Find("Hose/HoseBody");
            const testkit::Footprint hose = game.FootprintOf({body});
            const testkit::Footprint line = game.FootprintOf({game.Find("Hose/HoseLine")});
            // Both must have pixels on the frame. If one were empty, Gap would give its large
            // number and the frame would wrongly count as a loose line.
            if (hose.count > 0 && line.count > 0) {
                ++exitFrames;
                const int gap = Gap(line, hose);
                widestGap = std::max(widestGap, gap);
                // Up to 3 pixels apart still passes as attached; 4 or more counts as loose.
                if (gap > 3) ++looseLineFrames;
            }
        }

        if (auto* complete = dynamic_cast<LevelCompleteScreen*>(CurrentScreen())) {
            // Counts every frame with this screen up, before or after the object changes, so the
            // check at the end can tell that the screen was seen at all.
            ++panelFrames;
            if (nextObject) {
                std::vector<eng::Graphic*> graphics;
                complete->GetGameObject().GetComponentsInChildren(graphics);
                const testkit::Footprint panel =
                    game.FootprintOfComponents(std::vector<eng::Component*>(graphics.begin(), graphics.end()));
                if (panel.count > 0) ++panelOverNextObject;
            }
        }
        // A while into the next level's start screen.
        if (nextObject && ++nextObjectFrames == 15) world.RequestQuit();
    };
    EXPECT_EQ(game.App().Run(), 0);
    ASSERT_FALSE(autoplay.Failed()) << autoplay.FailureReason();
    // The counter rises on each render once the next object is up, so exactly 15 also means that
    // nothing was rendered after the quit request.
    ASSERT_EQ(nextObjectFrames, 15) << "the next object was seen";

    ASSERT_GT(barBottom, 0.0f) << "the game screen has a top bar";
    // A count of zero bad frames proves nothing if there was nothing to look at, so each of the
    // zero checks below follows an assertion that enough frames were seen.
    ASSERT_GT(coinFrames, 10) << "coins flew";
    EXPECT_EQ(coinsOverBar, 0) << "of " << coinFrames << " frames with coins; the highest coin pixel was on row "
                               << highestCoinRow << ", the bar ends on row " << barBottom;
    ASSERT_GT(exitFrames, 2) << "the hose was seen leaving";
    EXPECT_EQ(looseLineFrames, 0) << "of " << exitFrames << " frames of the hose's exit; the widest gap between "
                                  << "line and hose was " << widestGap << " pixels";
    ASSERT_GT(panelFrames, 10);
    EXPECT_EQ(panelOverNextObject, 0) << "frames where the level-complete screen shows over the next object";
}
