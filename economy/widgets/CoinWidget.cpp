#include "economy/widgets/CoinWidget.h"

#include <algorithm>

#include "economy/Format.h"
#include "economy/SimpleBank.h"
#include "platform/content/Reflection.h"
#include "platform/ui/Graphic.h"

ENG_DEFINE_TYPE(PLGameplay::CoinWidget, PLCore::BaseBehaviour)

namespace PLGameplay {

void CoinWidget::Reflect(eng::TypeBuilder<CoinWidget>& t) {
    t.Field("m_currentMoney", &CoinWidget::m_currentMoney)
        .Field("m_currencyPrefix", &CoinWidget::m_currencyPrefix)
        .Field("m_currencySuffix", &CoinWidget::m_currencySuffix)
        .Field("m_valueInterpSpeed", &CoinWidget::m_valueInterpSpeed)
        .Field("m_valueDelay", &CoinWidget::m_valueDelay);
}

void CoinWidget::SetLabel(eng::Text* label) { m_currentMoney = label; }

void CoinWidget::SetCurrency(std::string prefix, std::string suffix) {
    m_currencyPrefix = std::move(prefix);
    m_currencySuffix = std::move(suffix);
}

void CoinWidget::Start() {
    SimpleBank::MoneyValueChanged.Subscribe<&CoinWidget::HandleMoneyEarned>(this);
    SetMoneyText();
    // Raised before the first tick can divide by it (the first pass has no gap to close).
    m_valueInterpSpeed = std::max(m_valueInterpSpeed, 1);
    StartRoutine(Tick());
    m_started = true;
}

void CoinWidget::OnEnable() {
    // Routines end when their component is disabled; a screen shown again must count again.
    if (m_started) StartRoutine(Tick());
}

void CoinWidget::OnDestroy() {
    if (m_started) SimpleBank::MoneyValueChanged.Unsubscribe<&CoinWidget::HandleMoneyEarned>(this);
}

void CoinWidget::HandleMoneyEarned(std::int64_t balance) { SetValue(balance, true); }

void CoinWidget::SetMoneyText() {
    SimpleBank* bank = SimpleBank::Instance();
    SetValue(bank ? bank->Money() : 0, false);
}

void CoinWidget::SetValue(std::int64_t newValue, bool animate) {
    if (animate && newValue == m_value) {
        // A count in progress carries on.
    } else if (animate) {
        m_followValue = m_value;
    } else {
        m_followValue = newValue;
    }
    m_value = newValue;
    WriteLabel();
}

void CoinWidget::WriteLabel() {
    if (eng::Text* label = m_currentMoney.Get())
        label->SetText(m_currencyPrefix + Format("{0:n0}", m_followValue) + m_currencySuffix);
}

eng::Routine CoinWidget::Tick() {
    for (;;) {
        if (m_value != m_followValue) {
            std::int64_t step = (m_value - m_followValue) / std::max(m_valueInterpSpeed, 1);
            if (step == 0) step = m_value > m_followValue ? 1 : -1;
            m_followValue += step;
            WriteLabel();
        }
        co_await eng::WaitForSeconds{m_valueDelay};
    }
}

}  // namespace PLGameplay
