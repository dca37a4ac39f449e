#pragma once
// The service package's UI notifications: the number of open popups after one opens or goes.
#include "core/events/EventList.h"

namespace PLCore {

class UIEvents {
public:
    UIEvents() = delete;

    using IntDelegate = EventList<int>;

    static IntDelegate PopUpShown;  // the new count of open popups

    static void SendPopUpShownEvent(int popupsActive) { PopUpShown.Invoke(popupsActive); }
};

}  // namespace PLCore
