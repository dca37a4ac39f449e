#pragma once
// The on-screen money counter: the bank balance, counted towards each new balance (see
// CountUp.h) and shown as prefix + "12,345" + suffix. It starts on the balance before its first
// frame without counting.
#include <cstdint>
#include <string>

#include "economy/widgets/CountUp.h"

namespace eng {
template <class C>
class TypeBuilder;
}  // namespace eng

namespace PLGameplay {

class CoinWidget : public NumberCounterWidget {
    ENG_OBJECT_TYPE(CoinWidget)
public:
    static void Reflect(eng::TypeBuilder<CoinWidget>& t);

    void SetCurrency(std::string prefix, std::string suffix) { SetAffixes(std::move(prefix), std::move(suffix)); }

    void Start() override;
    void OnDestroy() override;

private:
    void HandleMoneyEarned(std::int64_t balance);
    void SetMoneyText();

    bool m_started = false;
};

}  // namespace PLGameplay
