/*
 * Defines the reflected types of the test components and their shared destruction list.
 */
#include "tests/ui/UiTestTypes.h"

#include "platform/content/Reflection.h"

ENG_DEFINE_TYPE(uitest::RecordingScreen, UI::Screen)
ENG_DEFINE_TYPE(uitest::TestPopup, PLCore::PopUpBase)

namespace uitest {
std::vector<std::string> RecordingScreen::s_destroyed;
}
