/*
 * Drives the experience code in two ways: through ExperienceManager on a game object, where events
 * and stored entries are observed, and on a bare Experience for the arithmetic at the edges of the
 * table. Points given to the manager go through the level check first and then out as a level
 * event followed by a progress event. With saving on, the level and the points go to the
 * preferences and are read back when a new manager wakes after a restart. The fixture's table must
 * be filled before a manager is made, because waking already uses it.
 */
#include "economy/Experience.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "EconomyFixture.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

using PLGameplay::ExpData;
using PLGameplay::Experience;
using PLGameplay::ExperienceManager;

namespace {

// Events as they arrive, with the stored entries seen at that moment.
struct ExperienceListener {
    std::vector<std::string> events;
    void OnLevelUp(int level, int reward) {
        // The default of -1 keeps a missing entry apart from a stored 0, so the text shows whether
        // the level had been written by the time of the event.
        events.push_back("LevelUp " + std::to_string(level) + " " + std::to_string(reward) + " stored " +
                         std::to_string(eng::PlayerPrefs::GetInt("current_level", -1)));
    }
    void OnXPChanged(float value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.4f", value);
        events.push_back(std::string("XPChanged ") + text + " stored " +
                         std::to_string(eng::PlayerPrefs::GetInt("current_xp", -1)));
    }
};

class ExperienceTest : public EconomyTest {
protected:
    // The two events are static and outlive a test, so the destructor clears them before the
    // listener is destroyed. Otherwise a later test would call into a dead object.
    ExperienceTest() {
        // Each entry is a threshold and a reward. A level-up reports the reward at the index of
        // the new level: passing 100 leads to level 1 and announces 20, not 10.
        table.levelData = {{100, 10}, {250, 20}, {450, 30}};
        ExperienceManager::LevelUp.Subscribe<&ExperienceListener::OnLevelUp>(&listener);
        ExperienceManager::XPChanged.Subscribe<&ExperienceListener::OnXPChanged>(&listener);
    }
    ~ExperienceTest() override {
        ExperienceManager::LevelUp.Clear();
        ExperienceManager::XPChanged.Clear();
    }

    // The manager's object as a scene would hold it: both components, woken together.
    ExperienceManager* MakeManager(bool accumulative, bool saveBetweenBoots) {
        eng::GameObject* object = world->CreateGameObject("Experience");
        // Inactive while it is put together, so that neither component wakes before the table, the
        // accumulation mode and the saving flag are set and both components are present.
        object->SetActive(false);
        Experience* xp = object->AddComponent<Experience>();
        xp->SetXPData(&table);
        xp->SetAccumulativeXP(accumulative);
        auto* manager = object->AddComponent<ExperienceManager>();
        manager->SetSaveBetweenBoots(saveBetweenBoots);
        object->SetActive(true);
        return ExperienceManager::Instance();
    }

    ExpData table;
    ExperienceListener listener;
};

TEST_F(ExperienceTest, AccumulativeLevelUpComesBeforeTheProgress) {
    ExperienceManager* manager = MakeManager(true, false);
    EXPECT_EQ(manager->Level(), 0);
    // The maximum is the number of table entries, 3, while the highest level a player can hold is
    // the last index, 2.
    EXPECT_EQ(manager->MaxLevel(), 3);
    EXPECT_FLOAT_EQ(manager->CurrentXPNormalized(), 0.0f);

    manager->GiveXP(120);
    EXPECT_EQ(manager->Level(), 1);
    EXPECT_EQ(manager->CurrentXP(), 120);
    // Progress is measured between two thresholds: (120 - 100) / (250 - 100) = 0.1333.
    EXPECT_NEAR(manager->CurrentXPNormalized(), 20.0f / 150.0f, 1e-6);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"LevelUp 1 20 stored -1", "XPChanged 0.1333 stored -1"}));
    EXPECT_TRUE(prefs.Entries().empty()) << "nothing is kept without saving between boots";
}

TEST_F(ExperienceTest, NonAccumulativeSurplusCarriesIntoTheNextLevel) {
    ExperienceManager* manager = MakeManager(false, false);
    manager->GiveXP(120);
    EXPECT_EQ(manager->Level(), 1);
    // Per-level counting subtracts the threshold on a level-up, 120 - 100 = 20, and progress is
    // then measured from zero: 20 / 250 = 0.08.
    EXPECT_EQ(manager->CurrentXP(), 20);
    EXPECT_FLOAT_EQ(manager->CurrentXPNormalized(), 0.08f);
    // 20 + 229 = 249 stays one short of 250. The single point after it meets the threshold
    // exactly, which is enough, and leaves nothing over.
    manager->GiveXP(229);
    EXPECT_EQ(manager->Level(), 1);
    manager->GiveXP(1);
    EXPECT_EQ(manager->Level(), 2);
    EXPECT_EQ(manager->CurrentXP(), 0);
}

