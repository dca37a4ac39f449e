#pragma once
// A program's command line: each flag and option declared once (name, help, how its value is
// read and checked), parsed from a list of strings (argv, or a web page's query turned into
// the same flags). The parser library stays inside CommandLine.cpp.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eng {

// The exit statuses every executable uses.
constexpr int kExitPlayed = 0;
constexpr int kExitError = 1;
constexpr int kExitBadCommandLine = 2;

// Reads one value into its destination, or says what is wrong with it (without the option's
// name, which the parser puts in front).
using ValueReader = std::function<std::optional<std::string>(const std::string& value)>;

struct CommandLineResult {
    // False: exit at once with `exitStatus`, printing `text` (the help or version on standard
    // output, an error on standard error).
    bool run = true;
    int exitStatus = kExitPlayed;
    std::string text;
};

class CommandLine {
public:
    // `usage` goes after "Usage: "; `description` above it.
    CommandLine(const std::string& program, const std::string& description, const std::string& usage);
    ~CommandLine();
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    // Options declared after this are listed under `title` in the help.
    void Section(const std::string& title);
    void Flag(const std::string& name, const std::string& help, std::function<void()> set);
    // An option taking one value, shown in the help as `name valueName`.
    void Option(const std::string& name, const std::string& valueName, const std::string& help, ValueReader read);
    // A positional argument (one).
    void Argument(const std::string& valueName, const std::string& help, ValueReader read);
    // Runs once every value is read, in the order added: combinations of options.
    void Check(std::function<std::optional<std::string>()> check);
    // Text after the options in the help (environment, defaults, exit statuses).
    void Footer(const std::string& text);
    // --version prints `text`.
    void Version(const std::string& text);

    CommandLineResult Parse(const std::vector<std::string>& args);
    std::string Help() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Readers of common values; each error names what it accepts.
ValueReader ReadInt(int& out, long long min, long long max);
// Finite, above `above` and at most `atMost`.
ValueReader ReadSeconds(float& out, float above, float atMost);
ValueReader ReadText(std::string& out);
ValueReader ReadPath(std::filesystem::path& out);
// A directory to write into: refused when something else than a directory stands at the path.
ValueReader ReadOutputDirectory(std::filesystem::path& out);

}  // namespace eng
