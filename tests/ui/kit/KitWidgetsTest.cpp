// The interface kit: the ranking order and its once-a-frame sort, rows and the two list
// widgets, the computer entrants' names, the timer's formats, count-downs and time actions, and
// the typewriter's steps, tags, sound and finish.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/savedata/Umbrella.h"
#include "platform/content/Prefab.h"
#include "platform/content/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Transform.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Layout.h"
#include "tests/ui/UiTestTypes.h"
#include "ui/kit/RandomAINameManager.h"
#include "ui/kit/Ranking.h"
#include "ui/kit/TextWriter.h"
#include "ui/kit/TimerWidget.h"

namespace {

using PLGameplay::RandomAINameManager;
using PLGameplay::RankedPlayer;
using PLGameplay::Ranking;
using PLGameplay::RankingCell;
using PLGameplay::RealTimeRankingWidget;
using PLGameplay::TextWriter;
using PLGameplay::TimerWidget;

// The ranking, the computer names and the timer's action time are static and outlive a test, so
// the fixture resets them around each one. The helpers build objects in the fixture's world, and
// changes to the ranking become visible after a Frame.
class KitTest : public uitest::UiWorldFixture {
protected:
    KitTest() {
        Ranking::Clear();
        // Clearing the players does not stand in for clearing the subscribers; a listener left by
        // an earlier test could point at an object that is gone.
        Ranking::RankingChanged.Clear();
        RandomAINameManager::ResetForTests();
        TimerWidget::ResetActionTimeForTests();
        canvas = MakeCanvas("Canvas", true);
    }
    // A derived destructor runs before those of its bases, so the static lists are emptied while
    // the world and its players still exist.
    ~KitTest() override {
        Ranking::Clear();
        Ranking::RankingChanged.Clear();
    }

    // Each player gets an object of its own, so a test can make one leave the ranking by
    // destroying that object. A new player also counts as a change and leads to a sort at the end
    // of the frame.
    RankedPlayer* Player(const std::string& name, int points, bool local = false) {
        eng::GameObject* o = m_world.CreateGameObject(name);
        auto* p = o->AddComponent<RankedPlayer>();
        p->Init(name, local);
        p->SetPoints(points);
        return p;
    }
    // This reads the list as it stands and does not sort it, which lets a test see the old order
    // in the middle of a frame. Each entry must still be alive, since the reference is not
    // checked.
    std::vector<std::string> Order() const {
        std::vector<std::string> out;
        for (const auto& p : Ranking::RankedPlayers()) out.push_back(p.Get()->GetName());
        return out;
    }
    // A row with every part the cell fills.
    RankingCell* Row(const std::string& name) {
        eng::GameObject* o = m_world.CreateGameObject(name, &canvas->GetTransform());
        // The row is inactive until SetParts has run, so the cell does not wake without its parts.
        o->SetActive(false);
        auto* background = o->AddComponent<eng::UIImage>();
        auto* cell = o->AddComponent<RankingCell>();
        auto text = [&](const char* child) {
            auto* t = m_world.CreateGameObject(child, &o->GetTransform())->AddComponent<eng::Text>();
            // This is the size the row's name starts from: RowsShowNamePointsPositionAndColours
            // expects 30 at position 0 and less further down.
            t->SetFontSize(30);
            return t;
        };
        eng::Text* nameText = text("Name");
        eng::Text* pointsText = text("Points");
        eng::Text* positionText = text("Position");
        auto* icon = m_world.CreateGameObject("Icon", &o->GetTransform())->AddComponent<eng::UIImage>();
        cell->SetParts(background, icon, nameText, pointsText, positionText);
        o->SetActive(true);
        return cell;
    }

