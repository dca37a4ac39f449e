/*
 * Defines the single popup-count event that senders and listeners share.
 */
#include "ui/UIEvents.h"

namespace PLCore {

UIEvents::IntDelegate UIEvents::PopUpShown;

}  // namespace PLCore
