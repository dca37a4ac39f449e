#pragma once
// The real game binary in a child process, its standard output and error read through one pipe.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testkit {

inline std::filesystem::path ContentDir() {
    const char* env = std::getenv("LATHER_CONTENT_DIR");
    return env && *env ? std::filesystem::path(env) : std::filesystem::path(LATHER_SOURCE_DIR) / "content";
}

// One child running the game, its standard output and error read through one pipe.
class GameProcess {
public:
    // `environment` entries ("NAME=value") are added to the child's environment.
    explicit GameProcess(const std::vector<std::string>& args, const std::vector<std::string>& environment = {}) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(fds[1], 1);
            ::dup2(fds[1], 2);
            ::close(fds[0]);
            ::close(fds[1]);
            for (const std::string& entry : environment) ::putenv(const_cast<char*>(entry.c_str()));
            // LATHER_GAME_BINARY in the environment runs another build (an older one, say).
            const char* binary = std::getenv("LATHER_GAME_BINARY");
            std::vector<std::string> all = {binary && *binary ? binary : LATHER_GAME_BINARY};
            // A subcommand comes first; a --content-dir of the caller's wins.
            const bool design = !args.empty() && args[0] == "design";
            if (design) all.push_back(args[0]);
            if (std::find(args.begin(), args.end(), "--content-dir") == args.end())
                all.insert(all.end(), {"--content-dir", ContentDir().string()});
            all.insert(all.end(), args.begin() + (design ? 1 : 0), args.end());
            std::vector<char*> argv;
            for (std::string& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        m_fd = fds[0];
    }
    ~GameProcess() {
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            Wait();
        }
        if (m_fd >= 0) ::close(m_fd);
    }
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    bool Started() const { return m_pid > 0 && m_fd >= 0; }
    // The next whole output line, or false at the end of the output or after `timeout`.
    bool ReadLine(std::string& line, std::chrono::seconds timeout = std::chrono::seconds(120)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const size_t end = m_buffer.find('\n');
            if (end != std::string::npos) {
                line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                m_output += line + "\n";
                return true;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                    .count();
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
    // Whether the output ended (the child is gone) within `timeout`; what it wrote is kept.
    bool EndsWithin(std::chrono::seconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::string line;
        while (!m_ended && std::chrono::steady_clock::now() < deadline) {
            ReadLine(line,
                     std::chrono::duration_cast<std::chrono::seconds>(deadline - std::chrono::steady_clock::now()) +
                         std::chrono::seconds(1));
        }
        return m_ended;
    }
    void Kill() { Signal(SIGKILL); }
    void Signal(int signal) { ::kill(m_pid, signal); }
    // Reads what is left, then reaps the child; its wait status.
    int Wait() {
        std::string line;
        while (ReadLine(line)) {
        }
        m_output += m_buffer;
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_reaped = true;
        return status;
    }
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

}  // namespace testkit