    eng::Canvas* canvas = nullptr;
};

// ---- ranking ----

TEST_F(KitTest, RankingOrdersByPointsThenLocalPlayerThenReverseNames) {
    struct Case {
        const char* what;
        // Name, points, and whether this is the local player.
        std::vector<std::tuple<std::string, int, bool>> players;
        std::vector<std::string> order;
    };
    // Names compare without regard to case: "mia" comes between "Zoe" and "Anna", while a reversed
    // byte order would put the lower-case name first. Being local counts only on equal points, and
    // two local players fall back to the names, so "you" precedes "me".
    const std::vector<Case> cases = {
        {"more points first", {{"A", 10, false}, {"B", 30, false}, {"C", 20, false}}, {"B", "C", "A"}},
        {"the local player wins ties",
         {{"Zed", 50, false}, {"me", 50, true}, {"Amy", 50, false}},
         {"me", "Zed", "Amy"}},
        {"equal points: reverse alphabetical",
         {{"Anna", 5, false}, {"Zoe", 5, false}, {"mia", 5, false}},
         {"Zoe", "mia", "Anna"}},
        {"two local players tie on names",
         {{"you", 7, true}, {"me", 7, true}, {"Bob", 7, false}},
         {"you", "me", "Bob"}},
        {"negative points rank below zero", {{"neg", -5, false}, {"zero", 0, false}}, {"zero", "neg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RankedPlayer*> made;
        for (const auto& [name, points, local] : c.players) made.push_back(Player(name, points, local));
        Frame();
        EXPECT_EQ(Order(), c.order);
        // The cases share one world and one static ranking, so each must take its players out
        // before the next begins.
        for (RankedPlayer* p : made) m_world.Destroy(&p->GetGameObject());
        Frame();
        EXPECT_TRUE(Ranking::RankedPlayers().empty());
    }
}

// The subscription holds this object's address, so it must be unsubscribed before the counter goes
// out of scope.
struct ChangeCounter {
    int changes = 0;
    void Changed() { ++changes; }
};

TEST_F(KitTest, ManyChangesInAFrameGiveOneSortAndOneEvent) {
    RankedPlayer* a = Player("a", 0);
    RankedPlayer* b = Player("b", 0);
    ChangeCounter counter;
    Ranking::RankingChanged.Subscribe<&ChangeCounter::Changed>(&counter);
    Frame();
    // Two players joined in this frame, and together they gave a single event.
    EXPECT_EQ(counter.changes, 1);
    a->AddPoints(5);
    b->AddPoints(7);
    a->AddPoints(9);
    // Both players had 0 points at the last sort, so reverse names put "b" first. By now a has 14
    // points and b has 7, but the list is untouched until the frame ends.
    EXPECT_EQ(Order(), (std::vector<std::string>{"b", "a"})) << "no sort before the frame ends";
    Frame();
    EXPECT_EQ(counter.changes, 2);
    EXPECT_EQ(Order(), (std::vector<std::string>{"a", "b"}));
    Frame();
    EXPECT_EQ(counter.changes, 2) << "a frame without changes does not sort";
    a->Reset();  // no re-sort requested
    Frame();
    EXPECT_EQ(counter.changes, 2);
    // Leaving does not ask for a sort; the order stays valid.
    m_world.Destroy(&a->GetGameObject());
    Frame();
    // Removing an entry from a sorted list leaves the rest sorted, which is why no event is needed
    // here.
    EXPECT_EQ(Order(), std::vector<std::string>{"b"});
    EXPECT_EQ(counter.changes, 2);
    Ranking::RankingChanged.Unsubscribe<&ChangeCounter::Changed>(&counter);
}

TEST_F(KitTest, RowsShowNamePointsPositionAndColours) {
    RankingCell* row = Row("Row");
    RankedPlayer* me = Player("me", 120, true);
    RankedPlayer* other = Player("Bob", 80);
    row->SetColours(true, 2);
    // The position counts from 0 and the row shows it plus 1.
    struct Case {
        RankedPlayer* player;
        int position;
        const char* points;
        const char* positionText;
        eng::Color icon;
        eng::Color background;
        int maxSize;
    };
    const eng::Color gold(1.0f, 0.92156863f, 0.015686275f, 1.0f), silver(0.5f, 0.5f, 0.5f, 1.0f), magenta(1, 0, 1, 1),
        black(0, 0, 0, 1);
    // The icon's colour follows the position: gold, silver, magenta, then black. The background
    // follows the player: silver for the local one, black for others. The name's largest size is
    // 30 - 2 * position, so 16 at position 7; at position 40 that would be -50, and 1 is used.
    const std::vector<Case> cases = {
        {me, 0, "120pts", "1", gold, silver, 30},     {other, 1, "80pts", "2", silver, black, 28},
        {other, 2, "80pts", "3", magenta, black, 26}, {me, 7, "120pts", "8", black, silver, 16},
        {other, 40, "80pts", "41", black, black, 1},  // shrinks no further than 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        // The same row is filled again for each case, so a part that Init failed to set would
        // still show the previous case's value.
        row->Init(*c.player, c.position);
        EXPECT_EQ(row->NameText()->GetText(), c.player->GetName());
        EXPECT_EQ(row->PointsText()->GetText(), c.points);
        EXPECT_EQ(row->PositionText()->GetText(), c.positionText);
        EXPECT_EQ(row->Icon()->GetColor(), c.icon);
        EXPECT_EQ(row->Background()->GetColor(), c.background);
        EXPECT_EQ(row->NameText()->ResizeTextMaxSize(), c.maxSize);
    }
    // A format that does not parse is reported once and the points show plainly.
    row->SetPointsFormat("{0 pts");
    // The capture starts after the bad format is set, so the one error counted below comes from
    // filling the row, not from the setter.
    eng::LogCapture log;
    row->Init(*me, 0);
    // The second call proves that the report is not repeated each time the row is refreshed.
    row->Init(*me, 0);
    EXPECT_EQ(row->PointsText()->GetText(), "120");
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 1) << log.Text();
    EXPECT_TRUE(log.Contains("m_pointsFormat"));
}

TEST_F(KitTest, LiveRowsFollowTheRankingAndTheExtraRowShowsTheLocalPlayerBelowThem) {
    // The order of the rows is the order of the places they show: R1 holds position 0.
    std::vector<eng::Ref<RankingCell>> rows = {Row("R1"), Row("R2"), Row("R3")};
    RankingCell* extra = Row("Extra");
    eng::GameObject* holder = m_world.CreateGameObject("Live");
    // The widget is activated only once it has its rows, as with the rows themselves.
    holder->SetActive(false);
    auto* live = holder->AddComponent<RealTimeRankingWidget>();
    live->SetElements(rows, extra);
    holder->SetActive(true);

    // The local player starts fourth, behind 50, 40 and 30, which is just below the three rows.
    RankedPlayer* me = Player("me", 15, true);
    Player("p1", 50);
    Player("p2", 40);
    Player("p3", 30);
    Player("p4", 10);
    Frame();
    // Writes the visible state as one string: a name for each active row, "-" for a hidden one,
    // then the extra row with its position or "hidden".
    auto shown = [&] {
        std::string out;
        for (const auto& r : rows)
            out += r.Get()->GetGameObject().ActiveSelf() ? r.Get()->NameText()->GetText() + " " : std::string("- ");
        out += "| ";
        out += extra->GetGameObject().ActiveSelf()
                   ? extra->PositionText()->GetText() + " " + extra->NameText()->GetText()
                   : std::string("hidden");
        return out;
    };
    EXPECT_EQ(shown(), "p1 p2 p3 | 4 me");
    // 45 points put the local player second, inside the rows, so the extra row would only repeat
    // it and is hidden.
    me->SetPoints(45);
    Frame();
    EXPECT_EQ(shown(), "p1 me p2 | hidden");
    me->SetPoints(5);
    Frame();
    EXPECT_EQ(shown(), "p1 p2 p3 | 5 me");
    m_world.Destroy(&me->GetGameObject());
    Frame();
    // A player leaving does not ask for a sort, so the rows would not hear of it. The change is
    // announced by hand after the frame in which the player went.
    Ranking::ScoreChanged();
    Frame();
    EXPECT_EQ(shown(), "p1 p2 p3 | hidden") << "no local player below the rows: the extra row stays hidden";
}

TEST_F(KitTest, LiveRowsBeyondThePlayersAreHidden) {
    std::vector<eng::Ref<RankingCell>> rows = {Row("R1"), Row("R2"), Row("R3")};
    eng::GameObject* holder = m_world.CreateGameObject("Live");
    holder->SetActive(false);
    // The extra row is optional; here the widget has to work without one.
    holder->AddComponent<RealTimeRankingWidget>()->SetElements(rows, nullptr);
    holder->SetActive(true);
    Player("solo", 3);
    Frame();
    EXPECT_TRUE(rows[0].Get()->GetGameObject().ActiveSelf());
    EXPECT_FALSE(rows[1].Get()->GetGameObject().ActiveSelf());
    EXPECT_FALSE(rows[2].Get()->GetGameObject().ActiveSelf());
}

TEST_F(KitTest, TheListWidgetShowsTheRankingAsItWasAtItsStartInTheRealTemplates) {
    eng::Resources::SetContentRoot(LATHER_CONTENT_SOURCE_DIR);
    Player("Anna", 10);
    Player("me", 30, true);
    Player("Zoe", 10);
    // The list takes the order at its start, so the ranking must be sorted before the list is
    // created.
    Frame();  // sorted
    eng::LogCapture log;
    eng::GameObject* list = eng::Instantiate("Prefabs/Widgets/RankingList", &canvas->GetTransform(), false);
    ASSERT_NE(list, nullptr) << log.Text();
    Frame();
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << log.Text();
    // Reads the rows from the list's children in order. Each child must carry a RankingCell, since
    // the component is used without a check.
    auto rows = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < list->GetTransform().ChildCount(); ++i) {
            const eng::GameObject& row = list->GetTransform().GetChild(i)->GetGameObject();
            const RankingCell* cell = row.GetComponent<RankingCell>();
            out.push_back(cell->PositionText()->GetText() + " " + cell->NameText()->GetText() + " " +
                          cell->PointsText()->GetText());
        }
        return out;
    };
    // Zoe and Anna tie, so reverse names decide. The space before "pts" comes from the template's
    // own format; the cell's default has none.
    const std::vector<std::string> expected = {"1 me 30 pts", "2 Zoe 10 pts", "3 Anna 10 pts"};
    EXPECT_EQ(rows(), expected);
    // With 99 points this player would take the first row if the list followed the ranking.
    Player("late", 99);
    Frames(2);
    EXPECT_EQ(rows(), expected) << "the list does not update";

