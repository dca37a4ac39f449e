#pragma once
// The real game binary in a child process, its standard output and error read through one pipe.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace testkit {

inline std::filesystem::path ContentDir() {
    const char* env = std::getenv("LATHER_CONTENT_DIR");
    return env && *env ? std::filesystem::path(env) : std::filesystem::path(LATHER_SOURCE_DIR) / "content";
}

// One child running the game (LATHER_GAME_BINARY in the environment runs another build, an
// older one, say) on the build's content unless `args` name their own. `environment` holds
// NAME=VALUE entries.
class GameProcess : public Child {
public:
    explicit GameProcess(const std::vector<std::string>& args, const std::vector<std::string>& environment = {})
        : Child(Argv(args), Options(environment)) {}

private:
    static std::vector<std::string> Argv(const std::vector<std::string>& args) {
        const char* binary = std::getenv("LATHER_GAME_BINARY");
        std::vector<std::string> all = {binary && *binary ? binary : LATHER_GAME_BINARY};
        // A subcommand (a first word that is no option) comes first.
        const bool subcommand = !args.empty() && !args[0].empty() && args[0][0] != '-';
        if (subcommand) all.push_back(args[0]);
        if (std::find(args.begin(), args.end(), "--content-dir") == args.end())
            all.insert(all.end(), {"--content-dir", ContentDir().string()});
        all.insert(all.end(), args.begin() + (subcommand ? 1 : 0), args.end());
        return all;
    }
    static ChildOptions Options(const std::vector<std::string>& environment) {
        ChildOptions options;
        for (const std::string& entry : environment) {
            const size_t eq = entry.find('=');
            options.environment.emplace_back(
                entry.substr(0, eq),
                eq == std::string::npos ? std::nullopt : std::optional<std::string>(entry.substr(eq + 1)));
        }
        return options;
    }
};

}  // namespace testkit
