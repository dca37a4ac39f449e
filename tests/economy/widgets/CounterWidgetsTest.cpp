// The counters beside the money counter: the shared count-up (numbers and fills), the resource
// counter, the experience bar and the score labels in their three roles, and their templates.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "audio/AudioSoundList.h"
#include "core/savedata/Services.h"
#include "core/savedata/Umbrella.h"
#include "economy/Experience.h"
#include "economy/ResourcesManager.h"
#include "economy/ScoreManager.h"
#include "economy/widgets/CountUp.h"
#include "economy/widgets/ExperienceWidget.h"
#include "economy/widgets/ResourcesWidget.h"
#include "economy/widgets/ScoreWidget.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/Graphic.h"
#include "tests/economy/widgets/WidgetFixture.h"

namespace {

using PLGameplay::CountUp;
using PLGameplay::ExperienceManager;
using PLGameplay::ExperienceWidget;
using PLGameplay::FillCountUp;
using PLGameplay::ResourcesManager;
using PLGameplay::ResourcesWidget;
using PLGameplay::ScoreManager;
using PLGameplay::ScoreWidget;

// ---- the shared count-up ----

std::vector<std::int64_t> CountAll(std::int64_t from, std::int64_t to, int speed) {
    // Lists the value after each tick. Tick returns true for a tick that moved the number,
    // including the one that lands on the target, and false once there is nothing left to count,
    // which ends the loop. The limit of 200 stops a count that never arrives from hanging the
    // test.
    CountUp count;
    count.Set(from, false);
    count.Set(to, true);
    std::vector<std::int64_t> shown;
    for (int i = 0; i < 200 && count.Tick(speed); ++i) shown.push_back(count.follow);
    return shown;
}

TEST(CountUpTest, NumbersCloseAShareOfTheGapAndLandOnTheTarget) {
    struct Case {
        std::int64_t from, to;
        int speed;
        std::vector<std::int64_t> shown;
    };
    // The step is the gap divided by the speed, rounded towards zero but never less than one unit.
    // From -10 to -4 at speed 2 the gap of 6 gives a step of 3 to -7, the gap of 3 gives 1 to -6,
    // then -5 and -4. Equal ends give an empty list, since the first Tick already returns false.
    const std::vector<Case> cases = {
        {0, 100, 4, {25, 43, 57, 67, 75, 81, 85, 88, 91, 93, 94, 95, 96, 97, 98, 99, 100}},
        {100, 0, 4, {75, 57, 43, 33, 25, 19, 15, 12, 9, 7, 6, 5, 4, 3, 2, 1, 0}},
        {0, 3, 4, {1, 2, 3}},  // below the divisor: one unit a tick
        {-10, -4, 2, {-7, -6, -5, -4}},
        {0, 5000, 1, {5000}},  // speed 1 jumps
        {0, 5000, 0, {5000}},  // a zero speed counts as 1 instead of dividing by zero
        {0, 40, -3, {40}},
        {7, 7, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to) + " at speed " + std::to_string(c.speed));
        EXPECT_EQ(CountAll(c.from, c.to, c.speed), c.shown);
    }
}

TEST(CountUpTest, TheWholeRangeCountsWithoutOverflow) {
    // The distance between these two is 2^64 - 1, which does not fit in a signed 64-bit integer,
    // so a plain signed subtraction of the ends would overflow.
    constexpr std::int64_t lo = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int64_t>::max();
    for (auto [from, to] : {std::pair{lo, hi}, std::pair{hi, lo}}) {
        // Each tick leaves about three quarters of the gap, so even this distance is down to
        // single digits after roughly 150 ticks and the count finishes within the 200 that
        // CountAll allows.
        const std::vector<std::int64_t> shown = CountAll(from, to, 4);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), to);
        // Landing on the target is not enough: a gap that wrapped around could send the number the
        // wrong way for a while, so each tick must move strictly towards the target.
        for (size_t i = 1; i < shown.size(); ++i)
            EXPECT_TRUE(from < to ? shown[i] > shown[i - 1] : shown[i] < shown[i - 1]) << "tick " << i;
    }
}

