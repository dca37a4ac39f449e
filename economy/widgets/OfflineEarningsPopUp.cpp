/*
 * Offers the money earned while away and pays it on collect. The service is handed to the upgrade
 * manager during static initialization; Show creates the popup, Configure works out the amount and
 * writes the label, and OnCollectPressed pays that stored amount. A static flag, shared by all
 * instances, tells the service whether one is up.
 */
#include "economy/widgets/OfflineEarningsPopUp.h"

#include "economy/SimpleBank.h"
#include "economy/UpgradeManager.h"
#include "platform/content/Reflection.h"
#include "platform/ui/Graphic.h"

ENG_DEFINE_TYPE(PLGameplay::OfflineEarningsPopUp, PLCore::PopUpBase)

namespace PLGameplay {

bool OfflineEarningsPopUp::s_isShowing = false;

namespace {
// The comma expression lets a call with no result run as an initializer, before any code has to
// ask for it.
[[maybe_unused]] const bool g_serviceInstalled = (OfflineEarningsPopUpService::Install(), true);
}  // namespace

void OfflineEarningsPopUp::Reflect(eng::TypeBuilder<OfflineEarningsPopUp>& t) {
    t.Field("m_amountUI", &OfflineEarningsPopUp::m_amountUI)
        .Method("OnCollectPressed", &OfflineEarningsPopUp::OnCollectPressed);
}

void OfflineEarningsPopUp::SetAmountUI(eng::Text* label) { m_amountUI = label; }

void OfflineEarningsPopUp::Awake() { s_isShowing = true; }

void OfflineEarningsPopUp::OnDestroy() {
    PopUpBase::OnDestroy();
    // Also covers a popup destroyed without being collected, which would otherwise block later
    // offers.
    s_isShowing = false;
}

void OfflineEarningsPopUp::Configure(int time, float earningsPerMinute) {
    m_amount = OfflineEarningsAmount(time, earningsPerMinute);
    if (eng::Text* label = m_amountUI.Get()) label->SetText(OfflineEarningsAmountText(m_amount));
    s_isShowing = true;
}

void OfflineEarningsPopUp::OnCollectPressed() {
    // The control stays pressable while the popup plays its way out; a showing pays once.
    if (m_collected) return;
    // Set before the payment, so a press arriving from within AddMoney or Close already finds it.
    m_collected = true;
    if (SimpleBank* bank = SimpleBank::Instance()) bank->AddMoney(m_amount);
    Close();
    s_isShowing = false;
}

OfflineEarningsPopUpService& OfflineEarningsPopUpService::Instance() {
    static OfflineEarningsPopUpService service;
    return service;
}

void OfflineEarningsPopUpService::Install() { UpgradeManager::SetOfflineEarningsPopUpService(&Instance()); }

IOfflineEarningsPopUp* OfflineEarningsPopUpService::Show(const std::string& templatePath) {
    return PLCore::PopUpBase::ShowPopup<OfflineEarningsPopUp>(templatePath, {});
}

}  // namespace PLGameplay
