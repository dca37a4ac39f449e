/*
 * Turns a list of argument strings into LaunchOptions in three steps. The old spelling of the
 * pictures flag is first rewritten in a copy of the arguments, then one parser holding both the
 * game's and the engine's options reads that copy, and last the options that imply others are
 * applied. The check given to the parser turns down combinations that no single option can judge
 * alone.
 */
#include "app/LaunchOptions.h"

#include <cstdlib>

#include "platform/core/Log.h"

namespace game {
namespace {

// The whole string must be used up: "300" and "-5" pass, "12x" does not. An empty string also
// leaves the end pointer on the terminator, hence the separate test for it.
bool IsWholeNumber(const std::string& s) {
    char* end = nullptr;
    std::strtoll(s.c_str(), &end, 10);
    return !s.empty() && *end == '\0';
}

// The game's own flags; a new one is one declaration here (the engine's: eng::AddAppOptions).
void AddGameOptions(eng::CommandLine& cli, LaunchOptions& out) {
    cli.Section("Game options");
    // The reader for N is built once, here, and kept inside the handler, which also notes that the
    // option was given; the level count alone could not show that, since it has a default.
    cli.Option("--autoplay", "N", "play N levels with a scripted finger, a line per level",
               [&out, read = eng::ReadInt(out.autoplayOptions.levels, 1, 1000000)](const std::string& v) {
                   out.autoplay = true;
                   return read(v);
               });
    cli.Option("--frames-dir", "DIR", "with --autoplay: write PNG frames into DIR (implies --offscreen)",
               eng::ReadOutputDirectory(out.autoplayOptions.framesDir));
    cli.Option("--tour", "DIR",
               "with --scene Kit: page through the kit gallery, a picture of\n"
               "each page into DIR (headless: implies --offscreen)",
               eng::ReadOutputDirectory(out.tourDir));
    cli.Flag("--level-lines", "print the autoplay's line for each level played by hand",
             [&out] { out.levelLines = true; });
    cli.Flag("--frame-times", "print the engine's frame time over each level's washing",
             [&out] { out.frameTimes = true; });
}

}  // namespace

eng::CommandLineResult ParseLaunchOptions(const std::vector<std::string>& args, LaunchOptions& out) {
    // "--frames DIR" is the old spelling of --frames-dir (--frames now takes only a count).
    std::vector<std::string> spelled = args;
    bool oldSpelling = false;
    // "--frames out" becomes "--frames-dir out", while "--frames 300" and "--frames --headless"
    // stay as they are. A trailing "--frames" has no value to look at and is left to the parser.
    for (size_t i = 0; i + 1 < spelled.size(); ++i)
        if (spelled[i] == "--frames" && !IsWholeNumber(spelled[i + 1]) && spelled[i + 1].rfind("-", 0) != 0) {
            spelled[i] = "--frames-dir";
            oldSpelling = true;
        }

    eng::CommandLine cli("lather", std::string("lather ") + LATHER_VERSION + " — soap the object, hose it clean.",
                         "lather [options]\n"
                         "       lather design LEVEL [options]   author sud placements (see lather design --help)");
    cli.Version(std::string("lather ") + LATHER_VERSION);
    AddGameOptions(cli, out);
    eng::AddAppOptions(cli, out.app);
    cli.Footer(eng::AppCommandLineNotes());
    cli.Check([&]() -> std::optional<std::string> {
        // Tested before the next rule, which would otherwise answer with --frames-dir, a flag the
        // user never typed.
        if (oldSpelling && !out.autoplay)
            return std::string("--frames: expected a count of frames (pictures of an autoplay: --frames-dir DIR)");
        if (!out.autoplayOptions.framesDir.empty() && !out.autoplay)
            return std::string("--frames-dir DIR needs --autoplay N");
        if (!out.tourDir.empty() && out.autoplay)
            return std::string("--tour and --autoplay drive the same run; give one");
        return std::nullopt;
    });
    eng::CommandLineResult result = cli.Parse(spelled);
    if (!result.run) return result;
    if (oldSpelling)
        eng::Log::Warning("--frames DIR is the old spelling of --frames-dir DIR (--frames now takes only a count)");
    // Applied after parsing, so the order of the flags does not matter: --headless may come before
    // or after --tour. Pictures of an autoplay force headless, whereas a tour goes offscreen only
    // if headless was asked for, and otherwise keeps its window.
    if (!out.autoplayOptions.framesDir.empty()) out.app.headless = out.app.offscreen = true;
    if (!out.tourDir.empty() && out.app.headless) out.app.offscreen = true;
    return result;
}

}  // namespace game
