// How fast the water washes in the real game, whatever the frame rate: the scripted finger
// (which moves by game time, not by frames) washes the first level at 60 and at 6 frames a
// second, and the suds it leaves behind after the same time are about the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "gameplay/cleaning/CleaningTarget.h"
#include "gameplay/flow/LevelManager.h"
#include "gameplay/flow/PlayerController.h"
#include "platform/backend/Application.h"
#include "platform/content/SceneManager.h"
#include "platform/core/World.h"
#include "tests/support/GameLaunch.h"

namespace {

struct Washed {
    // Entry i belongs to 2 * (i + 1) seconds after washing began, so entry 0 is the 2 second mark.
    // It stops growing once the target is clean, so a quick wash gives a short list and callers
    // must check the size before indexing.
    std::vector<double> leftAt;  // share of the suds left after 2, 4, 6 ... seconds of washing
    float washSeconds = 0.0f;
    bool finished = false;
};

Washed WashFirstLevel(float frameTime) {
    testkit::FreshGame fresh("washing-pace");
    eng::AppOptions options;
    options.headless = true;
    options.dataDir = fresh.DataDir();
    options.fixedFrameTime = frameTime;
    Washed washed;
    testkit::GameLaunch launch(options);
    eng::Application& app = launch.App();
    EXPECT_TRUE(launch.Start());
    game::AutoplayOptions autoplayOptions;
    autoplayOptions.levels = 1;
    autoplayOptions.levelTimeLimit = 120.0f;
    game::Autoplay autoplay(autoplayOptions);
    autoplay.onLevelLine = [](const std::string&) {};
    autoplay.Attach(app);
    // The application has a single beforeFrame slot. What it holds after Attach is copied here and
    // called from the replacement below; without that copy the assignment would drop it.
    auto drive = app.beforeFrame;
    double washStart = -1.0;
    app.beforeFrame = [&](eng::Application& a) {
        const double now = a.GetWorld().Time().time;
        auto* player = a.GetWorld().FindObjectOfType<PlayerController>();
        LevelManager* levels = LevelManager::Instance();
        CleaningTarget* target = levels ? levels->ActiveCleaningTarget() : nullptr;
        // Latched on the first frame seen in WASHING and not reset afterwards, so later pauses in
        // the washing still count as elapsed time. A negative value means washing has not begun.
        if (washStart < 0 && player && player->State() == PlayerController::ControllerState::WASHING) washStart = now;
        if (washStart >= 0 && target && !target->IsClean() && target->TotalSuds() > 0) {
            // Truncation gives the number of 2 second marks already passed: 5.0 s after the start
            // gives 2. A sample is taken on the first frame at or past its mark, so at 6 frames a
            // second it can be up to about 1/6 s late.
            const size_t due = static_cast<size_t>((now - washStart) / 2.0);
            while (washed.leftAt.size() < due)
                washed.leftAt.push_back(static_cast<double>(target->GetNumSuds()) / target->TotalSuds());
        }
        if (drive) drive(a);
    };
    EXPECT_TRUE(eng::SceneManager::LoadScene("Game"));
    EXPECT_EQ(app.Run(), 0);
    washed.finished = autoplay.Finished() && !autoplay.Failed();
    if (!autoplay.Levels().empty()) washed.washSeconds = autoplay.Levels().front().washSeconds;
    return washed;
}

}  // namespace

TEST(WashingPace, ASlowFrameWashesWhatFastFramesWould) {
    const Washed fast = WashFirstLevel(1.0f / 60.0f);
    const Washed slow = WashFirstLevel(1.0f / 6.0f);
    ASSERT_TRUE(fast.finished);
    ASSERT_TRUE(slow.finished) << "at 6 frames a second the level is washed clean within the time limit";
    ASSERT_GE(fast.leftAt.size(), 4u);
    ASSERT_GE(slow.leftAt.size(), 4u);
    // Compares the marks at 2, 4, 6 and 8 seconds. The tolerance is a share of all the suds: 0.55
    // left against 0.50 passes, 0.65 against 0.50 does not.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(slow.leftAt[i], fast.leftAt[i], 0.1)
            << "after " << 2 * (i + 1) << " s of washing: " << slow.leftAt[i] * 100 << " % of the suds left at 6 fps, "
            << fast.leftAt[i] * 100 << " % at 60 fps";
    }
    // Leaves room for the coarser steps of the slow run: if the fast one takes 20 s, the slow one
    // may take up to 26 s.
    EXPECT_LE(slow.washSeconds, fast.washSeconds * 1.3f)
        << "washing took " << slow.washSeconds << " s at 6 fps, " << fast.washSeconds << " s at 60 fps";
}
