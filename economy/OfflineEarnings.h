#pragma once
// The seam between the upgrade manager's offline earnings and the popup that offers them. The
// popup itself belongs to the UI: its component implements IOfflineEarningsPopUp, and the UI
// installs an IOfflineEarningsPopUpService (UpgradeManager::SetOfflineEarningsPopUpService)
// that shows popups by template path and reports the popup's showing flag.
#include <string>

namespace PLGameplay {

// The popup's template path.
inline constexpr const char* OFFLINE_EARNINGS_POPUP_TEMPLATE = "Prefabs/Popups/OfflineEarningsPopUp";

class IOfflineEarningsPopUp {
public:
    virtual ~IOfflineEarningsPopUp() = default;
    // `time`: the paid seconds away (at most 7200); `earningsPerMinute`: the offline-earnings
    // upgrade's current value. The popup pays OfflineEarningsAmount(time, earningsPerMinute).
    virtual void Configure(int time, float earningsPerMinute) = 0;
};

class IOfflineEarningsPopUpService {
public:
    virtual ~IOfflineEarningsPopUpService() = default;
    // True while an offline-earnings popup exists and has not been collected.
    virtual bool IsShowing() const = 0;
    // Shows the popup template at `templatePath` with no close callback; none when it could not
    // be shown.
    virtual IOfflineEarningsPopUp* Show(const std::string& templatePath) = 0;
};

// (time / 60, integer division) * (earningsPerMinute truncated toward zero), in 32-bit
// arithmetic that saturates instead of wrapping.
int OfflineEarningsAmount(int time, float earningsPerMinute);
// "$" followed by the amount with the pattern "#,##0": 12345 -> "$12,345".
std::string OfflineEarningsAmountText(int amount);

}  // namespace PLGameplay
