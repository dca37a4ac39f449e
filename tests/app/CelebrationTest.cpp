// Rewards on the game's own frames while the scripted finger plays level 1 and starts level 2:
// sparks burst round the reward when the level is complete, COLLECT sends coins into the money
// counter, an upgrade that the reward made affordable pulses, and buying it bursts at its button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "core/events/GameplayEvents.h"
#include "economy/widgets/UpgradeButton.h"
#include "gameplay/screens/Celebration.h"
#include "gameplay/screens/LevelCompleteScreen.h"
#include "gameplay/screens/StartScreen.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "tests/support/Frames.h"
#include "ui/ScreenManager.h"

namespace {

// Null while no ScreenManager exists; the dynamic_casts below turn a null screen into null, so
// callers need no check of their own.
UI::Screen* CurrentScreen() {
    UI::ScreenManager* screens = UI::ScreenManager::Instance();
    return screens ? screens->GetCurrentScreen() : nullptr;
}

// Centre of a UI object, rows from the top.
bool CentreRowsDown(const eng::Transform* t, int height, double& x, double& y) {
    // A null transform, such as a failed Find, or an object without a RectTransform returns false
    // and leaves x and y untouched.
    const auto* rect = t ? t->GetGameObject().GetComponent<eng::RectTransform>() : nullptr;
    if (!rect) return false;
    eng::Vector3 c[4];
    rect->GetWorldCorners(c);
    x = (c[0].x + c[2].x) * 0.5;
    // World y grows upwards and picture rows grow downwards, hence the flip: with height 720 and
    // corners at y 100 and 200, the centre is row 570.
    y = height - (c[0].y + c[2].y) * 0.5;
    return true;
}

// Counts LevelComplete events while it lives. The subscription holds this object's address, so
// copying is deleted: a copy would never be subscribed.
struct Completed {
    int count = 0;
    void Heard() { ++count; }
    Completed() { GameplayEvents::LevelComplete.Subscribe<&Completed::Heard>(this); }
    ~Completed() { GameplayEvents::LevelComplete.Unsubscribe<&Completed::Heard>(this); }
    Completed(const Completed&) = delete;
    Completed& operator=(const Completed&) = delete;
};

}  // namespace

TEST(Celebration, BurstsFlyingCoinsAndPulsesRewardThePlayer) {
    testkit::FreshGame fresh("celebration");
    testkit::OffscreenGame game(fresh.DataDir());
    if (!game.Launch(-1, 1.0f / 30.0f)) GTEST_SKIP() << "no offscreen GL here";
    game::AutoplayOptions options;
    // Two levels keep the player going past the next start screen, where the upgrade is bought; a
    // one-level run ends there.
    options.levels = 2;
    options.levelTimeLimit = 120.0f;
    game::Autoplay autoplay(options);
    autoplay.onLevelLine = [](const std::string&) {};
    autoplay.Attach(game.App());
    Completed completed;

    int framesSinceComplete = -1, burstNearReward = 0;
    int flightFrames = 0, coinPixelsInFlight = 0;
    int startFrames = 0;
    float largestUpgradeScale = 1.0f;
    int purchaseBurstPixels = 0;
    Celebration* celebration = nullptr;
    game.probe.onRender = [&](eng::World& world) {
        // Checked before the celebration lookup, so the run ends even if none is found. The limit
        // lies above the 120 s allowed per level.
        if (world.Time().time > 150.0) world.RequestQuit();
        if (!celebration) celebration = world.FindObjectOfType<Celebration>();
        if (!celebration) return;
        std::vector<eng::Graphic*> graphics;
        celebration->GetGameObject().GetComponentsInChildren(graphics);
        const std::vector<eng::Component*> pieces(graphics.begin(), graphics.end());
        UI::Screen* screen = CurrentScreen();
        if (auto* complete = dynamic_cast<LevelCompleteScreen*>(screen)) {
            if (completed.count == 1 && framesSinceComplete < 0) framesSinceComplete = 0;
            // Goes from -1 to 0 and on to 1 within the same frame, so the sample falls on the
            // sixth frame of the screen, and only once because the count keeps rising.
            if (framesSinceComplete >= 0 && ++framesSinceComplete == 6) {
                double x = 0, y = 0;
                if (CentreRowsDown(complete->GetTransform().Find("Panel/MoneyEarned"), game.Height(), x, y))
                    burstNearReward = game.FootprintOfComponents(pieces).CountNear(x, y, 200.0);
            }
            if (complete->HasCollected() && ++flightFrames == 8)
                coinPixelsInFlight = game.FootprintOfComponents(pieces).count;
        }
        // The count excludes the start screen before level 1, where nothing has been earned yet.
        if (completed.count == 1 && dynamic_cast<StartScreen*>(screen)) {
            ++startFrames;
            std::vector<PLGameplay::UpgradeButton*> buttons;
            screen->GetGameObject().GetComponentsInChildren(buttons);
            // A pulse may peak on any frame and any button, so the maximum is kept over all of
            // them.
            for (PLGameplay::UpgradeButton* b : buttons)
                largestUpgradeScale = std::max(largestUpgradeScale, b->GetTransform().LocalScale().x);
            // Burst one belongs to the completed level, so two means the purchase. A frame with no
            // pixels leaves 0 and the next one tries again.
            if (celebration->BurstsStarted() >= 2 && purchaseBurstPixels == 0 && celebration->ActivePieces() > 0)
                purchaseBurstPixels = game.FootprintOfComponents(pieces).count;
        }
        // Without startFrames this would quit on the level-complete screen, where the count is
        // already 1.
        if (completed.count == 1 && startFrames > 0 && !dynamic_cast<StartScreen*>(screen)) world.RequestQuit();
    };
    EXPECT_EQ(game.App().Run(), 0);
    // Only failure is checked, not Finished(), because the run quits as level 2 begins.
    ASSERT_FALSE(autoplay.Failed()) << autoplay.FailureReason();
    ASSERT_NE(celebration, nullptr) << "the scene celebrates";
    EXPECT_GT(burstNearReward, 200) << "sparks burst round the reward on the level-complete screen";
    EXPECT_GT(coinPixelsInFlight, 100) << "coins fly after COLLECT";
    EXPECT_GE(celebration->CoinsArrived(), 8) << "and reach the money counter";
    EXPECT_GE(celebration->PulsesStarted(), 1) << "an upgrade the reward made affordable pulses";
    EXPECT_GT(largestUpgradeScale, 1.05f);
    EXPECT_GE(celebration->BurstsStarted(), 2) << "level complete, then the purchase";
    EXPECT_GT(purchaseBurstPixels, 100) << "the purchase bursts on the screen";
}