    // Without a row template the list reports it and shows nothing.
    eng::GameObject* bare = m_world.CreateGameObject("Bare", &canvas->GetTransform());
    bare->AddComponent<PLGameplay::RankingWidget>();
    Frame();
    EXPECT_TRUE(log.Contains("m_cellModel")) << log.Text();
}

// ---- names ----

TEST_F(KitTest, NameListsHaveTheirSizesAndOrder) {
    // The sizes are asserted, not just expected, because the index ranges below depend on them.
    ASSERT_EQ(RandomAINameManager::NameList().size(), 255u);
    ASSERT_EQ(RandomAINameManager::NameListRestricted().size(), 170u);
    const auto& full = RandomAINameManager::NameList();
    const auto& restricted = RandomAINameManager::NameListRestricted();
    // The restricted list is the full list's Latin-script names in order, less the first three
    // male nicknames (full indices 103..105).
    std::vector<std::string> latin;
    for (size_t i = 0; i < full.size(); ++i) {
        const bool ascii =
            full[i].find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz' -") == std::string::npos;
        // Two groups of 41 names use other scripts. That leaves 255 - 82 = 173 Latin names, and
        // dropping three gives the 170 of the restricted list.
        const bool scriptGroup = (i >= 62 && i < 103) || (i >= 188 && i < 229);
        // Checks both directions: a name outside the two groups has only the listed characters,
        // and a name inside them has at least one other.
        EXPECT_EQ(ascii, !scriptGroup) << i << " " << full[i];
        if (ascii && !(i >= 103 && i < 106)) latin.push_back(full[i]);
    }
    EXPECT_EQ(latin, restricted);

    std::vector<std::string> got;
    // The fixture reset the index, so calls 1 to 255 walk the whole list and call 256 starts over.
    for (int i = 0; i < 256; ++i) got.push_back(RandomAINameManager::GetRandomName());
    EXPECT_EQ(got.front(), "Aiden");
    EXPECT_EQ(got.back(), "Aiden") << "call 256 wraps to the first name";
    EXPECT_EQ(got[254], full[254]);
}

