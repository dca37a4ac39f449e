// The pointer-script reader ("<seconds> down|move|up <x> <y>" per line) and the input state the
// events feed, frame by frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/core/Input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string error;
    std::vector<eng::PointerEvent> events = eng::PointerScript::Parse(in, "fuzz.txt", &error);
    // A script is either read whole or refused with a reason.
    if (!error.empty() && !events.empty()) std::abort();
    for (size_t i = 1; i < events.size(); ++i)
        if (events[i].time < events[i - 1].time) std::abort();
    eng::ScriptedInput script(std::move(events));
    eng::InputState input;
    for (double now = 0.0; !script.Finished() && now < 1e6; now = now * 2.0 + 0.016) {
        script.Pump(input, now);
        input.BeginFrame();
    }
    script.Pump(input, 1e300);
    input.BeginFrame();
    return 0;
}
