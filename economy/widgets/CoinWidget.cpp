/*
 * Feeds the bank balance to a number counter: Start subscribes to the bank's event and sets the
 * current balance, and each later event sets a new value.
 */
#include "economy/widgets/CoinWidget.h"

#include "economy/SimpleBank.h"
#include "platform/content/Reflection.h"
#include "platform/ui/Graphic.h"

ENG_DEFINE_TYPE(PLGameplay::CoinWidget, PLGameplay::NumberCounterWidget)

namespace PLGameplay {

void CoinWidget::Reflect(eng::TypeBuilder<CoinWidget>& t) {
    // Content uses the quoted names, which differ from the members for the label, prefix and
    // suffix.
    t.Field("m_currentMoney", &CoinWidget::m_label)
        .Field("m_currencyPrefix", &CoinWidget::m_prefix)
        .Field("m_currencySuffix", &CoinWidget::m_suffix)
        .Field("m_valueInterpSpeed", &CoinWidget::m_valueInterpSpeed)
        .Field("m_valueDelay", &CoinWidget::m_valueDelay);
}

void CoinWidget::Start() {
    SimpleBank::MoneyValueChanged.Subscribe<&CoinWidget::HandleMoneyEarned>(this);
    SetMoneyText();
    StartCounting();
    if (m_valueInterpSpeed < 1) m_valueInterpSpeed = 1;
    m_started = true;
}

void CoinWidget::OnDestroy() {
    // m_started is set at the end of Start, so a widget destroyed before that has nothing to
    // remove.
    if (m_started) SimpleBank::MoneyValueChanged.Unsubscribe<&CoinWidget::HandleMoneyEarned>(this);
}

void CoinWidget::HandleMoneyEarned(std::int64_t balance) { SetValue(balance, true); }

void CoinWidget::SetMoneyText() {
    SimpleBank* bank = SimpleBank::Instance();
    // Without a bank the label starts from 0; a bank that loads later reaches it through the
    // event.
    SetValue(bank ? bank->Money() : 0, false);
}

}  // namespace PLGameplay
