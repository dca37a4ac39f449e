// The cleaning target and its suds, driven through the real components in a small scene.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/events/GameplayEvents.h"
#include "gameplay/cleaning/Rotator.h"
#include "gameplay/flow/LevelDataScriptable.h"
#include "gameplay/flow/LevelManager.h"
#include "platform/core/Log.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/Rigidbody.h"
#include "tests/gameplay/cleaning/CleaningFixture.h"

// The cleaning scene with the level flow spawning one level of tests/gameplay/cleaning/data.
class CleaningLevelTest : public CleaningTest {
protected:
    // Managers plus the level flow with one level; steps until the target has set itself up.
    CleaningTarget* SpawnLevel(const std::string& level, bool designArena = false) {
        // The managers come first: the level flow created next looks up "/Turntable" and its level
        // takes suds from the pool, so both must already exist.
        MakeManagers(designArena);
        levels = Make<LevelManager>(
            "LevelManager",
            {{"m_levelScriptables", {level}}, {"m_platform", "/Turntable"}, {"m_levelRepeatBuffer", 1}});
        // The level flow starts its spawn from its creation step, where routines may not be
        // able to run yet; loading the next object (the same level, repeated) spawns it then.
        world.Step(kFrame);
        if (!levels->ActiveCleaningTarget()) levels->LoadNextObject();
        world.Step(kFrame);
        world.Step(kFrame);
        // Null when no level was spawned, as with a level refused at load, so callers assert on it
        // before using the target.
        return levels->ActiveCleaningTarget();
    }

    // Stays null until SpawnLevel sets it, or until a test that builds the level flow by hand
    // does.
    LevelManager* levels = nullptr;
};

namespace {

// A global because the event handler is bound to a plain function, which has no object to keep its
// count in.
int g_fullyCleaned = 0;
void CountFullyCleaned() { ++g_fullyCleaned; }

// Counts completion events for as long as it lives. The count behind it is shared, so keep one
// counter alive at a time: a second would reset the first one's count, and both subscriptions
// would add to the same number. Create it before the bursts that are to be counted.
class FullyCleanedCounter {
public:
    FullyCleanedCounter() {
        // The global outlives each test, so every counter has to start it again from zero.
        g_fullyCleaned = 0;
        GameplayEvents::ObjectFullyCleanedEvent.Subscribe(
            GameplayEvents::BasicDelegate::Handler::Of<&CountFullyCleaned>());
    }
    ~FullyCleanedCounter() {
        // Must name the same function as the subscription. A handler left behind would go on
        // counting during later tests.
        GameplayEvents::ObjectFullyCleanedEvent.Unsubscribe(
            GameplayEvents::BasicDelegate::Handler::Of<&CountFullyCleaned>());
    }
    int Count() const { return g_fullyCleaned; }
};

}  // namespace

TEST_F(CleaningLevelTest, SpawnTakesSudsFromThePoolShrinksThemAndGrowsThemWithTheRatio) {
    CleaningTarget* target = SpawnLevel("Levels/Forty90");
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetNumSuds(), 40);
    EXPECT_EQ(pool->GetPool()->IdleCount(), static_cast<size_t>(SudsPool::POOL_SIZE - 40));
    EXPECT_TRUE(target->IsSoaping());
    EXPECT_FLOAT_EQ(target->LevelCompleteMulti(), 0.9f);
    for (Sud* sud : SudsOn(*target)) {
        ASSERT_NE(sud, nullptr);
        EXPECT_EQ(sud->RigidBody(), nullptr) << "a sud placed on the mesh loses its body";
        // Suds are placed at zero size and stay invisible until GrowBubbles gives them a scale.
        EXPECT_EQ(sud->GetTransform().LocalScale(), eng::Vec3::zero);
    }
    // The object's renderers moved to the layer the hose's rays look for.
    const int washable = eng::LayerMask::NameToLayer("SudsAndWaterCollision");
    // A fatal check, because the next line indexes the first renderer.
    ASSERT_EQ(target->MeshRenderers().size(), 1u);
    EXPECT_EQ(target->MeshRenderers()[0]->GetGameObject().Layer(), washable);

    struct Case {
        float ratio;
        float expected;
    };
    // The expected scale is 0.5 times the ratio held between 0 and 1: 0.5 gives 0.25, 1.7 counts
    // as 1 and gives 0.5, and -1 gives 0. NaN counts as 0, so a bad ratio cannot reach the
    // transforms. The last case follows a zero scale on purpose: getting back to 0.5 shows that
    // growth works from a remembered full size and not from the current scale.
    for (const Case c : {Case{0.5f, 0.25f}, Case{1.7f, 0.5f}, Case{-1.0f, 0.0f},
                         Case{std::numeric_limits<float>::quiet_NaN(), 0.0f}, Case{1.0f, 0.5f}}) {
        target->GrowBubbles(c.ratio);
        for (Sud* sud : SudsOn(*target))
            EXPECT_TRUE(eng::Vec3::Approximately(sud->GetTransform().LocalScale(), eng::Vector3(c.expected)))
                << "ratio " << c.ratio;
    }
}

