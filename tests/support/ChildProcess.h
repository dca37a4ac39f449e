#pragma once
// A program (the game binary, usually) in a child process, as a shell would run it: its standard
// output and error read together through one pipe, the environment changed as asked.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testkit {

struct ChildOptions {
    // RunChild kills the child when it overruns this.
    std::chrono::seconds timeout{120};
    // Variables to set (a value) or take out (none) in the child's environment.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
    // Run as this user id (needs root); -1 keeps the caller's.
    int uid = -1;
};

// One running child; `argv[0]` is the program's path. A child still running when this goes is
// killed and reaped.
class Child {
public:
    explicit Child(const std::vector<std::string>& argv, const ChildOptions& options = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return m_pid > 0 && m_fd >= 0; }
    // The next whole output line, or false at the end of the output or after `timeout`.
    bool ReadLine(std::string& line, std::chrono::milliseconds timeout = std::chrono::seconds(120));
    // Whether the output ended (the child is gone) within `timeout`; what it wrote is kept.
    bool EndsWithin(std::chrono::milliseconds timeout);
    void Signal(int signal);
    void Kill();
    // Reads what is left, then reaps the child; its wait status.
    int Wait();
    // Everything read so far (after Wait, all of it).
    const std::string& Output() const { return m_output; }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_fd = -1;
    bool m_reaped = false;
    bool m_ended = false;
    std::string m_buffer;
    std::string m_output;
};

struct ChildRun {
    bool started = false;
    bool timedOut = false;  // killed after the time given
    bool exited = false;    // ended by exit (not by a signal)
    int exitStatus = -1;    // when exited
    std::string output;     // standard output and error, interleaved
};

// Runs the program to its end (or its timeout).
ChildRun RunChild(const std::vector<std::string>& argv, const ChildOptions& options = {});

}  // namespace testkit
