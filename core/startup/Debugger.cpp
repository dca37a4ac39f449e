/*
 * Filters log messages by system number and passes them to the engine log with the system's name
 * in front. All methods work on one shared state, which Init fills and Reset empties; until Init
 * runs no number is valid, so Log and LogWarning print nothing while LogError still does.
 */
#include "core/startup/Debugger.h"

#include "platform/core/Log.h"

namespace PLCore {

namespace {
// names and enabled are parallel: both are indexed by system number and must keep the same length.
struct DebuggerState {
    bool initialised = false;
    std::vector<std::string> names;
    std::vector<bool> enabled;
};
DebuggerState& State() {
    static DebuggerState state;
    return state;
}

bool Valid(int system) { return system >= 0 && system < static_cast<int>(State().names.size()); }

std::string Prefixed(int system, std::string_view message) {
    std::string line = "[";
    // LogError gets here without a range check, so an unknown number such as 7 is printed as
    // "[system 7] " instead of indexing past the table.
    line += Valid(system) ? State().names[static_cast<size_t>(system)] : "system " + std::to_string(system);
    line += "] ";
    line += message;
    return line;
}
}  // namespace

void Debugger::Init(std::vector<std::string> systemNames) {
    DebuggerState& s = State();
    // Sized before the move below, which may leave systemNames empty.
    s.enabled.assign(systemNames.size(), true);
    s.names = std::move(systemNames);
    s.initialised = true;
}

bool Debugger::IsInitialised() { return State().initialised; }
int Debugger::SystemCount() { return static_cast<int>(State().names.size()); }

void Debugger::SetLoggingEnabled(bool enabled, int system) {
    if (!Valid(system)) {
        eng::Log::Error("Debugger: there is no logging system " + std::to_string(system) +
                        (State().initialised ? "" : " (the debugger is not initialised)"));
        return;
    }
    State().enabled[static_cast<size_t>(system)] = enabled;
}

// Valid must be tested first, as it guards the index: with three names, 0 to 2 are looked up,
// while -1 and 3 give false.
bool Debugger::IsLoggingEnabled(int system) { return Valid(system) && State().enabled[static_cast<size_t>(system)]; }

void Debugger::Log(int system, std::string_view message) {
    if (IsLoggingEnabled(system)) eng::Log::Info(Prefixed(system, message));
}

void Debugger::LogWarning(int system, std::string_view message) {
    if (IsLoggingEnabled(system)) eng::Log::Warning(Prefixed(system, message));
}

void Debugger::LogError(int system, std::string_view message) { eng::Log::Error(Prefixed(system, message)); }

void Debugger::Reset() { State() = DebuggerState(); }

}  // namespace PLCore
