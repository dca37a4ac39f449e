/*
 * Defines the static event lists behind CoreEvents' Send methods, one list per event, shared by
 * the whole program.
 */
#include "core/startup/CoreEvents.h"

namespace PLCore {

CoreEvents::BasicDelegate CoreEvents::SystemBackPressed;
CoreEvents::BoolDelegate CoreEvents::highPriorityOnAppPause;
CoreEvents::BoolDelegate CoreEvents::lowPriorityOnAppPause;
CoreEvents::BasicDelegate CoreEvents::highPriorityOnAppQuit;
CoreEvents::BasicDelegate CoreEvents::lowPriorityOnAppQuit;

}  // namespace PLCore
