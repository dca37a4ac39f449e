/*
 * Forks a program with its standard output and error joined on one pipe and hands back what it
 * writes line by line. ReadLine does the reading for the other methods: bytes go from the pipe
 * into m_buffer, and whole lines from there into m_output, so text that EndsWithin and Wait skip
 * over is still kept. RunChild shows the order of calls: start, wait for the output to end, kill
 * on overrun, reap, then take the output.
 */
#include "tests/support/ChildProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace testkit {

Child::Child(const std::vector<std::string>& argv, const ChildOptions& options) {
    int fds[2];
    if (argv.empty() || ::pipe(fds) != 0) return;
    m_pid = ::fork();
    if (m_pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    if (m_pid == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::close(fds[0]);
        ::close(fds[1]);
        for (const auto& [name, value] : options.environment) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
        // The group changes first, since a process that has given up root with setuid may no
        // longer change its group.
        if (options.uid >= 0 &&
            (::setgid(static_cast<gid_t>(options.uid)) != 0 || ::setuid(static_cast<uid_t>(options.uid)) != 0))
            ::_exit(126);
        std::vector<std::string> args = argv;
        std::vector<char*> raw;
        for (std::string& a : args) raw.push_back(a.data());
        // execv needs a null-ended array; its pointers lead into `args`, which must stay unchanged
        // until the call.
        raw.push_back(nullptr);
        ::execv(raw[0], raw.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // With the parent's write end closed, read can report the end once no process holds another
    // copy.
    m_fd = fds[0];
}

Child::~Child() {
    if (m_pid > 0 && !m_reaped) {
        Kill();
        Wait();
    }
    if (m_fd >= 0) ::close(m_fd);
}

bool Child::ReadLine(std::string& line, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const size_t end = m_buffer.find('\n');
        if (end != std::string::npos) {
            line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            m_output += line + "\n";
            return true;
        }
        // Checked after the buffer, so lines already read are still handed out once the pipe has
        // ended. An unfinished last line stays in m_buffer until Wait.
        if (m_ended || m_fd < 0) return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
        char chunk[4096];
        const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
        if (n <= 0) {
            m_ended = true;
            return false;
        }
        m_buffer.append(chunk, static_cast<size_t>(n));
    }
}

bool Child::EndsWithin(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string line;
    while (!m_ended && m_fd >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        ReadLine(line, left);
    }
    return m_ended;
}

void Child::Signal(int signal) {
    // A reaped process id may be given to another process, so it must not be signalled.
    if (m_pid > 0 && !m_reaped) ::kill(m_pid, signal);
}

void Child::Kill() { Signal(SIGKILL); }

int Child::Wait() {
    std::string line;
    // Drained before waitpid, because a child blocked on a full pipe would not exit.
    while (ReadLine(line)) {
    }
    m_output += m_buffer;
    m_buffer.clear();
    int status = 0;
    if (m_pid > 0 && !m_reaped) ::waitpid(m_pid, &status, 0);
    m_reaped = true;
    return status;
}

ChildRun RunChild(const std::vector<std::string>& argv, const ChildOptions& options) {
    ChildRun run;
    Child child(argv, options);
    if (!child.Started()) return run;
    run.started = true;
    if (!child.EndsWithin(options.timeout)) {
        run.timedOut = true;
        child.Kill();
    }
    const int status = child.Wait();
    run.exited = WIFEXITED(status);
    if (run.exited) run.exitStatus = WEXITSTATUS(status);
    run.output = child.Output();
    return run;
}

}  // namespace testkit
