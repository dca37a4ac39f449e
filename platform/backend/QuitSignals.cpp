#include "platform/backend/QuitSignals.h"

#include <SDL.h>
#include <signal.h>

#include <initializer_list>

namespace eng::QuitSignals {
namespace {

volatile sig_atomic_t g_received = 0;
volatile sig_atomic_t g_quitting = 0;
bool g_installed = false;

// Only async-signal-safe work here: store, or restore the default and raise again.
extern "C" void OnSignal(int signal) {
    if (g_quitting || g_received) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    g_received = signal;
}

}  // namespace

void Install() {
    if (g_installed) return;
    g_installed = true;
    // SDL would otherwise turn SIGINT and SIGTERM into a quit event of its own, and not SIGHUP.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted reads and writes are restarted: the save at quit must not fail with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

int Take() {
    if (g_quitting || !g_received) return 0;
    g_quitting = 1;
    return g_received;
}

const char* Name(int signal) {
    switch (signal) {
        case SIGTERM: return "SIGTERM";
        case SIGINT: return "SIGINT";
        case SIGHUP: return "SIGHUP";
        default: return "a signal";
    }
}

}  // namespace eng::QuitSignals
