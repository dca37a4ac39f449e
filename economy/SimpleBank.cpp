/*
 * Loads the balance in Init and passes later changes through Store, so memory, the persistent
 * store and subscribers get the same number; Purchase is the one change that can be refused.
 */
#include "economy/SimpleBank.h"

#include "core/savedata/Pelloc.h"
#include "economy/Numeric.h"
#include "platform/content/Reflection.h"

ENG_DEFINE_TYPE(PLGameplay::SimpleBank, PLCore::BaseBehaviour)

namespace PLGameplay {

LongDelegate SimpleBank::MoneyValueChanged;

void SimpleBank::Init() {
    const std::int64_t stored = PLCore::Pelloc::GetLong(SIMPLE_BANK_MONEY, 0);
    m_money = detail::ClampLoaded<std::int64_t>(SIMPLE_BANK_MONEY, stored, 0, MAX_LOADED_MONEY);
    // Written back only when clamping moved it: a stored -5 becomes 0 in the store too.
    if (m_money != stored) PLCore::Pelloc::SetLong(SIMPLE_BANK_MONEY, m_money);
    SendMoneyValueChanged(m_money);
}

void SimpleBank::AddMoney(std::int64_t money) { Store(detail::WrappingAdd(m_money, money)); }

void SimpleBank::OverrideMoney(std::int64_t money) { Store(money); }

bool SimpleBank::Purchase(std::int64_t cost) {
    if (m_money < cost) return false;
    Store(detail::WrappingSub(m_money, cost));
    return true;
}

void SimpleBank::Store(std::int64_t money) {
    m_money = money;
    PLCore::Pelloc::SetLong(SIMPLE_BANK_MONEY, m_money);
    SendMoneyValueChanged(m_money);
}

}  // namespace PLGameplay