TEST(CountUpTest, NewTargetsMidCountAndRepeatedTargets) {
    CountUp count;
    // A fresh CountUp already has 0 as its target.
    count.Set(0, true);  // the same target as before: nothing to count
    EXPECT_EQ(count.follow, 0);
    count.Set(100, true);
    count.Tick(4);
    count.Tick(4);
    EXPECT_EQ(count.follow, 43);
    count.Set(100, true);  // announced again: the count carries on
    EXPECT_EQ(count.follow, 43);
    count.Set(300, true);  // a new target: jump to the old one, count from there
    EXPECT_EQ(count.follow, 100);
    // Without counting, the shown value and the target move together, which drops the rest of the
    // count to 300 and leaves the next Tick nothing to do.
    count.Set(5, false);
    EXPECT_EQ(count.follow, 5);
    EXPECT_FALSE(count.Tick(4));
}

TEST(CountUpTest, FillsRiseEasedAtLeastOneStepAndSnapOrDrop) {
    FillCountUp fill;
    fill.Set(1.0f, true);
    std::vector<float> shown;
    // The exact comparison with 1.0f is sound because the last tick snaps to the target itself
    // instead of adding up to it.
    for (int i = 0; i < 20 && fill.follow != 1.0f; ++i) {
        fill.Tick(4, 0.02f);
        shown.push_back(fill.follow);
    }
    // A quarter of the gap is taken while that is at least the step of 0.02, which holds until the
    // gap falls under 0.08. At 0.92492 a quarter would be 0.0188, so 0.02 is added instead, three
    // times, up to 0.98492. The remaining 0.01508 is less than a step and the fill snaps to 1.
    const std::vector<float> expected = {0.25f,    0.4375f,  0.578125f, 0.68359f, 0.76270f, 0.82202f, 0.86652f,
                                         0.89989f, 0.92492f, 0.94492f,  0.96492f, 0.98492f, 1.0f};
    ASSERT_EQ(shown.size(), expected.size());
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_NEAR(shown[i], expected[i], 1e-4) << "tick " << i;

    struct Case {
        float from, to, afterOneTick;
    };
    // In the last two rows the gap of 0.1 gives 0.1/4 = 0.025, above the step of 0.02, while
    // 0.05/4 = 0.0125 is below it and is raised to 0.02.
    for (const Case& c : std::vector<Case>{{0.5f, 0.45f, 0.45f},     // a fall drops at once
                                           {0.5f, 0.51f, 0.51f},     // within a step: snap
                                           {0.0f, 0.1f, 0.025f},     // a quarter of the gap
                                           {0.0f, 0.05f, 0.02f}}) {  // at least one step
        FillCountUp f;
        f.Set(c.from, false);
        f.Set(c.to, true);
        f.Tick(4, 0.02f);
        EXPECT_NEAR(f.follow, c.afterOneTick, 1e-6) << c.from << " -> " << c.to;
    }
    FillCountUp zeroSpeed;
    zeroSpeed.Set(1.0f, true);
    zeroSpeed.Tick(0, 0.02f);
    EXPECT_EQ(zeroSpeed.follow, 1.0f) << "a zero speed counts as 1";
    FillCountUp nearly;
    nearly.Set(0.3f, false);
    nearly.Set(0.3f + 1e-8f, true);
    EXPECT_EQ(nearly.follow, 0.3f) << "a nearly equal target is the same target";
}

// ---- resource counter ----

class ResourcesWidgetTest : public WidgetTest {
protected:
    ResourcesWidget* Make(const std::string& id, int speed = 4) {
        eng::GameObject* object = world->CreateGameObject("Gems", &canvas->GetTransform());
        // The object stays inactive while it is put together, so the widget comes alive with its
        // label, resource and speed already set. No frame is run here; tests that need one step it
        // themselves.
        object->SetActive(false);
        label = object->AddComponent<eng::Text>();
        auto* widget = object->AddComponent<ResourcesWidget>();
        widget->SetLabel(label);
        widget->SetResource(id);
        widget->SetValueInterpSpeed(speed);
        object->SetActive(true);
        return widget;
    }
    eng::Text* label = nullptr;
};

