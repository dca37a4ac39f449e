/*
 * Wraps the CLI11 parser so that declaring options and parsing them need no CLI11 types outside.
 * The declaring calls register callbacks on one shared app, and Parse then feeds it the arguments.
 * Each callback hands its text to a ValueReader, which either writes the destination it captured
 * or returns an error text that becomes a parser exception. Parse turns those exceptions, help and
 * version into a CommandLineResult, and runs the added checks only when parsing succeeded.
 * Declarations therefore have to come before Parse, and a section title before the options it
 * heads.
 */
#include "platform/backend/CommandLine.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <system_error>

namespace eng {
namespace {

// The usage line as the program spells it (the parser's own would read "[OPTIONS]" only).
class Formatter : public CLI::Formatter {
public:
    explicit Formatter(std::string usage) : m_usage(std::move(usage)) {}
    std::string make_usage(const CLI::App*, std::string) const override { return "\nUsage: " + m_usage + "\n"; }
    // One blank line between sections (the library's own puts two).
    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
        if (mode == CLI::AppFormatMode::Sub) return make_expanded(app);
        std::string out = make_description(app) + make_usage(app, name) + make_positionals(app);
        for (const std::string& group : app->get_groups()) {
            // Positionals are left out here because make_positionals has already listed them
            // above.
            const std::vector<const CLI::Option*> options =
                app->get_options([&](const CLI::Option* o) { return o->get_group() == group && o->nonpositional(); });
            // CLI11 hides options whose group name is empty, so such a group gets no section, nor
            // does one holding only positionals.
            if (!group.empty() && !options.empty()) out += make_group(group, false, options);
        }
        return out + "\n" + make_footer(app);
    }

private:
    std::string m_usage;
};

std::string Quoted(const std::string& value) { return "'" + value + "'"; }

}  // namespace

struct CommandLine::Impl {
    CLI::App app;
    std::string program;
    // Heading given to options declared before the first Section call.
    std::string group = "Options";
    std::vector<std::function<std::optional<std::string>()>> checks;
    // Option name and value name, for a missing value's message.
    std::vector<std::pair<std::string, std::string>> valueNames;
};

CommandLine::CommandLine(const std::string& program, const std::string& description, const std::string& usage)
    : m_impl(std::make_unique<Impl>()) {
    CLI::App& app = m_impl->app;
    m_impl->program = program;
    app.name(program);
    app.description(description);
    auto formatter = std::make_shared<Formatter>(usage);
    formatter->column_width(24);
    formatter->label("Positionals", "Arguments");
    app.formatter(formatter);
    // A repeated option: the last one counts, as shells' aliases expect.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.set_help_flag("-h,--help", "print this help and exit");
}

// Defined here, where Impl is complete: unique_ptr cannot delete the type the header only forward
// declares.
CommandLine::~CommandLine() = default;

void CommandLine::Section(const std::string& title) { m_impl->group = title; }

void CommandLine::Flag(const std::string& name, const std::string& help, std::function<void()> set) {
    m_impl->app.add_flag_callback(name, std::move(set), help)->group(m_impl->group);
}

// The reader runs inside the parser's callback, so its error has to leave as an exception, which
// Parse catches. The two-argument ValidationError puts the name and a colon before the text; the
// one-argument form used for a flag in the value's place already spells out the whole message.
// Only a leading "--" is refused, so a negative number such as -5 still reaches the reader.
void CommandLine::Option(const std::string& name, const std::string& valueName, const std::string& help,
                         ValueReader read) {
    m_impl->app
        .add_option_function<std::string>(
            name,
            [name, valueName, read = std::move(read)](const std::string& value) {
                // The parser hands over the next argument whatever it is; a flag is no value
                // (a path that starts so can be written ./--name).
                if (value.rfind("--", 0) == 0)
                    throw CLI::ValidationError(name + " needs a value: " + name + " " + valueName + " (got the flag " +
                                               value + ")");
                if (auto error = read(value)) throw CLI::ValidationError(name, *error);
            },
            help)
        ->type_name(valueName)
        ->group(m_impl->group);
    // Parse matches this name against the start of the parser's message, so it is stored exactly
    // as declared.
    m_impl->valueNames.emplace_back(name, valueName);
}

// A name without leading dashes makes CLI11 treat the option as positional. The type name is
// emptied so that the help shows the value name alone.
void CommandLine::Argument(const std::string& valueName, const std::string& help, ValueReader read) {
    m_impl->app
        .add_option_function<std::string>(
            valueName,
            [valueName, read = std::move(read)](const std::string& value) {
                if (auto error = read(value)) throw CLI::ValidationError(valueName, *error);
            },
            help)
        ->type_name("")
        ->group(m_impl->group);
}

void CommandLine::Check(std::function<std::optional<std::string>()> check) {
    m_impl->checks.push_back(std::move(check));
}

void CommandLine::Footer(const std::string& text) { m_impl->app.footer(text); }

