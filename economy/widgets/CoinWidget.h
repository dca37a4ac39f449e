#pragma once
// The on-screen money counter. It shows the bank balance and, when the balance changes, counts
// the shown number towards the new one: every m_valueDelay seconds of game time it closes
// 1/m_valueInterpSpeed of the gap (at least one unit) and lands exactly on the target. A new
// balance that arrives mid-count makes the label jump to the previous target and count on from
// there; the same balance announced again leaves a count in progress alone.
//
// The label reads prefix + the number grouped by thousands ("12,345") + suffix.
#include <cstdint>
#include <string>

#include "core/singletons/SceneSingleton.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"

namespace eng {
class Text;
template <class C>
class TypeBuilder;
}  // namespace eng

namespace PLGameplay {

class CoinWidget : public PLCore::BaseBehaviour {
    ENG_OBJECT_TYPE(CoinWidget)
public:
    static void Reflect(eng::TypeBuilder<CoinWidget>& t);

    void SetValue(std::int64_t newValue, bool animate);

    std::int64_t Value() const { return m_value; }
    std::int64_t FollowValue() const { return m_followValue; }
    int ValueInterpSpeed() const { return m_valueInterpSpeed; }

    // Wiring from code (tests, tools); templates set the same fields.
    void SetLabel(eng::Text* label);
    void SetCurrency(std::string prefix, std::string suffix);
    void SetValueInterpSpeed(int speed) { m_valueInterpSpeed = speed; }
    void SetValueDelay(float seconds) { m_valueDelay = seconds; }

    void Start() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    void HandleMoneyEarned(std::int64_t balance);
    void SetMoneyText();
    void WriteLabel();
    eng::Routine Tick();

    // Edited.
    eng::Ref<eng::Text> m_currentMoney;
    std::string m_currencyPrefix;
    std::string m_currencySuffix;
    int m_valueInterpSpeed = 4;
    float m_valueDelay = 0.03f;

    // Run time.
    std::int64_t m_value = 0;
    std::int64_t m_followValue = 0;
    bool m_started = false;
};

}  // namespace PLGameplay
