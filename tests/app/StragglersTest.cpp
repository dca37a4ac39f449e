// The last suds are findable, on the game's own frames while the scripted finger washes level 1:
// no ring while many suds are left; once only a few are left to wash, rings stand on suds still
// on the object and show on the screen; and the object still counts as clean at the level's
// own share of the suds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "gameplay/cleaning/CleaningTarget.h"
#include "gameplay/flow/LevelDataScriptable.h"
#include "gameplay/flow/LevelManager.h"
#include "gameplay/flow/StragglerHints.h"
#include "tests/support/Frames.h"

TEST(Stragglers, TheLastFewSudsToWashWearRingsAndTheShareStaysTheLevels) {
    testkit::FreshGame fresh("stragglers");
    testkit::OffscreenGame game(fresh.DataDir());
    if (!game.Launch(-1, 1.0f / 30.0f)) GTEST_SKIP() << "no offscreen GL here";
    game::AutoplayOptions options;
    options.levels = 1;
    options.levelTimeLimit = 120.0f;
    game::Autoplay autoplay(options);
    autoplay.onLevelLine = [](const std::string&) {};
    autoplay.Attach(game.App());

    int ringsWhileMany = 0, lookedAtFew = 0, ringPixels = 0, ringsOffASud = 0;
    int total = 0, lastLeft = 0;
    float share = 0.0f;
    StragglerHints* hints = nullptr;
    game.probe.onRender = [&](eng::World& world) {
        if (world.Time().time > 120.0) world.RequestQuit();
        if (!hints) hints = world.FindObjectOfType<StragglerHints>();
        LevelManager* levels = LevelManager::Instance();
        CleaningTarget* target = levels ? levels->ActiveCleaningTarget() : nullptr;
        if (!hints || !target || target->IsSoaping()) return;
        if (target->IsClean()) return;
        total = target->TotalSuds();
        lastLeft = target->GetNumSuds();
        if (const LevelDataScriptable* level = levels->GetActiveLevelScriptable())
            share = level->LevelPercentageCompletion;
        const int toGo = target->SudsToGo();
        if (toGo > 6) {
            ringsWhileMany += hints->RingsShown();
            return;
        }
        if (hints->RingsShown() == 0 || lookedAtFew >= 6) return;
        ++lookedAtFew;
        ringPixels = std::max(ringPixels, game.FootprintOf({&hints->GetGameObject()}).count);
        // Each ring stands on a sud still on the object.
        const eng::Transform* parent = target->SudsParent();
        for (int i = 0; i < hints->RingsShown(); ++i) {
            const eng::Vector3 at = hints->Ring(i)->Position();
            bool onASud = false;
            for (int c = 0; c < parent->ChildCount(); ++c) {
                const eng::Transform* sud = parent->GetChild(c);
                if (eng::Vec3::Distance(sud->Position(), at) <= sud->LossyScale().x * 1.5f + 0.05f) onASud = true;
            }
            ringsOffASud += !onASud;
        }
    };
    EXPECT_EQ(game.App().Run(), 0);
    ASSERT_TRUE(autoplay.Finished() && !autoplay.Failed()) << autoplay.FailureReason();
    ASSERT_NE(hints, nullptr) << "the scene points at the last suds";
    EXPECT_EQ(ringsWhileMany, 0) << "no rings while many suds are left";
    ASSERT_GT(lookedAtFew, 0) << "rings showed once few were left";
    EXPECT_GT(ringPixels, 150) << "and they are drawn";
    EXPECT_EQ(ringsOffASud, 0);
    ASSERT_GT(total, 0);
    // Clean exactly when the level's share is gone: the last frame before clean still had suds
    // to go, and no more than the share's keep were left then.
    const int keep = total - static_cast<int>(share * static_cast<float>(total));
    EXPECT_GT(lastLeft, keep);
    EXPECT_LE(lastLeft, keep + 6);
}
