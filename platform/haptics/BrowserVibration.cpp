/*
 * Asks the browser to vibrate through inline JavaScript in Emscripten builds; in other builds both
 * methods simply return false.
 */
#include "platform/haptics/BrowserVibration.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace eng {

#ifdef __EMSCRIPTEN__
bool BrowserVibration::Available() {
    return EM_ASM_INT(return typeof navigator != 'undefined' && typeof navigator.vibrate == 'function' ? 1 : 0;) != 0;
}

bool BrowserVibration::Vibrate(std::uint32_t milliseconds) {
    // EM_ASM names its arguments $0, $1...
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"
    return EM_ASM_INT(
               {
                   try {
                       // If vibrate is missing the call throws and the catch turns that into
                       // false, so calling Available() first is optional.
                       return navigator.vibrate($0) ? 1 : 0;
                   } catch (e) {
                       return 0;
                   }
               },
               milliseconds) != 0;
#pragma clang diagnostic pop
}
#else
bool BrowserVibration::Available() { return false; }
bool BrowserVibration::Vibrate(std::uint32_t) { return false; }
#endif

}  // namespace eng
