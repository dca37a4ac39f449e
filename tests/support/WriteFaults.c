/* Faults at the moment the game's preferences file is replaced, for tests of the real binary
 * (loaded with LD_PRELOAD). It wraps rename(); a rename onto a file named "preferences.json" is a
 * write of the store. By environment:
 *   LATHER_FAULT_KILL_AFTER_WRITE=N  the process kills itself (SIGKILL) right after the N-th
 *                                    such write, as a kill landing just then would;
 *   LATHER_FAULT_STALL_WRITE=1       before each such write, print "write stalled" on standard
 *                                    error and wait, so a test can act during the write. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int IsStoreFile(const char* path) {
    const char* name = strrchr(path, '/');
    name = name ? name + 1 : path;
    return strcmp(name, "preferences.json") == 0;
}

int rename(const char* from, const char* to) {
    static int (*real)(const char*, const char*) = NULL;
    static int writes = 0;
    if (!real) real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    if (!IsStoreFile(to)) return real(from, to);
    const char* stall = getenv("LATHER_FAULT_STALL_WRITE");
    if (stall && *stall == '1') {
        static const char line[] = "write stalled\n";
        if (write(2, line, sizeof line - 1) < 0) _exit(126);
        for (;;) pause();
    }
    const int result = real(from, to);
    const char* killAfter = getenv("LATHER_FAULT_KILL_AFTER_WRITE");
    if (result == 0 && killAfter && ++writes == atoi(killAfter)) raise(SIGKILL);
    return result;
}