TEST_F(KitTest, RestrictedNamesWrapAtTheirOwnLengthEvenPastIt) {
    // Both lists share one running index, so the unrestricted calls can take it past the end of
    // the shorter list.
    for (int i = 0; i < 200; ++i) RandomAINameManager::GetRandomName();  // index 200
    const std::string name = RandomAINameManager::GetRandomNameRestricted();
    // 200 modulo 170 is 30. The index then continues from the wrapped value, hence 31 and not 201.
    EXPECT_EQ(name, RandomAINameManager::NameListRestricted()[30]);
    EXPECT_EQ(RandomAINameManager::CurrentIndex(), 31);
    RandomAINameManager::ResetForTests();
    // These calls use up indices 0 to 169, so the next one wraps to the first name.
    for (int i = 0; i < 170; ++i) RandomAINameManager::GetRandomNameRestricted();
    EXPECT_EQ(RandomAINameManager::GetRandomNameRestricted(), "Aiden");
}

TEST_F(KitTest, ShufflesAreRepeatableWithASeedAndMoveEveryName) {
    RandomAINameManager::ShuffleList(42);
    // A plain auto makes a copy, so the later resets and shuffles do not change what is compared.
    const auto first = RandomAINameManager::NameList();
    // A shuffle starts from the list's current order, so the same seed gives the same result only
    // after the original order is restored.
    RandomAINameManager::ResetForTests();
    RandomAINameManager::ShuffleList(42);
    EXPECT_EQ(RandomAINameManager::NameList(), first);
    RandomAINameManager::ResetForTests();
    const auto original = RandomAINameManager::NameList();
    size_t moved = 0;
    // The comparison adds 1 for each name that changed place. A random shuffle leaves about one
    // name in place on average, so the bound of 200 out of 255 is generous.
    for (size_t i = 0; i < original.size(); ++i) moved += first[i] != original[i];
    EXPECT_GT(moved, 200u);
    // Seed 0 shuffles without reseeding: it continues the generator's sequence.
    eng::Random::InitState(42);
    RandomAINameManager::ShuffleList(0);
    EXPECT_EQ(RandomAINameManager::NameList(), first);
    RandomAINameManager::ShuffleList(0);
    // The second shuffle draws further numbers and starts from the already shuffled list, so the
    // order changes again.
    EXPECT_NE(RandomAINameManager::NameList(), first);
}

