#pragma once
// Debug logging by system: the game names its systems (SharedSystems::Systems) and any one of
// them can be silenced. Messages go to the engine log prefixed with the system's name; errors
// always pass, whatever the switch says.
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace PLCore {

class Debugger {
public:
    Debugger() = delete;

    // Every system starts with logging on. Initialising again starts over.
    static void Init(std::vector<std::string> systemNames);
    // An enumeration with MAX_SYSTEMS and a NAMES table (SharedSystems).
    template <class Names>
    static void Init(const Names& names) {
        Init(std::vector<std::string>(names.begin(), names.end()));
    }
    static bool IsInitialised();
    static int SystemCount();

    // A number outside the initialised systems is reported and ignored.
    static void SetLoggingEnabled(bool enabled, int system);
    static bool IsLoggingEnabled(int system);

    static void Log(int system, std::string_view message);
    static void LogWarning(int system, std::string_view message);
    static void LogError(int system, std::string_view message);
    // The same with the game's enumeration.
    template <class E>
        requires std::is_enum_v<E>
    static void Log(E system, std::string_view message) { Log(static_cast<int>(system), message); }
    template <class E>
        requires std::is_enum_v<E>
    static void LogWarning(E system, std::string_view message) { LogWarning(static_cast<int>(system), message); }
    template <class E>
        requires std::is_enum_v<E>
    static void LogError(E system, std::string_view message) { LogError(static_cast<int>(system), message); }

    // Back to the uninitialised state (tests).
    static void Reset();
};

}  // namespace PLCore
