#include "economy/SimpleBank.h"

#include "core/savedata/Pelloc.h"
#include "economy/Numeric.h"
#include "platform/content/Reflection.h"

ENG_DEFINE_TYPE(PLGameplay::SimpleBank, PLCore::BaseBehaviour)

namespace PLGameplay {

LongDelegate SimpleBank::MoneyValueChanged;

void SimpleBank::Init() {
    m_money = PLCore::Pelloc::GetLong(SIMPLE_BANK_MONEY, 0);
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