TEST_F(CleaningLevelTest, EndOfSoapingSwitchesMaterialsFixesTheTotalAndEverySudsHealthAndSize) {
    CleaningTarget* target = SpawnLevel("Levels/Forty90");
    ASSERT_NE(target, nullptr);
    // Suds must be at full size before soaping ends, because their scale at that moment becomes
    // the start size checked below. Without this call it would be zero.
    target->GrowBubbles(1.0f);
    // Starting the game must not be mistaken for the end of soaping, so the state is checked
    // between the two events.
    GameplayEvents::SendGameStartedEvent();
    EXPECT_TRUE(target->IsSoaping());
    // Taken out and handed straight back, this sud is a known pool member that is inactive when
    // the event goes out.
    Sud* idle = pool->GetSud();
    pool->OnSudDestroyed(idle);
    GameplayEvents::SendFinisedSoapingEvent();
    EXPECT_FALSE(target->IsSoaping());
    EXPECT_FALSE(idle->FinishedSoaping()) << "only suds enabled at the time hear it";
    EXPECT_EQ(target->TotalSuds(), 40);
    EXPECT_EQ(target->MeshRenderers()[0]->SharedMaterial()->ResourcePath(), "Materials/Clean");
    EXPECT_EQ(Sud::CurrentCleaningTarget(), target);
    for (Sud* sud : SudsOn(*target)) {
        EXPECT_TRUE(sud->FinishedSoaping());
        EXPECT_FLOAT_EQ(sud->m_currentHealth, 100.0f);
        EXPECT_TRUE(eng::Vec3::Approximately(sud->StartSize(), eng::Vector3(0.5f)));
    }
    EXPECT_FLOAT_EQ(target->GetLevelProgressRatio(), 1.0f);
}