TEST_F(ResourcesWidgetTest, ShowsItsResourceAndCountsOnlyItsOwnChanges) {
    ResourcesManager* resources = ResourcesManager::Instance();
    resources->RegisterResource("gems");
    resources->RegisterResource("Gems");
    resources->RegisterResource("wood");
    resources->OverrideValue("gems", 12000);
    ResourcesWidget* widget = Make("gems");
    widget->SetAffixes("", " gems");
    // Setting the value without counting writes the label at once, which brings in the suffix
    // given after the widget was created.
    widget->SetValue(12000, false);
    EXPECT_EQ(label->GetText(), "12,000 gems");

    resources->Add("wood", 50);
    // Ids are compared case-sensitively: "Gems" is a separate registered resource, and its change
    // must not reach the "gems" counter.
    resources->Add("Gems", 50);  // differs only in case
    Frames(5);
    EXPECT_EQ(label->GetText(), "12,000 gems");
    EXPECT_EQ(widget->Value(), 12000);

    resources->Add("gems", 100);
    // One tick at speed 4 covers 100/4 = 25 of the gap.
    Frame();
    EXPECT_EQ(label->GetText(), "12,025 gems");
    Frames(30);
    EXPECT_EQ(label->GetText(), "12,100 gems");
}

TEST_F(ResourcesWidgetTest, AnUnregisteredResourceFailsAtCreation) {
    // The capture has to exist before Make, because the error is logged while the widget is being
    // created.
    eng::LogCapture log;
    ResourcesWidget* widget = Make("never-registered");
    EXPECT_GE(log.Count(eng::LogLevel::Error), 1) << log.Text();
    EXPECT_EQ(widget->Value(), 0);
}

TEST_F(ResourcesWidgetTest, ASpeedBelowOneIsReportedAndCountsAsOne) {
    ResourcesManager::Instance()->RegisterResource("gems");
    eng::LogCapture log;
    Make("gems", 0);
    EXPECT_TRUE(log.Contains("m_valueInterpSpeed")) << log.Text();
    ResourcesManager::Instance()->Add("gems", 777);
    // One frame is enough: with the speed taken as 1 the step is the whole gap of 777.
    Frame();
    EXPECT_EQ(label->GetText(), "777");
}

// ---- experience bar ----

class ExperienceWidgetTest : public WidgetTest {
protected:
    // The first number of each row is the total experience at which that level ends, counted from
    // zero and not from the level before. Level 0 thus runs from 0 to 100 and level 1 from 100 to
    // 250.
    ExperienceWidgetTest() { table.levelData = {{100, 10}, {250, 20}, {450, 30}}; }

    ExperienceManager* MakeManager() {
        eng::GameObject* object = world->CreateGameObject("Experience");
        object->SetActive(false);
        auto* xp = object->AddComponent<PLGameplay::Experience>();
        // The table is handed over while the object is inactive, so both components start with
        // their level data present.
        xp->SetXPData(&table);
        object->AddComponent<ExperienceManager>();
        object->SetActive(true);
        return ExperienceManager::Instance();
    }
    ExperienceWidget* MakeWidget() {
        eng::GameObject* object = world->CreateGameObject("Bar", &canvas->GetTransform());
        // Kept inactive until the bar, both texts and the affixes are set. The texts can then be
        // read straight after activation, without a frame.
        object->SetActive(false);
        bar = object->AddComponent<eng::UIImage>();
        bar->SetImageType(eng::UIImage::Type::Filled);
        eng::GameObject* a = world->CreateGameObject("Level", &object->GetTransform());
        eng::GameObject* b = world->CreateGameObject("Next", &object->GetTransform());
        level = a->AddComponent<eng::Text>();
        next = b->AddComponent<eng::Text>();
        auto* widget = object->AddComponent<ExperienceWidget>();
        widget->SetProgressImage(bar);
        widget->SetLevelTexts(level, next);
        widget->SetAffixes("LV", "");
        object->SetActive(true);
        return widget;
    }

    PLGameplay::ExpData table;
    eng::UIImage* bar = nullptr;
    eng::Text* level = nullptr;
    eng::Text* next = nullptr;
};

