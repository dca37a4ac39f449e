/*
 * Tests the money balance, the named resources and the preference helpers against the fixture's
 * store. The bank and resource fixtures subscribe their listeners in the constructor, before a
 * test first asks for the manager, because loading a value announces it too. Each listener reads
 * the store from inside the callback, and that is how the tests prove a change is written before
 * it is announced. The events are static, so each fixture clears them when it ends.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "EconomyFixture.h"
#include "core/savedata/Pelloc.h"
#include "economy/PrefsExtension.h"
#include "economy/ResourcesManager.h"
#include "economy/SimpleBank.h"

using PLGameplay::PrefsExtension;
using PLGameplay::ResourcesManager;
using PLGameplay::SimpleBank;

namespace {

// Records each balance announced together with what the store held at that moment.
struct MoneyListener {
    std::vector<std::pair<std::int64_t, std::int64_t>> seen;  // (announced, stored)
    // The fallback of -1 marks "nothing stored", which a stored balance of zero could not be told
    // from if the fallback were 0.
    void OnMoney(std::int64_t money) { seen.emplace_back(money, PLCore::Pelloc::GetLong("simple_bank_money", -1)); }
};

class BankTest : public EconomyTest {
protected:
    BankTest() { SimpleBank::MoneyValueChanged.Subscribe<&MoneyListener::OnMoney>(&listener); }
    // The destructor body runs before the members are destroyed, so the event lets go of the
    // listener while it still exists.
    ~BankTest() override { SimpleBank::MoneyValueChanged.Clear(); }

    MoneyListener listener;
};

TEST_F(BankTest, FirstRunStartsAtZeroAndAnnouncesItOnce) {
    SimpleBank* bank = SimpleBank::Instance();
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->Money(), 0);
    // The first Instance call creates the bank, which loads the balance and announces it once even
    // though it is zero.
    ASSERT_EQ(listener.seen.size(), 1u);
    EXPECT_EQ(listener.seen[0].first, 0);
}

TEST_F(BankTest, ChangesAreStoredBeforeTheyAreAnnouncedAndSurviveARestart) {
    SimpleBank* bank = SimpleBank::Instance();
    bank->AddMoney(250);
    bank->AddMoney(0);  // still written and announced
    bank->AddMoney(-50);
    bank->OverrideMoney(9'000'000'000'000);
    ASSERT_TRUE(bank->Purchase(1'000'000'000'000));
    // The first pair is the load, which announces 0 without writing, hence -1. Then 0 + 250 = 250,
    // the same again for adding 0, 250 - 50 = 200, the override, and 9'000'000'000'000 -
    // 1'000'000'000'000 = 8'000'000'000'000. The large amounts would not fit in 32 bits.
    const std::vector<std::pair<std::int64_t, std::int64_t>> expected = {{0, -1},
                                                                         {250, 250},
                                                                         {250, 250},
                                                                         {200, 200},
                                                                         {9'000'000'000'000, 9'000'000'000'000},
                                                                         {8'000'000'000'000, 8'000'000'000'000}};
    EXPECT_EQ(listener.seen, expected);

    Restart();
    // Cleared after the restart and before the bank is asked for again, so the one entry counted
    // below is the announcement of the reloaded balance.
    listener.seen.clear();
    EXPECT_EQ(SimpleBank::Instance()->Money(), 8'000'000'000'000);
    ASSERT_EQ(listener.seen.size(), 1u);
    EXPECT_EQ(listener.seen[0].first, 8'000'000'000'000);
}

TEST_F(BankTest, PurchaseOnlyWhenAffordable) {
    SimpleBank* bank = SimpleBank::Instance();
    bank->AddMoney(100);
    listener.seen.clear();

    // One more than the balance is refused and leaves no trace: the money stays at 100 and nothing
    // is announced.
    EXPECT_FALSE(bank->CanAfford(101));
    EXPECT_FALSE(bank->Purchase(101));
    EXPECT_EQ(bank->Money(), 100);
    EXPECT_TRUE(listener.seen.empty());

    // The limit is inclusive, so the whole balance can be spent, down to exactly 0.
    EXPECT_TRUE(bank->CanAfford(100));
    EXPECT_TRUE(bank->Purchase(100));
    EXPECT_EQ(bank->Money(), 0);
    ASSERT_EQ(listener.seen.size(), 1u);
    EXPECT_EQ(listener.seen[0], std::make_pair(std::int64_t{0}, std::int64_t{0}));
}

TEST_F(BankTest, BalanceKeepsTheFullSixtyFourBitRange) {
    SimpleBank* bank = SimpleBank::Instance();
    bank->OverrideMoney(std::numeric_limits<std::int64_t>::max());
    bank->AddMoney(1);  // unchecked: wraps rather than failing
    EXPECT_EQ(bank->Money(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(PLCore::Pelloc::GetLong("simple_bank_money", 0), std::numeric_limits<std::int64_t>::min());
}

// ---- resources ----

struct ResourceListener {
    // Filled together with the stored texts below: the same index in both lists belongs to the
    // same event.
    std::vector<std::pair<std::string, std::int64_t>> seen;
    std::vector<std::string> storedText;
    void OnResource(const std::string& name, std::int64_t value) {
        seen.emplace_back(name, value);
        // Reads the raw text under the prefixed key and not through the manager, so both the
        // format and the order of writing are checked.
        storedText.push_back(eng::PlayerPrefs::GetString("Resource_" + name, "<none>"));
    }
};

class ResourcesTest : public EconomyTest {
protected:
    ResourcesTest() { ResourcesManager::ResourceValueChanged.Subscribe<&ResourceListener::OnResource>(&listener); }
    ~ResourcesTest() override { ResourcesManager::ResourceValueChanged.Clear(); }

    ResourceListener listener;
};

TEST_F(ResourcesTest, RegisteredResourcesLoadFromTheirStoredText) {
    prefs.SetString("Resource_gems", "-5");
    prefs.SetString("Resource_wood", "lots");
    prefs.SetString("Resource_ore", "");
    prefs.SetString("Resource_big", "9223372036854775808");  // one past the range
    ResourcesManager* resources = ResourcesManager::Instance();
    // Each registration loads one value and announces it, which makes five events. "-5" is read as
    // a number, while unreadable, empty, out-of-range and missing entries all become 0; the value
    // past the range is not clamped to the largest one.
    for (const char* id : {"gems", "wood", "ore", "big", "new"}) resources->RegisterResource(id);
    EXPECT_EQ(resources->GetResource("gems"), -5);
    EXPECT_EQ(resources->GetResource("wood"), 0);
    EXPECT_EQ(resources->GetResource("ore"), 0);
    EXPECT_EQ(resources->GetResource("big"), 0);
    EXPECT_EQ(resources->GetResource("new"), 0);
    ASSERT_EQ(listener.seen.size(), 5u);
    EXPECT_EQ(listener.seen[0], std::make_pair(std::string("gems"), std::int64_t{-5}));
    EXPECT_FALSE(prefs.HasKey("Resource_new"));  // registering writes nothing
}

TEST_F(ResourcesTest, ChangesWriteDecimalTextThenAnnounce) {
    ResourcesManager* resources = ResourcesManager::Instance();
    resources->RegisterResource("gems");
    // Registering has already announced the starting 0. Both lists are emptied so that they stay
    // in step.
    listener.seen.clear();
    listener.storedText.clear();

    resources->Add("gems", 30);
    // 31 out of 30 is refused and adds no entry to either list. The accepted changes then run 30 -
    // 12 = 18, 18 + 1 = 19, and the override to -7.
    EXPECT_FALSE(resources->Purchase("gems", 31));
    EXPECT_TRUE(resources->Purchase("gems", 12));
    resources->Add("gems", 1);  // builds on the reduced value
    resources->OverrideValue("gems", -7);

    const std::vector<std::pair<std::string, std::int64_t>> expected = {
        {"gems", 30}, {"gems", 18}, {"gems", 19}, {"gems", -7}};
    EXPECT_EQ(listener.seen, expected);
    EXPECT_EQ(listener.storedText, (std::vector<std::string>{"30", "18", "19", "-7"}));
    EXPECT_EQ(resources->GetResource("gems"), -7);
    // The comparison also holds below zero: -7 covers a price of -7 but not one of -6.
    EXPECT_TRUE(resources->CanAfford("gems", -7));
    EXPECT_FALSE(resources->CanAfford("gems", -6));
}

TEST_F(ResourcesTest, IdsAreCaseSensitiveAndUnknownOrDuplicateIdsAreErrors) {
    ResourcesManager* resources = ResourcesManager::Instance();
    resources->RegisterResource("Gems");
    EXPECT_THROW(resources->RegisterResource("Gems"), std::invalid_argument);
    // Only "Gems" is registered, so every call with "gems" throws instead of creating the
    // resource. The last two checks show that it throws before anything is written or announced.
    EXPECT_THROW(resources->GetResource("gems"), std::out_of_range);
    EXPECT_THROW(resources->Add("gems", 1), std::out_of_range);
    EXPECT_THROW(resources->OverrideValue("gems", 1), std::out_of_range);
    EXPECT_THROW(resources->Purchase("gems", 1), std::out_of_range);
    EXPECT_THROW(resources->CanAfford("gems", 1), std::out_of_range);
    EXPECT_FALSE(prefs.HasKey("Resource_gems"));
    EXPECT_EQ(listener.seen.size(), 1u);  // only the first registration
}

// ---- preference helpers ----

TEST_F(EconomyTest, PrefsExtensionReadRules) {
    struct Case {
        const char* stored;  // nullptr: no entry
        std::int64_t expected;
    };
    // A missing or empty entry gives the fallback 42, while text that is present but not a whole
    // number gives 0, so the two outcomes can be told apart. Surrounding spaces and one leading
    // sign are accepted; a fraction, trailing letters or a doubled sign are not.
    const Case cases[] = {{nullptr, 42},
                          {"", 42},
                          {"17", 17},
                          {"-5", -5},
                          {" 8 ", 8},
                          {"+9", 9},
                          {"1.5", 0},
                          {"abc", 0},
                          {"5x", 0},
                          {"--5", 0},
                          {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()}};
    for (const Case& c : cases) {
        // Without this, the text of the previous case would still be there for a case that expects
        // no entry.
        prefs.DeleteKey("k");
        if (c.stored) prefs.SetString("k", c.stored);
        EXPECT_EQ(PrefsExtension::GetLong("k", 42), c.expected) << (c.stored ? c.stored : "<absent>");
    }
    prefs.SetInt("k", 3);  // an entry of another type reads as missing
    EXPECT_EQ(PrefsExtension::GetLong("k", 42), 42);

    PrefsExtension::SetLong("n", -1234567890123);
    // Long values are kept as decimal text, which carries numbers beyond 32 bits.
    EXPECT_EQ(prefs.GetString("n"), "-1234567890123");
    EXPECT_EQ(PrefsExtension::GetLong("n", 0), -1234567890123);

    // With no entry, the fallback comes back whichever way it is set.
    EXPECT_TRUE(PrefsExtension::GetBool("b", true));
    EXPECT_FALSE(PrefsExtension::GetBool("b", false));
    PrefsExtension::SetBool("b", true);
    EXPECT_EQ(prefs.GetInt("b"), 1);
    EXPECT_TRUE(PrefsExtension::GetBool("b", false));
    PrefsExtension::SetBool("b", false);
    // The fallback of 9 shows that a real 0 was stored and the entry is not just missing.
    EXPECT_EQ(prefs.GetInt("b", 9), 0);
    EXPECT_FALSE(PrefsExtension::GetBool("b", true));
    // A flag is stored as 1 or 0. An entry of 2 reads as false despite the fallback of true, so
    // being non-zero is not enough.
    prefs.SetInt("b", 2);
    EXPECT_FALSE(PrefsExtension::GetBool("b", true));
}

}  // namespace