// ---- timer ----

class TimerTest : public KitTest {
protected:
    // Builds a timer that writes to a text on its own object. It is activated last because the
    // actions are sorted at creation, and the format and display must be known by then.
    TimerWidget* MakeTimer(TimerWidget::Format format, std::vector<TimerWidget::TimeAction> actions = {}) {
        eng::GameObject* o = m_world.CreateGameObject("Timer", &canvas->GetTransform());
        o->SetActive(false);
        display = o->AddComponent<eng::Text>();
        auto* timer = o->AddComponent<TimerWidget>();
        timer->SetDisplay(display);
        timer->SetDisplayFormat(format);
        timer->SetTimeActions(std::move(actions));
        o->SetActive(true);
        return timer;
    }
    // The text of the timer made last; each MakeTimer call replaces it.
    eng::Text* display = nullptr;
};

TEST_F(TimerTest, FormatsWholeSecondsAndMinutes) {
    struct Case {
        float seconds;
        TimerWidget::Format format;
        const char* shown;
    };
    using F = TimerWidget::Format;
    // Fractions are cut, not rounded: 75.3 is 75 whole seconds, 01:15, and 5999.9 stays at 99:59.
    // Minutes may grow to three digits. Not-a-number and values beyond an int need their own
    // handling, because converting them to int is undefined in C++; they show as 0 and as the
    // largest int.
    const std::vector<Case> cases = {
        {0.0f, F::MINUTES_SECONDS, "00:00"},     {75.3f, F::MINUTES_SECONDS, "01:15"},
        {600.5f, F::MINUTES_SECONDS, "10:00"},   {5999.9f, F::MINUTES_SECONDS, "99:59"},
        {6000.0f, F::MINUTES_SECONDS, "100:00"}, {2.9f, F::SECONDS, "2"},
        {2.9f, F::SECONDS_PLUS_1, "3"},          {0.0f, F::SECONDS_PLUS_1, "1"},
        {std::nanf(""), F::SECONDS, "0"},        {1e20f, F::SECONDS, "2147483647"},
    };
    for (const Case& c : cases) EXPECT_EQ(TimerWidget::FormatTime(c.seconds, c.format), c.shown) << c.seconds;
}

