#pragma once
// Running a program (the game binary, usually) in a child process to its end, as a shell would:
// its standard output and error read together, the environment changed as asked, killed when
// it overruns its time.
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testkit {

struct ChildRun {
    bool started = false;
    bool timedOut = false;  // killed after the time given
    bool exited = false;    // ended by exit (not by a signal)
    int exitStatus = -1;    // when exited
    std::string output;     // standard output and error, interleaved
};

struct ChildOptions {
    std::chrono::seconds timeout{120};
    // Variables to set (a value) or take out (none) in the child's environment.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
    // Run as this user id (needs root); -1 keeps the caller's.
    int uid = -1;
};

// `argv[0]` is the program's path.
ChildRun RunChild(const std::vector<std::string>& argv, const ChildOptions& options = {});

}  // namespace testkit
