/*
 * Routes each message to the one installed sink, or to stderr when there is none. LogCapture
 * installs itself as the sink and puts the previous one back when destroyed, so nested captures
 * must end in reverse order of creation.
 */
#include "platform/core/Log.h"

#include <cstdio>

namespace eng {
namespace {
Log::Sink& CurrentSink() {
    static Log::Sink sink;
    return sink;
}
bool g_verbose = true;
const char* Prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "";
        case LogLevel::Warning: return "warning: ";
        case LogLevel::Error: return "error: ";
    }
    return "";
}
}  // namespace

void Log::Write(LogLevel level, std::string_view message) {
    Sink& sink = CurrentSink();
    // A sink receives Info lines even when verbose is off; that filter applies to stderr only.
    if (sink) {
        sink(level, message);
        return;
    }
    if (level == LogLevel::Info && !g_verbose) return;
    // The explicit length is needed because a string_view need not end in a null character.
    std::fprintf(stderr, "%s%.*s\n", Prefix(level), static_cast<int>(message.size()), message.data());
}

Log::Sink Log::SetSink(Sink sink) {
    Sink previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return previous;
}

void Log::SetVerbose(bool verbose) { g_verbose = verbose; }
bool Log::Verbose() { return g_verbose; }

LogCapture::LogCapture() {
    m_previous = Log::SetSink([this](LogLevel level, std::string_view message) {
        m_counts[static_cast<int>(level)]++;
        m_text += Prefix(level);
        m_text.append(message);
        m_text += '\n';
    });
}

LogCapture::~LogCapture() { Log::SetSink(std::move(m_previous)); }

int LogCapture::Count(LogLevel level) const { return m_counts[static_cast<int>(level)]; }

void LogCapture::Clear() {
    m_text.clear();
    m_counts[0] = m_counts[1] = m_counts[2] = 0;
}

}  // namespace eng