// Each hit takes 25 of 100 health and the scale follows the share left. At full size 1 the sud
// goes through 0.75, 0.5 and 0.25 and bursts when the fourth hit empties it. At full size 0.1 the
// first hit leaves 0.075, and the second would leave 0.05 with half the health remaining, so there
// it is the size that ends it.
TEST_F(CleaningLevelTest, WaterShrinksASudWithItsHealthAndBurstsItByRatioOrSize) {
    MakeManagers();
    struct Case {
        float fullSize;
        int hitsToBurst;
        float sizeAfterFirstHit;  // length of the scale vector / sqrt(3)
    };
    for (const Case c : {Case{1.0f, 4, 0.75f}, Case{0.1f, 2, 0.075f}}) {
        Sud* sud = pool->GetSud();
        ASSERT_NE(sud, nullptr);
        sud->SudSpawnedOnMesh();
        // Set before the event, which fixes the full size that later shrinking is measured from.
        sud->GetTransform().SetLocalScale(eng::Vector3(c.fullSize));
        GameplayEvents::SendFinisedSoapingEvent();
        ASSERT_FLOAT_EQ(sud->m_currentHealth, 100.0f);
        int hits = 0;
        // The cap of ten hits ends the loop if a sud does not burst, so the test fails on the
        // count instead of hanging.
        while (sud->GetGameObject().ActiveSelf() && hits < 10) {
            sud->DoWaterDamage(25.0f);
            ++hits;
            if (hits == 1 && sud->GetGameObject().ActiveSelf()) {
                EXPECT_TRUE(
                    eng::Vec3::Approximately(sud->GetTransform().LocalScale(), eng::Vector3(c.sizeAfterFirstHit)));
            }
        }
        EXPECT_EQ(hits, c.hitsToBurst) << "full size " << c.fullSize;
        // Back in the pool: under its object and inactive.
        EXPECT_EQ(sud->GetTransform().Parent(), &pool->GetTransform());
        EXPECT_FALSE(sud->GetGameObject().ActiveSelf());
    }
    // A sud that never heard the end of soaping has no health and bursts at the first drop.
    Sud* fresh = pool->GetSud();
    // Full size rules out a burst for being too small, which leaves the missing health as the
    // cause.
    fresh->GetTransform().SetLocalScale(eng::Vector3(1.0f));
    fresh->DoWaterDamage(10.0f);
    EXPECT_FALSE(fresh->GetGameObject().ActiveSelf());
}

TEST_F(CleaningLevelTest, BurstsDropACoinEveryIntervalAndCompleteOnceAtTheThreshold) {
    FullyCleanedCounter cleaned;
    CleaningTarget* target = SpawnLevel("Levels/Forty90");
    ASSERT_NE(target, nullptr);
    target->GrowBubbles(1.0f);
    GameplayEvents::SendFinisedSoapingEvent();
    // 40 suds at 0.9: (int)36.0 = 36 must go, 4 may stay.
    std::vector<int> coinsAfter;
    // A burst sud leaves the suds parent at once, so child 0 is a different sud on each pass.
    // Checking for completion before each burst also proves that 35 are not enough.
    for (int destroyed = 1; destroyed <= 36; ++destroyed) {
        ASSERT_FALSE(target->IsClean());
        target->SudsParent()->GetChild(0)->GetComponent<Sud>()->DestroySud();
        coinsAfter.push_back(CountRoots("Coin"));
    }
    // Integer division gives the expected coins at an interval of 3: none after 2 bursts, one
    // after 3 and still one after 5, twelve after 36.
    for (int destroyed = 1; destroyed <= 36; ++destroyed)
        EXPECT_EQ(coinsAfter[static_cast<size_t>(destroyed - 1)], destroyed / 3) << "after " << destroyed;
    EXPECT_TRUE(target->IsClean());
    EXPECT_EQ(cleaned.Count(), 1);
    EXPECT_EQ(target->GetNumSuds(), 0) << "the rest went back to the pool at once";
    EXPECT_EQ(pool->GetPool()->IdleCount(), static_cast<size_t>(SudsPool::POOL_SIZE));
    // The ratio goes below zero here. It read 1 with all 40 suds present, and both values fit
    // (left - 4) / 36, where 4 may stay and 36 must go. Returning the last four to the pool leaves
    // none, hence -4/36.
    EXPECT_FLOAT_EQ(target->GetLevelProgressRatio(), -4.0f / 36.0f);
    // A late report changes nothing.
    const size_t pulses = haptics.pulses.size();
    // Called directly on the target, since it has no suds left to burst.
    target->SudDestroyed();
    EXPECT_EQ(cleaned.Count(), 1);
    EXPECT_EQ(CountRoots("Coin"), 12);
    EXPECT_EQ(haptics.pulses.size(), pulses);
}