void CommandLine::Version(const std::string& text) {
    m_impl->app.set_version_flag("--version", text, "print the version and exit")->group(m_impl->group);
}

CommandLineResult CommandLine::Parse(const std::vector<std::string>& args) {
    const std::string& program = m_impl->program;
    auto bad = [&](const std::string& message) {
        return CommandLineResult{false, kExitBadCommandLine,
                                 program + ": " + message + " (see " + program + " --help)\n"};
    };
    // The parser takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        // The readers run in here and write their destinations as they succeed, so values may
        // already have changed when a later one fails.
        m_impl->app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        return {false, kExitPlayed, Help()};
    } catch (const CLI::CallForVersion& e) {
        // The version text travels as the exception's message. Help, version and mismatch
        // exceptions all derive from ParseError, so their handlers must stand before the general
        // one.
        return {false, kExitPlayed, std::string(e.what()) + "\n"};
    } catch (const CLI::ArgumentMismatch& e) {
        // Its own words name a type; ours name what the value is.
        const std::string what = e.what();
        // A mismatch message begins with the option's name and a colon. For "--fps" declared with
        // value name "N", the user reads "--fps needs a value: --fps N"; a message matching no
        // stored name is passed on as it is.
        for (const auto& [name, valueName] : m_impl->valueNames)
            if (what.rfind(name + ":", 0) == 0) return bad(name + " needs a value: " + name + " " + valueName);
        return bad(what);
    } catch (const CLI::ParseError& e) {
        return bad(e.what());
    }
    // The first check that fails ends the parse, and later ones do not run.
    for (const auto& check : m_impl->checks)
        if (auto error = check()) return bad(*error);
    return {};
}

std::string CommandLine::Help() const { return m_impl->app.help(); }

// The reader keeps a reference to `out`, so the destination must outlive every parse that uses it.
// Both bounds are inclusive.
ValueReader ReadInt(int& out, long long min, long long max) {
    return [&out, min, max](const std::string& value) -> std::optional<std::string> {
        // strtoll sets errno on overflow but never clears it, so an old ERANGE would refuse a good
        // number.
        errno = 0;
        char* end = nullptr;
        const long long n = std::strtoll(value.c_str(), &end, 10);
        // `end` must reach the terminator, which refuses "12x" and "abc". An empty string reaches
        // it at once and needs its own test.
        if (value.empty() || *end != '\0' || errno == ERANGE || n < min || n > max) {
            const std::string range = max >= INT32_MAX ? std::to_string(min) + " or more"
                                                       : "from " + std::to_string(min) + " to " + std::to_string(max);
            return "expected a whole number " + range + ", got " + Quoted(value);
        }
        out = static_cast<int>(n);
        return std::nullopt;
    };
}

// The lower bound is exclusive and the upper inclusive: with 0 and 10, "0" is refused and "10"
// accepted. strtof also reads "inf" and "nan" and returns infinity on overflow, hence the finite
// test.
ValueReader ReadSeconds(float& out, float above, float atMost) {
    return [&out, above, atMost](const std::string& value) -> std::optional<std::string> {
        char* end = nullptr;
        const float s = std::strtof(value.c_str(), &end);
        if (value.empty() || *end != '\0' || !std::isfinite(s) || s <= above || s > atMost) {
            // to_string writes six decimals: 0.5 gives "0.500000", cut to "0.5", and 60 gives
            // "60.000000", cut to "60." and then "60". The point stops the trimming before the
            // zeros of the whole part.
            auto number = [](float f) {
                std::string t = std::to_string(f);
                t.erase(t.find_last_not_of('0') + 1);
                if (!t.empty() && t.back() == '.') t.pop_back();
                return t;
            };
            return "expected seconds above " + number(above) + " and at most " + number(atMost) + ", got " +
                   Quoted(value);
        }
        out = s;
        return std::nullopt;
    };
}

ValueReader ReadText(std::string& out) {
    return [&out](const std::string& value) -> std::optional<std::string> {
        if (value.empty()) return std::string("expected a value, got an empty one");
        out = value;
        return std::nullopt;
    };
}

ValueReader ReadPath(std::filesystem::path& out) {
    return [&out](const std::string& value) -> std::optional<std::string> {
        if (value.empty()) return std::string("expected a path, got an empty one");
        out = value;
        return std::nullopt;
    };
}

ValueReader ReadOutputDirectory(std::filesystem::path& out) {
    return [&out](const std::string& value) -> std::optional<std::string> {
        if (value.empty()) return std::string("expected a directory, got an empty path");
        std::error_code ec;
        // The error_code overload does not throw. A path that does not exist, or whose status
        // cannot be read, counts as not existing and is accepted; the directory is not created
        // here.
        const auto status = std::filesystem::status(value, ec);
        if (std::filesystem::exists(status) && !std::filesystem::is_directory(status))
            return Quoted(value) + " exists and is not a directory";
        out = value;
        return std::nullopt;
    };
}

}  // namespace eng