TEST_F(TimerTest, ACountDownShowsEachSecondAndCallsBackOnceAtZero) {
    // "3" never shows in the plain format, since the first frame already takes 0.1 s off and 2.9
    // is cut to 2. The plus-one format shows 3 for the same time and ends on 1, because zero is
    // shown as 0 + 1.
    for (auto [format, expected] :
         {std::pair{TimerWidget::Format::SECONDS, std::vector<std::string>{"2", "1", "0"}},
          std::pair{TimerWidget::Format::SECONDS_PLUS_1, std::vector<std::string>{"3", "2", "1"}}}) {
        TimerWidget* timer = MakeTimer(format);
        int calls = 0;
        uint64_t callFrame = 0;
        // The callback refers to locals of this pass, so the timer is destroyed before the pass
        // ends.
        timer->StartCountDown(3.0f, [&] {
            ++calls;
            callFrame = m_world.Time().frameCount;
        });
        std::vector<std::string> shown;
        // Forty frames are 4 s, a second more than the count-down, which leaves room for a wrong
        // second call to show.
        for (int i = 0; i < 40; ++i) {
            Frame(0.1f);
            // Only changes are recorded, so many frames within one second give a single entry.
            if (shown.empty() || shown.back() != display->GetText()) shown.push_back(display->GetText());
        }
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(timer->IsRunning());
        // The time is exactly zero, so the last step does not leave it slightly negative.
        EXPECT_EQ(timer->GetTime(), 0.0f);
        EXPECT_GT(callFrame, 0u);
        m_world.Destroy(&timer->GetGameObject());
        Frame();
    }
}

TEST_F(TimerTest, TimeActionsFireLargestFirstOncePerSecondChange) {
    std::vector<std::string> fired;
    std::vector<int> actionTimes;
    auto action = [&](int time) {
        TimerWidget::TimeAction a;
        a.time = time;
        // The time is captured by value because the parameter is gone when the listener runs,
        // while the two vectors outlive the timer's use of them.
        a.action.AddListener([&fired, &actionTimes, time] {
            fired.push_back(std::to_string(time));
            actionTimes.push_back(TimerWidget::ActionTime());
        });
        return a;
    };
    // The actions are given out of order so that the check below proves the sorting.
    TimerWidget* timer = MakeTimer(TimerWidget::Format::SECONDS, {action(3), action(5), action(0)});
    EXPECT_EQ(timer->TimeActions().front().time, 5) << "sorted largest first at creation";
    timer->StartCountDown(10.0f, nullptr);
    for (int i = 0; i < 120; ++i) Frame(0.1f);
    EXPECT_EQ(fired, (std::vector<std::string>{"5", "3", "0"}));
    // Frames of 0.1 s skip no second, so each action sees its own time. The one at 5 fires when
    // the whole second becomes 5, just below 6 s.
    EXPECT_EQ(actionTimes, (std::vector<int>{5, 3, 0}));
}

// Counting up, each action fires on the first frame whose whole second has reached its time,
// smallest first, once; a jump over several fires each passed one, in order.
TEST_F(TimerTest, ACountUpFiresEachActionWhenItsTimeIsPassedInOrderOnce) {
    std::vector<std::pair<int, int>> fired;  // (action time, whole second of the timer then)
    std::vector<TimerWidget::TimeAction> actions;
    for (int time : {2, 0, 7, 1, 5, 6}) {
        TimerWidget::TimeAction a;
        a.time = time;
        a.action.AddListener([&fired, time] { fired.emplace_back(time, TimerWidget::ActionTime()); });
        actions.push_back(std::move(a));
    }
    TimerWidget* timer = MakeTimer(TimerWidget::Format::SECONDS, std::move(actions));
    timer->StartTimer();
    Frame(0.1f);
    EXPECT_EQ(fired, (std::vector<std::pair<int, int>>{{0, 0}})) << "only the action at 0 belongs to the first frame";
    // Together with the first frame this makes 30 steps. There is no action at 3 or 4, so rounding
    // around 3.0 s cannot change the result.
    for (int i = 0; i < 29; ++i) Frame(0.1f);  // to 3.0 s
    EXPECT_EQ(fired, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}}));
    timer->AddTime(3.5f);  // 6.5 s: past 5 and 6 at once
    Frame(0.1f);
    // The timer reads 6 when both fire, so the action at 5 records 6 as the second, and it still
    // comes before the action at 6.
    EXPECT_EQ(fired, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}, {5, 6}, {6, 6}}));
    for (int i = 0; i < 20; ++i) Frame(0.1f);
    ASSERT_EQ(fired.size(), 6u);
    EXPECT_EQ(fired.back(), (std::pair<int, int>{7, 7}));
    // A fired action is taken off the list, which is what keeps it from firing again.
    EXPECT_TRUE(timer->TimeActions().empty());
}