// The number of suds to burst is cut down to a whole number, not rounded: 10 at 0.55 is 5.5, so 5
// are enough, while 10 at 1.0 needs all 10.
TEST_F(CleaningLevelTest, CompletionFollowsTheTruncatedThreshold) {
    struct Case {
        const char* level;
        int destroyedWhenClean;
    };
    for (const Case c : {Case{"Levels/Ten55", 5}, Case{"Levels/Ten100", 10}}) {
        SCOPED_TRACE(c.level);
        FullyCleanedCounter cleaned;
        eng::LogCapture log;
        CleaningTarget* target = SpawnLevel(c.level);
        ASSERT_NE(target, nullptr);
        GameplayEvents::SendFinisedSoapingEvent();
        int destroyed = 0;
        // The second condition stops the loop when the suds run out without completion, so the
        // checks below report it. Indexing by GetNumSuds() - 1 relies on the suds being the
        // parent's direct children.
        while (!target->IsClean() && target->GetNumSuds() > 0) {
            target->SudsParent()->GetChild(target->GetNumSuds() - 1)->GetComponent<Sud>()->DestroySud();
            ++destroyed;
        }
        EXPECT_EQ(destroyed, c.destroyedWhenClean);
        EXPECT_TRUE(target->IsClean());
        EXPECT_EQ(cleaned.Count(), 1);
        EXPECT_EQ(target->GetNumSuds(), 0);
        EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << log.Text();
        // Next case in a fresh scene.
        for (const auto& root : world.Roots()) world.Destroy(root.get());
        world.Step(kFrame);
        // Comes after the step that clears the old scene. The next SpawnLevel builds a new set of
        // managers, which must not meet the singletons of the previous case.
        PLCore::ResetAllSingletonsForTests();
    }
    // A threshold above 1 could never be reached: the level is refused at load, with its file
    // and field, instead of leaving the player washing forever.
    eng::LogCapture log;
    EXPECT_EQ(SpawnLevel("Levels/Ten150"), nullptr);
    EXPECT_TRUE(
        log.Contains("Resources/Levels/Ten150.json: LevelPercentageCompletion: must be above 0 and at most 1, "
                     "got 1.5\n"))
        << log.Text();
}

TEST_F(CleaningLevelTest, HapticTicksComeAtMostEveryTenthOfASecond) {
    // This level completes after 36 bursts, so the five made here stay well clear of completion
    // and of anything it might add to the pulses.
    CleaningTarget* target = SpawnLevel("Levels/Forty90");
    ASSERT_NE(target, nullptr);
    GameplayEvents::SendFinisedSoapingEvent();
    auto burstOne = [&] { target->SudsParent()->GetChild(0)->GetComponent<Sud>()->DestroySud(); };
    // Set-up started the cooldown: two frames are not enough.
    burstOne();
    EXPECT_TRUE(haptics.pulses.empty());
    for (int i = 0; i < 6; ++i) world.Step(kFrame);  // 0.1 s and a little more since set-up
    burstOne();
    burstOne();  // same frame: no second tick
    ASSERT_EQ(haptics.pulses.size(), 1u);
    EXPECT_EQ(haptics.pulses[0].type, PLCore::HapticType::LIGHT);
    for (int i = 0; i < 5; ++i) world.Step(kFrame);  // 0.083 s
    burstOne();
    EXPECT_EQ(haptics.pulses.size(), 1u);
    world.Step(kFrame);
    world.Step(kFrame);
    // Seven frames, about 0.117 s, have passed since the last tick. The burst refused at 0.083 s
    // must not have restarted the cooldown, or only two frames would count and no tick would come.
    burstOne();
    EXPECT_EQ(haptics.pulses.size(), 2u);
}

TEST_F(CleaningLevelTest, ACoinIntervalBelowOneDropsNoCoinsAndStillCompletes) {
    CleaningTarget* target = SpawnLevel("Levels/Ten100");
    ASSERT_NE(target, nullptr);
    // Changed after the spawn but before the first burst, so the interval has to be read when a
    // sud bursts. Zero would also be an invalid divisor, so it must mean no coins.
    settings->GiveCoinEveryX = 0;
    GameplayEvents::SendFinisedSoapingEvent();
    while (target->GetNumSuds() > 0) target->SudsParent()->GetChild(0)->GetComponent<Sud>()->DestroySud();
    EXPECT_TRUE(target->IsClean());
    EXPECT_EQ(CountRoots("Coin"), 0);
}

