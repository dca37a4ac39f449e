#pragma once
// The player's money: one signed 64-bit balance kept in the persistent store under
// "simple_bank_money" and announced on every load and change.
//
//   PLGameplay::SimpleBank::MoneyValueChanged.Subscribe<&CoinWidget::HandleMoneyEarned>(this);
//   if (PLGameplay::SimpleBank::Instance()->Purchase(cost)) { ... }
//
// Every change updates the balance, writes it to the store, then raises MoneyValueChanged.
// Amounts are not checked: a negative amount lowers the balance, and sums past the 64-bit range
// wrap around.
#include <cstdint>

#include "core/singletons/SceneSingleton.h"
#include "economy/Delegates.h"

namespace PLGameplay {

class SimpleBank : public PLCore::SceneSingleton<SimpleBank> {
    ENG_OBJECT_TYPE(SimpleBank)
public:
    static constexpr const char* SIMPLE_BANK_MONEY = "simple_bank_money";
    // The range a loaded balance is brought into: never negative, and far enough from the 64-bit
    // limit that rewards cannot wrap it.
    static constexpr std::int64_t MAX_LOADED_MONEY = 1'000'000'000'000'000;

    static LongDelegate MoneyValueChanged;

    std::int64_t Money() const { return m_money; }

    void AddMoney(std::int64_t money);
    void OverrideMoney(std::int64_t money);
    // False, with no write and no event, when the balance is below `cost`.
    bool Purchase(std::int64_t cost);
    bool CanAfford(std::int64_t cost) const { return m_money >= cost; }

protected:
    // Loads the balance (default 0, brought into [0, MAX_LOADED_MONEY]) and announces it. Needs
    // the persistent store to be up.
    void Init() override;

private:
    void Store(std::int64_t money);
    static void SendMoneyValueChanged(std::int64_t newValue) { MoneyValueChanged.Invoke(newValue); }

    std::int64_t m_money = 0;
};

}  // namespace PLGameplay
