#pragma once
// SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C, a closed terminal) as a quit. The handler only
// records the signal; the application loop reads it between frames and quits the normal way
// (quit notifications, the save). A second signal while that quit runs ends the process at once,
// by the signal.
namespace eng::QuitSignals {

// Installs the handlers (once; later calls do nothing).
void Install();
// The first signal received, once (0 before it and after). Marks the quit as under way, so that
// the next signal ends the process.
int Take();
// "SIGTERM", "SIGINT", "SIGHUP".
const char* Name(int signal);

}  // namespace eng::QuitSignals
