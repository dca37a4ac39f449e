#pragma once
// The engine's debug log. Everything the system reports goes through here, so tests can
// capture it and the game can route it (stderr by default).
#include <functional>
#include <string>
#include <string_view>

namespace eng {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Info(std::string_view message) { Write(LogLevel::Info, message); }
    static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
    static void Error(std::string_view message) { Write(LogLevel::Error, message); }
    static void Write(LogLevel level, std::string_view message);

    // Replaces the sink; returns the previous one. An empty sink restores stderr.
    static Sink SetSink(Sink sink);
    // Info lines are dropped unless verbose (warnings and errors always pass).
    static void SetVerbose(bool verbose);
    static bool Verbose();
};

// Collects log lines while alive; restores the previous sink on destruction. For tests.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::string& Text() const { return m_text; }
    bool Contains(std::string_view needle) const { return m_text.find(needle) != std::string::npos; }
    int Count(LogLevel level) const;
    void Clear();

private:
    std::string m_text;
    int m_counts[3] = {0, 0, 0};
    Log::Sink m_previous;
};

}  // namespace eng
