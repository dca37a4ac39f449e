#pragma once
// The popup the upgrade manager opens after time away: it shows the money earned meanwhile and
// pays it into the bank when the player collects, once per showing (presses during its closing
// animation pay nothing). Only one is offered at a time: s_isShowing stays true from the
// popup's creation until its collect control is pressed.
//
// The library installs OfflineEarningsPopUpService with the upgrade manager when it is linked,
// so the manager's offline check shows this popup from "Prefabs/Popups/OfflineEarningsPopUp".
#include <string>

#include "economy/OfflineEarnings.h"
#include "platform/core/Object.h"
#include "ui/PopUpBase.h"

namespace eng {
class Text;
template <class C>
class TypeBuilder;
}  // namespace eng

namespace PLGameplay {

class OfflineEarningsPopUp : public PLCore::PopUpBase, public IOfflineEarningsPopUp {
    ENG_OBJECT_TYPE(OfflineEarningsPopUp)
public:
    static constexpr const char* TEMPLATE_NAME = "Prefabs/Popups/OfflineEarningsPopUp";

    static void Reflect(eng::TypeBuilder<OfflineEarningsPopUp>& t);

    static bool IsShowing() { return s_isShowing; }
    // Clears the flag (tests start from a fresh process state).
    static void ResetForTests() { s_isShowing = false; }

    // `time`: paid seconds away; pays (time / 60) × (earningsPerMinute truncated) on collect.
    void Configure(int time, float earningsPerMinute) override;
    // Bound to the collect control: pays, closes, and lets the next popup be offered.
    void OnCollectPressed();

    int Amount() const { return m_amount; }
    void SetAmountUI(eng::Text* label);

    void Awake() override;
    void OnDestroy() override;

private:
    static bool s_isShowing;

    eng::Ref<eng::Text> m_amountUI;  // edited
    int m_amount = 0;
    bool m_collected = false;
};

// What the upgrade manager calls to offer offline earnings.
class OfflineEarningsPopUpService : public IOfflineEarningsPopUpService {
public:
    static OfflineEarningsPopUpService& Instance();
    // Hands this service to the upgrade manager (done once when the library is linked; call it
    // again after something else was installed).
    static void Install();

    bool IsShowing() const override { return OfflineEarningsPopUp::IsShowing(); }
    IOfflineEarningsPopUp* Show(const std::string& templatePath) override;
};

}  // namespace PLGameplay