TEST_F(ExperienceWidgetTest, TheBarRisesEasedAndALevelUpStartsItAfresh) {
    ExperienceManager* manager = MakeManager();
    // Given before the widget exists, so 50 of 100 is its starting value and not a change to ease
    // towards.
    manager->GiveXP(50);
    ExperienceWidget* widget = MakeWidget();
    // Levels are shown one higher than they are counted, so level 0 reads "1". The space after the
    // number stays even when the suffix is empty.
    EXPECT_EQ(level->GetText(), "LV 1 ");
    EXPECT_EQ(next->GetText(), "LV 2 ");
    EXPECT_FLOAT_EQ(bar->FillAmount(), 0.5f) << "the first value is shown without easing";

    manager->GiveXP(25);  // 0.75
    Frame();
    // 0.5 + (0.75 - 0.5)/4 = 0.5625.
    EXPECT_NEAR(bar->FillAmount(), 0.5625f, 1e-5);  // a quarter of the gap
    Frames(20);
    EXPECT_FLOAT_EQ(bar->FillAmount(), 0.75f);

    // The total is now 50 + 25 + 55 = 130, which gives (130 - 100)/(250 - 100) = 0.2 of the new
    // level.
    manager->GiveXP(55);  // level 1 with 130 of 100..250: 0.2
    // The level texts and the widget's value change with the call itself; the image follows on the
    // next frame.
    EXPECT_EQ(level->GetText(), "LV 2 ");
    EXPECT_EQ(next->GetText(), "LV 3 ");
    EXPECT_NEAR(widget->Value(), 0.2f, 1e-6);
    Frame();
    EXPECT_NEAR(bar->FillAmount(), 0.2f, 1e-6) << "the level-up sets the bar without easing; the fall is at once";
}

TEST_F(ExperienceWidgetTest, TheExperienceBarTemplateFillsAndLabelsTheLevels) {
    MakeManager();
    eng::GameObject* placed = Place("Prefabs/Widgets/ExperienceBar");
    ASSERT_NE(placed, nullptr);
    Frame();
    EXPECT_EQ(Label(*placed, "Level/Text"), "LEVEL 1 ");
    EXPECT_EQ(Label(*placed, "NextLevel/Text"), "LEVEL 2 ");
    // 40 of the 100 points of level 0 make a fill of 0.4.
    ExperienceManager::Instance()->GiveXP(40);
    Frames(40);
    eng::GameObject* fill = Child(*placed, "Track/Fill");
    ASSERT_NE(fill, nullptr);
    EXPECT_NEAR(fill->GetComponent<eng::UIImage>()->FillAmount(), 0.4f, 1e-6);
}

// ---- score labels ----

class RecordingAudio final : public PLCore::IAudioService {
public:
    // Writes each call as one line of text, so a test can compare the number of plays and all
    // their arguments in a single check. The clip is recognised by its address, which works only
    // if the caller passes the reference it got from this object's own sound list.
    void Play(const PLAudio::AudioClipReference& clipRef, int channel, std::uint64_t delay, bool force, bool looping,
              std::function<void()> callback, float pitch) override {
        char line[160];
        std::snprintf(line, sizeof line, "%s ch%d delay%llu force%d loop%d cb%d pitch%.1f",
                      &clipRef == &sounds.NewRecord ? "NewRecord" : "other", channel,
                      static_cast<unsigned long long>(delay), force, looping, static_cast<bool>(callback), pitch);
        plays.push_back(line);
    }
    void PlayOneShot(const PLAudio::AudioClipReference&, int, float, float) override {}
    void Stop(int) override {}
    // Has to be the same object that Play compares against; a copy would have other addresses and
    // its clips would be logged as "other".
    const PLAudio::AudioSoundList* AudioSoundList() const override { return &sounds; }
    bool SFXEnabled() const override { return true; }
    void SetSFXEnabled(bool) override {}
    bool MusicEnabled() const override { return true; }
    void SetMusicEnabled(bool) override {}

    PLAudio::AudioSoundList sounds;
    std::vector<std::string> plays;
};

class ScoreWidgetTest : public WidgetTest {
protected:
    // The audio service is registered before any widget is made, since a game-over widget plays
    // its sound as soon as it is shown.
    ScoreWidgetTest() { PLCore::Umbrella::Instance().InitialiseAudioUmbrella(&audio); }

