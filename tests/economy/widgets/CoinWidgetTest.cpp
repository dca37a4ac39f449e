// The money counter: the first balance without counting, the tick-by-tick count towards a new
// balance, a second balance in mid-count, a repeated balance, and the real template.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "economy/widgets/CoinWidget.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Graphic.h"
#include "tests/economy/widgets/WidgetFixture.h"

namespace {

using PLGameplay::CoinWidget;

// Drives a CoinWidget one frame at a time and checks the text its label shows. Each test changes
// the balance through the bank, steps frames and compares the texts. Make builds the counter and
// keeps its label for Ticks, which turns a run of frames into a list of texts to hold against the
// one from Texts. A balance that should appear without counting has to be set before the counter's
// first frame, because later changes are counted towards.
class CoinWidgetTest : public WidgetTest {
protected:
    CoinWidget* Make(int speed = 4) {
        eng::GameObject* object = world->CreateGameObject("Coins", &canvas->GetTransform());
        label = object->AddComponent<eng::Text>();
        auto* widget = object->AddComponent<CoinWidget>();
        widget->SetLabel(label);
        widget->SetValueInterpSpeed(speed);
        Frame();  // before its first frame it shows the balance and starts ticking
        return widget;
    }
    // The labels shown, one per change, over `frames` ticks of the default 0.03 s.
    std::vector<std::string> Ticks(int frames) {
        // The first frame's text is recorded even if nothing moved, so a counter that stands still
        // gives one entry rather than an empty list.
        std::vector<std::string> shown;
        for (int i = 0; i < frames; ++i) {
            Frame();
            if (shown.empty() || shown.back() != label->GetText()) shown.push_back(label->GetText());
        }
        return shown;
    }
    // to_string puts in no thousands separators, so this matches the label only for values under
    // 1,000; larger ones are spelled out, as in "5,000".
    static std::vector<std::string> Texts(std::initializer_list<int> values) {
        std::vector<std::string> out;
        for (int v : values) out.push_back(std::to_string(v));
        return out;
    }

    eng::Text* label = nullptr;
};

TEST_F(CoinWidgetTest, StartsOnTheBalanceWithoutCounting) {
    bank->OverrideMoney(1234567);
    CoinWidget* widget = Make();
    EXPECT_EQ(label->GetText(), "1,234,567");
    EXPECT_EQ(widget->FollowValue(), 1234567);
}

TEST_F(CoinWidgetTest, CountsTowardsANewBalanceByAQuarterOfTheGapPerTick) {
    Make();
    bank->AddMoney(100);
    EXPECT_EQ(label->GetText(), "0") << "the count starts from the old balance";
    // The step is the gap divided by 4 with the remainder dropped: 100/4 = 25, then 75/4 = 18
    // gives 43, then 57/4 = 14 gives 57. From a gap of 7 down the step is 1, so the count lands
    // exactly on 100.
    EXPECT_EQ(Ticks(30), Texts({25, 43, 57, 67, 75, 81, 85, 88, 91, 93, 94, 95, 96, 97, 98, 99, 100}));

    bank->OverrideMoney(0);
    EXPECT_EQ(Ticks(30), Texts({75, 57, 43, 33, 25, 19, 15, 12, 9, 7, 6, 5, 4, 3, 2, 1, 0}));
}

TEST_F(CoinWidgetTest, ASecondBalanceMidCountJumpsToTheFirstTargetAndCountsOn) {
    CoinWidget* widget = Make();
    bank->AddMoney(100);
    EXPECT_EQ(Ticks(3), Texts({25, 43, 57}));
    bank->AddMoney(100);
    EXPECT_EQ(label->GetText(), "100");
    EXPECT_EQ(widget->Value(), 200);
    const std::vector<std::string> shown = Ticks(30);
    ASSERT_FALSE(shown.empty());
    // The new gap is measured from 100, not from 57: 100 + (200 - 100)/4 = 125.
    EXPECT_EQ(shown.front(), "125");
    EXPECT_EQ(shown.back(), "200");
}

TEST_F(CoinWidgetTest, TheSameBalanceAgainDoesNotRestartTheCount) {
    Make();
    bank->AddMoney(100);
    EXPECT_EQ(Ticks(3), Texts({25, 43, 57}));
    bank->AddMoney(0);  // announced again, unchanged
    EXPECT_EQ(label->GetText(), "57");
    EXPECT_EQ(Ticks(2), Texts({67, 75}));
}

TEST_F(CoinWidgetTest, PrefixSuffixAndGrouping) {
    bank->OverrideMoney(98765);
    eng::GameObject* object = world->CreateGameObject("Coins", &canvas->GetTransform());
    label = object->AddComponent<eng::Text>();
    auto* widget = object->AddComponent<CoinWidget>();
    widget->SetLabel(label);
    // Make is not used here because it runs the first frame itself, and the prefix and suffix must
    // be in place before that frame writes the label.
    widget->SetCurrency("$", " coins");
    Frame();
    EXPECT_EQ(label->GetText(), "$98,765 coins");
    widget->SetValue(-1500, false);
    EXPECT_EQ(label->GetText(), "$-1,500 coins");
}

TEST_F(CoinWidgetTest, SpeedBelowOneIsRaisedToOneSoAGapClosesInOneTick) {
    CoinWidget* widget = Make(0);
    EXPECT_EQ(widget->ValueInterpSpeed(), 1);
    bank->AddMoney(5000);
    EXPECT_EQ(Ticks(5), std::vector<std::string>{"5,000"});
}

TEST_F(CoinWidgetTest, CountStopsWhileGameTimeIsFrozen) {
    Make();
    bank->AddMoney(100);
    world->Time().timeScale = 0.0f;
    // The single "0" is the entry Ticks records for its first frame; ten frozen frames add nothing
    // to it.
    EXPECT_EQ(Ticks(10), Texts({0}));
    world->Time().timeScale = 1.0f;
    EXPECT_EQ(Ticks(1), Texts({25}));
}

TEST_F(CoinWidgetTest, HiddenAndShownAgainTheCounterStillCounts) {
    CoinWidget* widget = Make();
    widget->GetGameObject().SetActive(false);
    bank->AddMoney(100);
    Frames(3);
    widget->GetGameObject().SetActive(true);
    // Only the end of the count is pinned down, so the test does not depend on which value the
    // counter resumes from.
    const std::vector<std::string> shown = Ticks(30);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "100");
}

TEST_F(CoinWidgetTest, TemplateShowsTheBalanceWithADollarSign) {
    bank->OverrideMoney(4321);
    eng::GameObject* counter = Place("Prefabs/Widgets/CoinCounter");
    ASSERT_NE(counter, nullptr);
    Frame();
    EXPECT_EQ(Label(*counter, "Amount"), "$4,321");
    bank->AddMoney(1000);
    // More frames than the count needs: at a speed of 4 a gap of 1,000 closes in 25 ticks.
    Frames(40);
    EXPECT_EQ(Label(*counter, "Amount"), "$5,321");
}

}  // namespace
