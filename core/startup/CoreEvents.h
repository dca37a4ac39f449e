#pragma once
// The service package's app-lifecycle events. Bootstrap sends the pause and quit events around
// writing the store (high priority before, low priority after); services that must act before
// or after the store is written subscribe here. Popups listen to SystemBackPressed.
#include "core/events/EventList.h"

namespace PLCore {

class CoreEvents {
public:
    CoreEvents() = delete;

    using BasicDelegate = EventList<>;
    using BoolDelegate = EventList<bool>;

    static BasicDelegate SystemBackPressed;
    static BoolDelegate highPriorityOnAppPause;  // paused: true going to the background
    static BoolDelegate lowPriorityOnAppPause;
    static BasicDelegate highPriorityOnAppQuit;
    static BasicDelegate lowPriorityOnAppQuit;

    static void SendSystemBackPressedEvent() { SystemBackPressed.Invoke(); }
    static void SendHighPriorityOnAppPauseEvent(bool paused) { highPriorityOnAppPause.Invoke(paused); }
    static void SendLowPriorityOnAppPauseEvent(bool paused) { lowPriorityOnAppPause.Invoke(paused); }
    static void SendHighPriorityOnAppQuitEvent() { highPriorityOnAppQuit.Invoke(); }
    static void SendLowPriorityOnAppQuitEvent() { lowPriorityOnAppQuit.Invoke(); }
};

}  // namespace PLCore