    eng::GameObject* MakeObject(const char* name, eng::GameObject* parent) {
        return world->CreateGameObject(name, &parent->GetTransform());
    }
    // Builds a score widget with a separate object for each label, tag and hidden group, then
    // activates it and runs one frame. The fixture's pointers are overwritten on each call, so
    // after a second Make they refer to the newer widget only.
    ScoreWidget* Make(ScoreWidget::TYPE where, bool useUpdated = false) {
        root = world->CreateGameObject("Score", &canvas->GetTransform());
        root->SetActive(false);
        score = MakeObject("Score", root)->AddComponent<eng::Text>();
        best = MakeObject("Best", root)->AddComponent<eng::Text>();
        session = MakeObject("Session", root)->AddComponent<eng::Text>();
        bestTag = MakeObject("BestTag", root);
        dailyTag = MakeObject("DailyTag", root);
        hideOnBest = MakeObject("HideOnBest", root);
        hideOnSession = MakeObject("HideOnSession", root);
        auto* widget = root->AddComponent<ScoreWidget>();
        widget->SetRole(where);
        widget->SetLabels(score, best, session);
        widget->SetSuffix(" pts");
        widget->SetUseUpdatedRecords(useUpdated);
        widget->SetTags(bestTag, dailyTag);
        widget->SetHiddenOnBest({hideOnBest});
        widget->SetHiddenOnSessionBest({hideOnSession});
        root->SetActive(true);
        Frame();
        return widget;
    }
    // Makes the records: a stored best and a best of this run, then a play's score.
    void Records(int bestScore, int sessionBest, int playScore) {
        ScoreManager* manager = ScoreManager::Instance();
        manager->SetScore(sessionBest);
        manager->UpdateScores();  // session best (and best, if higher)
        // Written straight to the store, behind the manager's back, and only after UpdateScores,
        // which may raise the best itself. The key is "bestScore" followed by the placement's
        // name, so it must match the name passed to ChangePlacement below.
        eng::PlayerPrefs::SetInt("bestScoreDetaulf", bestScore);
        manager->ChangePlacement("other");
        manager->ChangePlacement("Detaulf");  // re-reads the stored best, keeps the run's best
        // Set last and left open: the play's score is not yet part of any record, so a widget made
        // afterwards can compare it with the old ones.
        manager->SetScore(playScore);
    }
    std::string Shown() const { return score->GetText() + " | " + best->GetText() + " | " + session->GetText(); }

    RecordingAudio audio;
    eng::GameObject* root = nullptr;
    eng::Text *score = nullptr, *best = nullptr, *session = nullptr;
    eng::GameObject *bestTag = nullptr, *dailyTag = nullptr, *hideOnBest = nullptr, *hideOnSession = nullptr;
};