TEST_F(CleaningLevelTest, TheDesignArenaRecordsTheSudsAlreadyThereAndPlacesNone) {
    CleaningTarget* target = SpawnLevel("Levels/Ten100", true);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetNumSuds(), 0);
    EXPECT_EQ(target->MeshRenderers()[0]->GetGameObject().Layer(), 0) << "the layer stays";
    // Suds stuck on by hand, then recorded and stored.
    for (int i = 0; i < 3; ++i) {
        Sud* sud = pool->GetSud();
        // Drops the sud's body, so physics does not move it away from the position given below.
        sud->SudSpawnedOnMesh();
        sud->GetTransform().SetParent(target->SudsParent(), false);
        sud->GetTransform().SetLocalPosition({0.1f * float(i), 0.0f, -0.6f});
        sud->GetTransform().SetLocalScale(eng::Vector3(0.2f + 0.1f * float(i)));
    }
    // The list can already hold the level's own stored placements even though none were put on the
    // object, so the new entries are counted from here.
    const size_t before = target->SoapBubbleData().size();
    eng::LogCapture log;
    target->StoreBubbleData();
    target->StoreBubbleData();  // appends again
    ASSERT_EQ(target->SoapBubbleData().size(), before + 6);
    // Each recording says what it recorded, for the author running it.
    const std::string line = target->GetGameObject().Name() + ": recorded 3 sud placements from its suds parent\n";
    EXPECT_EQ(log.Text(), line + line);
    // Each call appends the three suds in child order. Entry before + 2 is the third sud of the
    // first recording, at x = 0.2, and before + 5 is the same sud in the second, with scale 0.2 +
    // 0.1 * 2 = 0.4.
    EXPECT_TRUE(eng::Vec3::Approximately(target->SoapBubbleData()[before + 2].SoapBubblePos, {0.2f, 0.0f, -0.6f}));
    EXPECT_TRUE(eng::Vec3::Approximately(target->SoapBubbleData()[before + 5].SoapBubbleScale, eng::Vector3(0.4f)));
    // Destroyed suds report to no target in the arena.
    GameplayEvents::SendFinisedSoapingEvent();
    target->SudsParent()->GetChild(0)->GetComponent<Sud>()->DestroySud();
    EXPECT_TRUE(haptics.pulses.empty());
    EXPECT_FALSE(target->IsClean());
}

TEST_F(CleaningLevelTest, ASudFallingBelowTheFloorGoesBackToThePool) {
    MakeManagers();
    Sud* sud = pool->GetSud();
    ASSERT_NE(sud, nullptr);
    sud->GetTransform().SetPosition({0.0f, -12.0f, 0.0f});
    world.Step(kFrame);
    EXPECT_FALSE(sud->GetGameObject().ActiveSelf());
    EXPECT_EQ(sud->GetTransform().Parent(), &pool->GetTransform());
}