TEST_F(ExperienceTest, AtMostOneLevelPerGift) {
    ExperienceManager* manager = MakeManager(true, false);
    // 300 is past both 100 and 250, yet the gift raises one level only. Progress then reads (300 -
    // 100) / 150 = 1.33, and the second step waits for another gift, however small.
    manager->GiveXP(300);
    EXPECT_EQ(manager->Level(), 1);
    EXPECT_GT(manager->CurrentXPNormalized(), 1.0f);  // past the next threshold already
    manager->GiveXP(1);
    EXPECT_EQ(manager->Level(), 2);
    EXPECT_EQ(listener.events.size(), 4u);
    // A find from the back limited to position 0 is a prefix test, so the stored part of the text
    // is left out of the comparison.
    EXPECT_EQ(listener.events[2].rfind("LevelUp 2 30", 0), 0u) << listener.events[2];
}

TEST_F(ExperienceTest, TopLevelHoldsAtItsThreshold) {
    for (bool accumulative : {true, false}) {
        SCOPED_TRACE(accumulative ? "accumulative" : "per level");
        Experience xp;
        xp.SetXPData(&table);
        xp.SetAccumulativeXP(accumulative);
        // 300 lies between the last two thresholds for the accumulative mode, and 0 is the start
        // of the level for the other one. Both then take 100 without reaching 450, and 1000 more
        // is cut to 450 instead of being kept or raising the level.
        xp.Init(2, accumulative ? 300 : 0);
        EXPECT_FALSE(xp.GiveXP(100));
        EXPECT_FALSE(xp.GiveXP(1000));
        EXPECT_EQ(xp.Level(), 2);
        EXPECT_EQ(xp.CurrentXP(), 450);
        EXPECT_FALSE(xp.GiveXP(5));
        EXPECT_FLOAT_EQ(xp.CurrentXPNormalized(), 1.0f);
        EXPECT_EQ(xp.GetReward(0), 30);  // the current level's entry, whatever the argument
    }
}

TEST_F(ExperienceTest, LevelAndPointsSurviveARestartWhenKept) {
    ExperienceManager* manager = MakeManager(true, true);
    manager->GiveXP(50);
    manager->GiveXP(70);
    // Each entry is written before its own event goes out: the level event already sees level 1,
    // and the progress event sees 120 points. A listener may therefore read the preferences in its
    // handler.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"XPChanged 0.5000 stored 50", "LevelUp 1 20 stored 1",
                                                         "XPChanged 0.1333 stored 120"}));
    EXPECT_EQ(prefs.GetInt("current_level"), 1);
    EXPECT_EQ(prefs.GetInt("current_xp"), 120);

    Restart();
    // Restart destroys the old world together with the first manager, so that pointer must not be
    // used again. The new manager reads level 1 and 120 points as it wakes.
    ExperienceManager* again = MakeManager(true, true);
    EXPECT_EQ(again->Level(), 1);
    EXPECT_EQ(again->CurrentXP(), 120);
    EXPECT_NEAR(again->CurrentXPNormalized(), 20.0f / 150.0f, 1e-6);
    // 120 + 130 = 250 meets the second threshold exactly, which shows that the restored points
    // count towards the next level.
    again->GiveXP(130);
    EXPECT_EQ(again->Level(), 2);
}

TEST_F(ExperienceTest, LevelsOutsideTheTableAreErrors) {
    Experience xp;
    xp.SetXPData(&table);
    // Valid levels are the indices 0 to 2, so 3 is the first one too many. Without a table even
    // level 0 is refused.
    EXPECT_THROW(xp.Init(3, 0), std::out_of_range);
    EXPECT_THROW(xp.Init(-1, 0), std::out_of_range);
    Experience empty;
    EXPECT_THROW(empty.Init(0, 0), std::out_of_range);

    // A stored level the table no longer has (it lost entries since): reported, and the player
    // goes on at the highest level there is, with the stored points, the entries untouched.
    struct Case {
        int stored, continued;
    };
    // 3 is the first level past the table and goes on at 2, like 7 does, whereas a negative level
    // goes on at 0.
    for (const Case& c : std::vector<Case>{{7, 2}, {3, 2}, {-4, 0}}) {
        SCOPED_TRACE(c.stored);
        // The manager of the previous round is gone before the entries are planted, so the next
        // one has to load them.
        Restart();
        prefs.SetInt("current_level", c.stored);
        prefs.SetInt("current_xp", 300);
        // Capture has to begin before the manager is made, since loading and its error message
        // happen while the object wakes.
        eng::LogCapture log;
        ExperienceManager* manager = MakeManager(true, true);
        EXPECT_EQ(log.Count(eng::LogLevel::Error), 1) << log.Text();
        EXPECT_TRUE(log.Contains("current_level: stored level " + std::to_string(c.stored))) << log.Text();
        EXPECT_EQ(manager->Level(), c.continued);
        EXPECT_EQ(manager->CurrentXP(), 300);
        EXPECT_EQ(prefs.GetInt("current_level"), c.stored) << "nothing is written before a gift";
    }
}

TEST_F(ExperienceTest, ManagerWithoutExperienceIsReported) {
    eng::LogCapture log;
    ExperienceManager* manager = ExperienceManager::Instance();  // a bare, temporary instance
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(log.Contains("has no Experience"));
    // Both calls throw instead of working on a missing component, and the gift fails before any
    // event is raised.
    EXPECT_THROW(manager->GiveXP(10), std::logic_error);
    EXPECT_THROW(manager->Level(), std::logic_error);
    EXPECT_TRUE(listener.events.empty());
}

}  // namespace