TEST_F(ScoreWidgetTest, GameOverMarksRecordsAgainstTheRecordsAsTheyWere) {
    struct Case {
        int score;
        bool bestTag, dailyTag, hideOnBestShown, hideOnSessionShown, sound;
    };
    // Both comparisons are strict, against a best of 40 and a session best of 30. A new best takes
    // precedence: 50 also beats the session best and hides that group too, but only the best tag
    // is shown. The sound belongs to a new best alone.
    const std::vector<Case> cases = {
        {50, true, false, false, false, true},  // a new best (and so a new session best)
        {35, false, true, true, false, false},  // a new session best only
        {40, false, true, true, false, false},  // equal to the best is not a new best
        {30, false, false, true, true, false},  // equal to the session best is nothing new
        {10, false, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("score " + std::to_string(c.score));
        Restart();
        // The constructor runs once per test, not once per case, so the service is registered
        // again after each Restart.
        PLCore::Umbrella::Instance().InitialiseAudioUmbrella(&audio);
        audio.plays.clear();
        // The records must be ready before Make, because showing the game-over role closes the
        // play and changes them.
        Records(40, 30, c.score);
        Make(ScoreWidget::TYPE::GAMEOVER);
        EXPECT_EQ(bestTag->ActiveSelf(), c.bestTag);
        EXPECT_EQ(dailyTag->ActiveSelf(), c.dailyTag);
        EXPECT_EQ(hideOnBest->ActiveSelf(), c.hideOnBestShown);
        EXPECT_EQ(hideOnSession->ActiveSelf(), c.hideOnSessionShown);
        // The labels keep the records from before this play: a score of 50 still stands beside 40
        // and 30.
        EXPECT_EQ(Shown(), std::to_string(c.score) + " pts | 40 pts | 30 pts");
        // Comparing the whole list also catches a sound played twice or an extra one.
        EXPECT_EQ(audio.plays, c.sound ? std::vector<std::string>{"NewRecord ch2 delay0 force1 loop0 cb0 pitch1.0"}
                                       : std::vector<std::string>{});
        // The play is closed: the score is reset and a higher score became the record.
        ScoreManager* manager = ScoreManager::Instance();
        EXPECT_EQ(manager->Score(), 0);
        // With 35 the best stays 40 while the session best rises from 30 to 35; with 50 both
        // become 50.
        EXPECT_EQ(manager->BestScore(), std::max(40, c.score));
        EXPECT_EQ(manager->BestSessionScore(), std::max(30, c.score));
    }
}

TEST_F(ScoreWidgetTest, UpdatedRecordsStillShowThePlayAgainstTheOldRecords) {
    Records(40, 30, 50);
    Make(ScoreWidget::TYPE::GAMEOVER, true);
    EXPECT_EQ(Shown(), "50 pts | 40 pts | 30 pts");
    EXPECT_TRUE(bestTag->ActiveSelf());
    // The manager already holds the new record while the label still shows 40, so the display does
    // not simply read the manager's current value.
    EXPECT_EQ(ScoreManager::Instance()->BestScore(), 50);
    // The record has been written to the store as well, replacing the 40 that Records put there.
    EXPECT_EQ(eng::PlayerPrefs::GetInt("bestScoreDetaulf", 0), 50);
}

TEST_F(ScoreWidgetTest, OnlyTheGameRoleFollowsTheScore) {
    Records(40, 30, 0);
    ScoreWidget* game = Make(ScoreWidget::TYPE::GAME);
    EXPECT_EQ(Shown(), "0 pts | 40 pts | 30 pts");
    // Kept aside because the next Make points score at the start widget's label.
    eng::Text* gameScore = score;
    Make(ScoreWidget::TYPE::START);
    ScoreManager::Instance()->AddScore(12);
    EXPECT_EQ(gameScore->GetText(), "12 pts");
    EXPECT_EQ(score->GetText(), "0 pts") << "the start role shows 0 whatever the score";
    // Destroyed, the game role no longer listens.
    world->Destroy(&game->GetGameObject());
    // Runs a frame so that the destruction is complete before the score changes again.
    Frame();
    // There is no value to check: the point is that announcing a score gets through without
    // reaching the destroyed widget.
    ScoreManager::Instance()->AddScore(1);
}

TEST_F(ScoreWidgetTest, APlacementChangeOrShowingAgainStartsAfresh) {
    Records(40, 30, 0);
    Make(ScoreWidget::TYPE::START);
    eng::PlayerPrefs::SetInt("bestScorehard", 900);
    ScoreManager::Instance()->ChangePlacement("hard");
    // "hard" takes its best from the store, and its session best is 0 because nothing has been
    // played there in this run.
    EXPECT_EQ(Shown(), "0 pts | 900 pts | 0 pts");
    ScoreManager::Instance()->ChangePlacement("Detaulf");
    EXPECT_EQ(Shown(), "0 pts | 40 pts | 30 pts") << "the run's best of a placement seen before comes back";

    root->SetActive(false);
    // The store changes while the widget is hidden. Leaving the placement and coming back makes
    // the manager read the 41, and the widget has to pick it up when it is shown again.
    eng::PlayerPrefs::SetInt("bestScoreDetaulf", 41);
    ScoreManager::Instance()->ChangePlacement("x");
    ScoreManager::Instance()->ChangePlacement("Detaulf");
    root->SetActive(true);
    // Checked without a frame in between: activation alone refreshes the labels.
    EXPECT_EQ(Shown(), "0 pts | 41 pts | 30 pts");
}

TEST_F(ScoreWidgetTest, TheCounterTemplatesLoadAndShowTheirValues) {
    ResourcesManager::Instance()->RegisterResource("gems");
    ResourcesManager::Instance()->OverrideValue("gems", 2500);
    Records(40, 30, 0);
    eng::GameObject* gems = Place("Prefabs/Widgets/ResourceCounter");
    eng::GameObject* scores = Place("Prefabs/Widgets/ScoreCounter");
    ASSERT_NE(gems, nullptr);
    ASSERT_NE(scores, nullptr);
    // A single frame is enough because first values are shown without counting; a count from 0
    // would not have reached 2,500 yet.
    Frame();
    EXPECT_EQ(Label(*gems, "Amount"), "2,500");
    EXPECT_EQ(Label(*scores, "Score"), "0");
    EXPECT_EQ(Label(*scores, "Best/Value"), "40");
    EXPECT_EQ(Label(*scores, "SessionBest/Value"), "30");
}

}  // namespace