TEST_F(TimerTest, ADownwardJumpFiresOneActionPerChangeOfSecond) {
    std::vector<int> fired;
    std::vector<TimerWidget::TimeAction> actions(3);
    for (int i = 0; i < 3; ++i) {
        // These are already largest first, the order a count-down works through.
        actions[static_cast<size_t>(i)].time = 8 - i;  // 8, 7, 6
        actions[static_cast<size_t>(i)].action.AddListener([&fired, i] { fired.push_back(8 - i); });
    }
    TimerWidget* timer = MakeTimer(TimerWidget::Format::SECONDS, std::move(actions));
    timer->StartCountDown(9.5f, nullptr);
    Frame(0.1f);         // 9: nothing at or above 9... the first action (8) is below
    // The jump passes 8, 7 and 6 at once, yet just one action fires on the next frame. A count-up
    // differs: it fires each action it has passed.
    timer->AddTime(-5);  // 4.4: one change of second, one action
    Frame(0.1f);
    EXPECT_EQ(fired, std::vector<int>{8});
    Frame(0.1f);  // still 4: no change, nothing more
    EXPECT_EQ(fired, std::vector<int>{8});
    // From about 4.2 to 3.7 the whole second changes once more and releases the action at 7; the
    // one at 6 is still waiting.
    Frame(0.5f);  // 3: the next one
    EXPECT_EQ(fired, (std::vector<int>{8, 7}));
}

TEST_F(TimerTest, CountUpPauseResumeAndReset) {
    TimerWidget* timer = MakeTimer(TimerWidget::Format::MINUTES_SECONDS);
    timer->StartTimer();
    Frames(10, 0.1f);
    EXPECT_NEAR(timer->GetTime(), 1.0f, 1e-4);
    timer->PauseTimer();
    Frames(10, 0.1f);
    EXPECT_NEAR(timer->GetTime(), 1.0f, 1e-4);
    timer->ResumeTimer();
    // Adding to about 1 s gives 61, and the next frame makes it 61.1, shown as 01:01.
    timer->AddTime(60.0f);
    Frame(0.1f);
    EXPECT_EQ(display->GetText(), "01:01");
    timer->Reset();  // a count-up goes back to the last count-down's start: none yet
    EXPECT_EQ(timer->GetTime(), 0.0f);
    // A count-down reset ends it on the next update; the callback may restart it.
    int calls = 0;
    // The callback has to be a named std::function captured by reference so that it can pass
    // itself on when it restarts the timer.
    std::function<void()> again = [&] {
        if (++calls < 2) timer->StartCountDown(1.0f, again);
    };
    timer->StartCountDown(5.0f, again);
    timer->Reset();
    Frame(0.1f);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(timer->IsRunning()) << "restarted by its callback";
    // The restart happens inside the update that ended the first count-down, and the new time is
    // not reduced until the next one. At 0.9 the display would read 00:00.
    EXPECT_EQ(display->GetText(), "00:01");
    // 1.5 s is enough for the restarted second to run out. The second call does not restart, so
    // the timer stays stopped.
    Frames(15, 0.1f);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(timer->IsRunning());
}

// ---- typewriter ----

class WriterTest : public KitTest {
protected:
    // The umbrella is one instance for the whole process, so each test hands it its own recorder.
    // Members are built before this body runs, so the recorder already exists.
    WriterTest() { PLCore::Umbrella::Instance().InitialiseAudioUmbrella(&audio); }
    TextWriter* MakeWriter(bool sound) {
        eng::GameObject* o = m_world.CreateGameObject("Writer", &canvas->GetTransform());
        o->SetActive(false);
        label = o->AddComponent<eng::Text>();
        auto* writer = o->AddComponent<TextWriter>();
        // This decides whether the talk sound falls on the odd steps (true) or the even ones
        // (false).
        writer->SetSoundPhase(sound);
        writer->SetLetterPause(0.1f);
        o->SetActive(true);  // takes the text on its own object
        return writer;
    }
    // Runs a message to its end and returns each different text the label showed. The first step
    // is written inside SetText, so the label is read once before a frame passes.
    std::vector<std::string> Written(TextWriter* writer, const std::string& message, bool* done = nullptr) {
        std::vector<std::string> shown;
        // The pointer is captured by value and may be null; when given, its target must outlive
        // the writing.
        writer->SetText(message, [done] {
            if (done) *done = true;
        });
        shown.push_back(label->GetText());
        // The limit of 60 frames ends the test if the writer never finishes.
        for (int i = 0; i < 60 && writer->IsWriting(); ++i) {
            Frame(0.1f);
            if (shown.back() != label->GetText()) shown.push_back(label->GetText());
        }
        return shown;
    }
    uitest::RecordingAudio audio;
    eng::Text* label = nullptr;
};

