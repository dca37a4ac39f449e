#pragma once
// The game's command line: the engine's options and the game's own (autoplay, its pictures, the
// kit gallery's tour), from a list of strings: argv, or a web page's query turned into flags.
#include <filesystem>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "platform/backend/Application.h"
#include "platform/backend/CommandLine.h"

namespace game {

struct LaunchOptions {
    eng::AppOptions app;
    bool autoplay = false;  // --autoplay N given
    AutoplayOptions autoplayOptions;
    std::filesystem::path tourDir;  // empty: no tour
    bool levelLines = false;        // --level-lines: a line per level played by hand
    bool frameTimes = false;        // --frame-times: the engine's washing frame time per level
};

// Parses `args` (without the program's name) into `out`; the result says whether to run, or
// what to print and the status to exit with.
eng::CommandLineResult ParseLaunchOptions(const std::vector<std::string>& args, LaunchOptions& out);

}  // namespace game
