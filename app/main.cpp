// lather: the game. With a display it opens a window; --headless runs without one.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "app/DesignTool.h"
#include "app/GameRuntime.h"
#include "app/KitTour.h"
#include "app/LevelLog.h"
#include "app/TempDir.h"
#include "platform/backend/Application.h"
#include "platform/content/Resources.h"
#include "platform/content/SceneManager.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"

namespace {

void PrintHelp() {
    std::printf(
        "lather %s — soap the object, hose it clean.\n\n"
        "Usage: lather [options]\n"
        "       lather design LEVEL [options]   author sud placements (see lather design --help)\n\n"
        "  --version             print the version and exit\n"
        "  --help                print this help and exit\n"
        "  --autoplay N          play N levels with a scripted finger, a line per level\n"
        "  --level-lines         print the same line for each level played by hand\n"
        "  --frame-times         print the engine's frame time over each level's washing\n"
        "  --frames-dir DIR      with --autoplay: write PNG frames into DIR (implies --offscreen)\n"
        "  --tour DIR            with --scene Kit: page through the kit gallery, a picture of each\n"
        "                        page into DIR (headless: implies --offscreen)\n\n%s",
        LATHER_VERSION, eng::AppOptionsHelp().c_str());
}

bool LoadStartScene(const std::string& scene) {
    if (scene.empty()) {
        const auto& scenes = eng::ProjectSettings::Current().scenes;
        if (scenes.empty()) {
            eng::Log::Error("the project lists no scenes (ProjectSettings.json: scenes)");
            return false;
        }
        return eng::SceneManager::LoadScene(scenes.front());
    }
    // A name from the project's list, or a file.
    const auto& scenes = eng::ProjectSettings::Current().scenes;
    for (const auto& s : scenes)
        if (s == scene) return eng::SceneManager::LoadScene(scene);
    return eng::SceneManager::LoadSceneFile(scene);
}

}  // namespace

int main(int argc, char** argv) {
    // The level-authoring arena is a subcommand with its own arguments.
    if (argc > 1 && std::string(argv[1]) == "design") return game::RunDesignTool({argv + 2, argv + argc});
    std::vector<std::string> args;
    if (auto error = eng::PlatformArguments(argc, argv, args)) {
        std::fprintf(stderr, "lather: %s\n", error->c_str());
        return 2;
    }
    for (const std::string& a : args) {
        if (a == "--version") {
            std::printf("lather %s\n", LATHER_VERSION);
            return 0;
        }
        if (a == "--help" || a == "-h") {
            PrintHelp();
            return 0;
        }
    }
    eng::AppOptions options;
    if (auto error = eng::ParseAppOptions(args, options)) {
        std::fprintf(stderr, "lather: %s\n", error->c_str());
        return 2;
    }
    game::AutoplayOptions autoplayOptions;
    bool autoplayEnabled = false;
    if (auto error = game::Autoplay::ParseArguments(options.extra, autoplayOptions, autoplayEnabled)) {
        std::fprintf(stderr, "lather: %s\n", error->c_str());
        return 2;
    }
    if (!autoplayOptions.framesDir.empty()) options.headless = options.offscreen = true;
    bool levelLines = false;
    game::LevelLog::ParseArguments(options.extra, levelLines);
    bool frameTimes = false;
    game::WashFrameTimes::ParseArguments(options.extra, frameTimes);
    std::filesystem::path tourDir;
    if (auto error = game::KitTour::ParseArguments(options.extra, tourDir)) {
        std::fprintf(stderr, "lather: %s\n", error->c_str());
        return 2;
    }
    if (!tourDir.empty() && autoplayEnabled) {
        std::fprintf(stderr, "lather: --tour and --autoplay drive the same run; give one\n");
        return 2;
    }
    if (!tourDir.empty() && options.headless) options.offscreen = true;
    if (!options.extra.empty()) {
        std::fprintf(stderr, "lather: unknown argument '%s' (see --help)\n", options.extra.front().c_str());
        return 2;
    }

    // The kit gallery plays with counters and managers, never with the player's saves.
    std::unique_ptr<game::TempDir> galleryData;
    if (options.scene == "Kit" && options.dataDir.empty()) {
        galleryData = std::make_unique<game::TempDir>("lather-kit-");
        options.dataDir = galleryData->Path();
    }
    if (!options.contentDir.empty()) eng::Resources::SetContentRoot(options.contentDir);
    eng::ProjectSettings::Load(eng::Resources::ContentRoot() / "ProjectSettings.json");

    // On the heap: a browser's main loop runs after this function's frame is gone.
    auto runtime = std::make_unique<game::GameRuntime>(options);
    auto app = std::make_unique<eng::Application>(options);
    if (!app->Init()) return 1;
    runtime->Attach(*app);
    std::unique_ptr<game::Autoplay> autoplay;
    if (autoplayEnabled) {
        autoplay = std::make_unique<game::Autoplay>(autoplayOptions);
        autoplay->Attach(*app);
    }
    // The autoplay prints its own lines.
    std::unique_ptr<game::LevelLog> levelLog;
    if (levelLines && !autoplay) levelLog = std::make_unique<game::LevelLog>();
    std::unique_ptr<game::WashFrameTimes> washTimes;
    if (frameTimes) {
        washTimes = std::make_unique<game::WashFrameTimes>();
        washTimes->Attach(*app);
    }
    std::unique_ptr<game::KitTour> tour;
    if (!tourDir.empty()) {
        tour = std::make_unique<game::KitTour>(tourDir);
        tour->Attach(*app);
    }
    // Raw pointers: a browser runs the loop after this frame is gone, the objects stay.
    app->onRunEnd = [runtime = runtime.get(), app = app.get(), autoplay = autoplay.get(), tour = tour.get(),
                     levels = autoplayOptions.levels](int rc) {
        if (tour && rc == 0 && tour->Pictures().empty()) {
            std::fprintf(stderr, "lather: --tour: no gallery page was pictured (is the scene Kit?)\n");
            rc = 1;
        }
        if (autoplay && rc == 0 && !autoplay->Finished()) {
            std::fprintf(stderr, "lather: autoplay stopped after %zu of %d levels\n", autoplay->Levels().size(),
                         levels);
            rc = 1;
        } else if (autoplay && autoplay->Failed()) {
            std::fprintf(stderr, "lather: autoplay failed: %s\n", autoplay->FailureReason().c_str());
            rc = 1;
        }
        app->beforeFrame = nullptr;
        runtime->Detach(*app);
        return rc;
    };
    return LoadStartScene(app->Options().scene) ? app->Run() : app->onRunEnd(1);
}