TEST_F(WriterTest, StepsKeepOneLetterTagsWhole) {
    struct Case {
        std::string message;
        bool rich;
        std::vector<std::string> steps;
    };
    // With rich text on, a one-letter tag with its content and closing tag is one step, so the
    // label never shows half a tag. With it off, or when the tag is longer or not closed, the
    // characters appear one at a time. A step is a whole character even when it takes several
    // bytes.
    const std::vector<Case> cases = {
        {"abc", true, {"a", "ab", "abc"}},
        {"a<b>bc</b>d", true, {"a", "a<b>bc</b>", "a<b>bc</b>d"}},
        {"a<b>bc</b>d",
         false,
         {"a", "a<", "a<b", "a<b>", "a<b>b", "a<b>bc", "a<b>bc<", "a<b>bc</", "a<b>bc</b", "a<b>bc</b>",
          "a<b>bc</b>d"}},
        {"<c=r>x", true, {"<", "<c", "<c=", "<c=r", "<c=r>", "<c=r>x"}},  // a longer tag: letter by letter
        {"<i>x", true, {"<", "<i", "<i>", "<i>x"}},                       // never closed
        {"é<b>ü</b>", true, {"é", "é<b>ü</b>"}},                          // letters are whole characters
        {"", true, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(TextWriter::Steps(c.message, c.rich), c.steps) << c.message;
}

TEST_F(WriterTest, WritesOneStepPerPauseWithTheTalkSoundOnEverySecondStep) {
    for (bool soundFirst : {true, false}) {
        SCOPED_TRACE(soundFirst ? "sound first" : "sound second");
        // The recorder is shared by both passes, so the plays of the first must not count in the
        // second.
        audio.plays.clear();
        TextWriter* writer = MakeWriter(soundFirst);
        bool done = false;
        EXPECT_EQ(Written(writer, "a<b>bc</b>d", &done), (std::vector<std::string>{"a", "a<b>bc</b>", "a<b>bc</b>d"}));
        EXPECT_TRUE(done);
        // The message has three steps: starting with sound plays it on the first and third,
        // starting without it on the second only.
        ASSERT_EQ(audio.plays.size(), soundFirst ? 2u : 1u);
        for (const auto& play : audio.plays) {
            // Compares addresses, so it must be the very Talk clip of the recorder's own sounds.
            EXPECT_EQ(play.clip, &audio.sounds.Talk);
            EXPECT_EQ(play.channel, 2);
            EXPECT_TRUE(play.force);
            EXPECT_FALSE(play.looping);
        }
        m_world.Destroy(&writer->GetGameObject());
        Frame();
    }
}

TEST_F(WriterTest, FinishShowsAllWithoutTheCallbackAndARestartBeginsAgain) {
    TextWriter* writer = MakeWriter(false);
    bool done = false;
    writer->SetText("hello", [&] { done = true; });
    // SetText already wrote "h", so one pause later the label holds two letters.
    Frame(0.1f);
    EXPECT_EQ(label->GetText(), "he");
    writer->FinishMessage();
    EXPECT_EQ(label->GetText(), "hello");
    // Three letters were left, so ten pauses would have reached the end and the callback if the
    // writing had gone on.
    Frames(10, 0.1f);
    EXPECT_FALSE(done) << "the interrupted writing does not call back";

    writer->SetText("abc", nullptr);
    EXPECT_EQ(label->GetText(), "a");
    writer->ClearMessage();
    EXPECT_EQ(label->GetText(), "");
    Frame(0.1f);
    // The label shows "b" and not "ab", so a plain letter is added to what the label holds instead
    // of the whole step being written anew.
    EXPECT_EQ(label->GetText(), "b") << "the writing goes on appending after a clear";

    bool emptyDone = false;
    writer->SetText("", [&] { emptyDone = true; });
    // No frame has passed, so the callback ran inside SetText. A caller must be ready for that
    // before the call returns.
    EXPECT_TRUE(emptyDone) << "an empty message calls back on the first step";
    EXPECT_EQ(label->GetText(), "");
}

}  // namespace