// Builds the level flow by hand instead of through SpawnLevel, which makes its own managers and
// would leave no moment to put the Rotator on the turntable before the level spawns.
TEST_F(CleaningLevelTest, CompletionStartsTheTurntablesEndSequenceAfterAnnouncingIt) {
    FullyCleanedCounter cleaned;
    MakeManagers();
    eng::GameObject* particles = world.CreateGameObject("CleanParticles");
    particles->SetActive(false);
    // The turntable that carries the target.
    turntable->SetActive(false);
    auto* rotator = turntable->AddComponent<Rotator>();
    ApplyFields(*rotator, {{"m_particleObject", "/CleanParticles"}});
    turntable->SetActive(true);
    levels = Make<LevelManager>(
        "LevelManager",
        {{"m_levelScriptables", {"Levels/Ten55"}}, {"m_platform", "/Turntable"}, {"m_levelRepeatBuffer", 1}});
    world.Step(kFrame);
    if (!levels->ActiveCleaningTarget()) levels->LoadNextObject();
    world.Step(kFrame);
    world.Step(kFrame);
    CleaningTarget* target = levels->ActiveCleaningTarget();
    ASSERT_NE(target, nullptr);
    GameplayEvents::SendFinisedSoapingEvent();
    // Completion takes 5 of the 10 suds, so four bursts must leave the particles off and the fifth
    // turns them on.
    for (int i = 0; i < 4; ++i) target->SudsParent()->GetChild(0)->GetComponent<Sud>()->DestroySud();
    EXPECT_FALSE(particles->ActiveSelf());
    target->SudsParent()->GetChild(0)->GetComponent<Sud>()->DestroySud();
    EXPECT_EQ(cleaned.Count(), 1);
    EXPECT_TRUE(particles->ActiveSelf()) << "the end sequence plays on the turntable";
}

TEST_F(CleaningLevelTest, AFlyingSudSticksWhereItTouchesATargetOnlyWhileSoaping) {
    CleaningTarget* target = SpawnLevel("Levels/Ten100");
    ASSERT_NE(target, nullptr);
    // An untagged wall the suds bounce off.
    eng::GameObject* wall = world.CreateGameObject("Wall");
    wall->GetTransform().SetPosition({3.0f, 0.0f, 0.0f});
    wall->AddComponent<eng::BoxCollider>();

    auto launch = [&](const eng::Vector3& from) {
        Sud* sud = pool->GetSud();
        sud->GetTransform().SetPosition(from);
        sud->GetTransform().SetLocalScale(eng::Vector3(0.3f));
        sud->RigidBody()->SetUseGravity(false);
        // Aims along x at the origin, with a speed of four times the distance: from x = -3 it is
        // +12, from x = 6 it is -24. With gravity off the path stays level, and the 60 frames
        // below are ample for either sud to arrive.
        sud->RigidBody()->SetVelocity((eng::Vector3(from.x, 0.0f, 0.0f) * -1.0f) * 4.0f);
        return sud;
    };
    const int before = target->GetNumSuds();
    Sud* sticking = launch({-3.0f, 0.0f, 0.0f});  // flies at the box from the left
    Sud* bouncing = launch({6.0f, 0.0f, 0.0f});   // meets the untagged wall first
    for (int i = 0; i < 60; ++i) world.Step(kFrame);
    EXPECT_EQ(sticking->GetTransform().Parent(), target->SudsParent());
    EXPECT_EQ(sticking->RigidBody(), nullptr);
    EXPECT_TRUE(eng::Vec3::Approximately(sticking->StartSize(), eng::Vector3(0.3f)));
    EXPECT_NEAR(sticking->GetTransform().Position().x, -0.5f, 0.1f) << "on the box's face";
    // The bouncing sud keeps both its body and its place outside the suds parent. Touching
    // something is not enough to stick; it has to be a target.
    EXPECT_NE(bouncing->GetTransform().Parent(), target->SudsParent());
    EXPECT_NE(bouncing->RigidBody(), nullptr);
    EXPECT_GT(bouncing->GetTransform().Position().x, 3.4f) << "bounced off the wall";
    EXPECT_EQ(target->GetNumSuds(), before + 1);

    // After soaping has finished a fired sud no longer sticks.
    GameplayEvents::SendFinisedSoapingEvent();
    // Same start and speed as the sud that stuck, so the end of soaping is what makes the
    // difference.
    Sud* late = launch({-3.0f, 0.0f, 0.0f});
    // This sud was idle in the pool during the first event, and suds that are not enabled do not
    // hear it, so the event is sent again.
    GameplayEvents::SendFinisedSoapingEvent();  // the late sud hears it too
    for (int i = 0; i < 60; ++i) world.Step(kFrame);
    EXPECT_NE(late->GetTransform().Parent(), target->SudsParent());
}
