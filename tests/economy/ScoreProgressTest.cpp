/*
 * Covers the level counter and the score keeper, both reached through singletons that live in the
 * fixture's world. The counter goes through the persistent store, and best scores go to the
 * preferences, one entry per placement. Session bests stay in memory, so a restart tells the two
 * kinds of record apart. Score events are static, and the score fixture subscribes one listener
 * for each test and clears them afterwards.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "EconomyFixture.h"
#include "core/savedata/Pelloc.h"
#include "economy/GameProgressManager.h"
#include "economy/ScoreManager.h"

using PLGameplay::GameProgressManager;
using PLGameplay::ScoreManager;

namespace {

// ---- game progress ----

TEST_F(EconomyTest, LevelCounterStartsAtZeroAndPersistsEachCompletion) {
    EXPECT_EQ(GameProgressManager::Level(), 0);
    GameProgressManager::Instance()->LevelCompleted();
    EXPECT_EQ(GameProgressManager::Level(), 1);
    EXPECT_EQ(PLCore::Pelloc::GetInt("progress_manager_level", -1), 1);
    // The key has to be routed to the gameplay bucket, since the entry is saved with the bucket
    // that owns it.
    EXPECT_EQ(store->GetBucketForKey("progress_manager_level")->GetBucketKey(), "BUCKET_GAMEPLAYSUBMODULE");

    Restart();
    EXPECT_EQ(GameProgressManager::Level(), 1);
    GameProgressManager::Instance()->LevelCompleted();
    EXPECT_EQ(GameProgressManager::Level(), 2);

    // A level set directly is stored just like a completed one, so it survives the restart without
    // a LevelCompleted call.
    GameProgressManager::Instance()->SetLevel(7);
    Restart();
    EXPECT_EQ(GameProgressManager::Level(), 7);
}

TEST_F(EconomyTest, LevelWithoutAWorldIsAnError) {
    // Only the current-world pointer is taken away. With no world to hold a manager, the static
    // getter throws instead of reporting level 0.
    eng::World::SetCurrent(nullptr);
    EXPECT_THROW(GameProgressManager::Level(), std::logic_error);
    eng::World::SetCurrent(world.get());
}

// ---- score ----

struct ScoreListener {
    std::vector<int> scores;
    int placementChanges = 0;
    void OnScore(int score) { scores.push_back(score); }
    void OnPlacement() { ++placementChanges; }
};

class ScoreTest : public EconomyTest {
protected:
    ScoreTest() {
        ScoreManager::ScoreChanged.Subscribe<&ScoreListener::OnScore>(&listener);
        ScoreManager::PlacementChanged.Subscribe<&ScoreListener::OnPlacement>(&listener);
    }
    // The events keep a pointer to the listener, so they are emptied while it still exists.
    ~ScoreTest() override {
        ScoreManager::ScoreChanged.Clear();
        ScoreManager::PlacementChanged.Clear();
    }

    ScoreListener listener;
};

// Adding always raises the event, even for 0, while setting raises it only on a change. That is
// why five calls give four entries: 0, 15, 40 and 35.
TEST_F(ScoreTest, AddAndSetRaiseAsTheyShould) {
    ScoreManager* score = ScoreManager::Instance();
    EXPECT_EQ(score->Score(), 0);
    score->AddScore(0);  // raised with the unchanged score
    score->AddScore(15);
    score->SetScore(15);  // unchanged: nothing
    score->SetScore(40);
    score->AddScore(-5);
    EXPECT_EQ(listener.scores, (std::vector<int>{0, 15, 40, 35}));
    EXPECT_EQ(score->Score(), 35);
}

TEST_F(ScoreTest, UpdateScoresKeepsStrictlyBetterRecords) {
    ScoreManager* score = ScoreManager::Instance();
    score->SetScore(40);
    // Ends a round: the score is compared with the session best and the stored best, then goes
    // back to 0.
    score->UpdateScores();
    EXPECT_EQ(score->Score(), 0);
    EXPECT_EQ(score->BestScore(), 40);
    EXPECT_EQ(score->BestSessionScore(), 40);
    // The preferences key is bestScore followed by the placement name, and the starting placement
    // is spelled Detaulf. Both spellings are part of the stored data.
    EXPECT_EQ(prefs.GetInt("bestScoreDetaulf"), 40);
    EXPECT_EQ(listener.scores, (std::vector<int>{40}));  // the reset raises nothing

    // Deleting the entry is the probe: any write during the next update would bring it back. The
    // best score still reads 40 because the manager holds it in memory.
    prefs.DeleteKey("bestScoreDetaulf");
    score->SetScore(40);  // equal to both records: nothing changes, nothing is rewritten
    score->UpdateScores();
    EXPECT_FALSE(prefs.HasKey("bestScoreDetaulf"));
    EXPECT_EQ(score->BestScore(), 40);
    EXPECT_EQ(score->Score(), 0);

    score->SetScore(25);
    score->UpdateScores();
    EXPECT_EQ(score->BestScore(), 40);
    EXPECT_EQ(score->BestSessionScore(), 40);
}

TEST_F(ScoreTest, RecordsArePerPlacement) {
    ScoreManager* score = ScoreManager::Instance();
    score->SetScore(30);
    score->UpdateScores();

    score->ChangePlacement("Detaulf");  // the current one: no event
    EXPECT_EQ(listener.placementChanges, 0);

    // Planted before the first switch to Arcade, as if an earlier run had left it, so the switch
    // has a stored best to pick up.
    prefs.SetInt("bestScoreArcade", 90);
    score->SetScore(12);
    score->ChangePlacement("Arcade");
    EXPECT_EQ(listener.placementChanges, 1);
    EXPECT_EQ(score->Score(), 0);
    EXPECT_EQ(score->BestScore(), 90);        // stored best of a new placement
    EXPECT_EQ(score->BestSessionScore(), 0);  // no run best yet
    EXPECT_EQ(score->GetBestScore(), 90);
    EXPECT_EQ(score->GetBestScore("Arcade"), 90);
    EXPECT_EQ(score->GetBestScore("Detaulf"), 30);
    // A placement nobody has scored in gives 0 rather than an error.
    EXPECT_EQ(score->GetBestScore("arcade"), 0);  // exact names

    score->SetScore(50);
    score->UpdateScores();
    // 50 is below the stored 90 but above the session's 0, so only the session best moves. The two
    // records are compared separately.
    EXPECT_EQ(score->BestScore(), 90);
    EXPECT_EQ(score->BestSessionScore(), 50);

    score->ChangePlacement("Detaulf");  // seen earlier this run: its run best comes back
    EXPECT_EQ(score->BestScore(), 30);
    EXPECT_EQ(score->BestSessionScore(), 30);
    score->ChangePlacement("Arcade");
    EXPECT_EQ(score->BestSessionScore(), 50);
    // Three real switches are counted, to Arcade, back, and to Arcade again. The first call with
    // the current name added nothing.
    EXPECT_EQ(listener.placementChanges, 3);

    Restart();  // run bests are memory only, best scores are kept
    ScoreManager* again = ScoreManager::Instance();
    // The last placement before the restart was Arcade, yet 30 is the record of Detaulf: the
    // chosen placement is not kept, and a new run begins at the default one.
    EXPECT_EQ(again->BestScore(), 30);
    EXPECT_EQ(again->BestSessionScore(), 0);
    again->ChangePlacement("Arcade");
    EXPECT_EQ(again->BestScore(), 90);
    EXPECT_EQ(again->BestSessionScore(), 0);
}

}  // namespace
