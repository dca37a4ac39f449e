// lather: the game. With a display it opens a window; --headless runs without one.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/Autoplay.h"
#include "app/DesignTool.h"
#include "app/GameRuntime.h"
#include "app/KitTour.h"
#include "app/LaunchOptions.h"
#include "app/LevelLog.h"
#include "app/TempDir.h"
#include "platform/backend/Application.h"
#include "platform/content/Resources.h"
#include "platform/content/SceneManager.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"

namespace {

// An empty name picks the first scene in the project's list, so the project settings must be
// loaded before this runs. Otherwise a name that exactly matches a listed scene loads by name, and
// anything else is taken as a scene file.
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
    // The command line's arguments, or in a browser the page's query as flags.
    std::vector<std::string> args;
    if (auto error = eng::PlatformArguments(argc, argv, args)) {
        std::fprintf(stderr, "lather: %s\n", error->c_str());
        return eng::kExitError;
    }
    game::LaunchOptions launch;
    const eng::CommandLineResult parsed = game::ParseLaunchOptions(args, launch);
    if (!parsed.run) {
        std::fputs(parsed.text.c_str(), parsed.exitStatus == eng::kExitPlayed ? stdout : stderr);
        return parsed.exitStatus;
    }
    eng::AppOptions& options = launch.app;
    // Directories for pictures are made before the run, so a bad one costs no session.
    for (const auto& [flag, dir] :
         {std::pair{"--frames-dir", launch.autoplayOptions.framesDir}, std::pair{"--tour", launch.tourDir}}) {
        if (dir.empty()) continue;
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) {
            std::fprintf(stderr, "lather: %s: cannot create %s: %s\n", flag, dir.string().c_str(),
                         ec.message().c_str());
            return eng::kExitError;
        }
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
    // Before Init, so that the window's event system leaves these signals to the loop.
    app->QuitOnSignals();
    if (!app->Init()) return 1;
    runtime->Attach(*app);
    std::unique_ptr<game::Autoplay> autoplay;
    if (launch.autoplay) {
        autoplay = std::make_unique<game::Autoplay>(launch.autoplayOptions);
        autoplay->Attach(*app);
    }
    // The autoplay prints its own lines.
    std::unique_ptr<game::LevelLog> levelLog;
    if (launch.levelLines && !autoplay) levelLog = std::make_unique<game::LevelLog>();
    std::unique_ptr<game::WashFrameTimes> washTimes;
    if (launch.frameTimes) {
        washTimes = std::make_unique<game::WashFrameTimes>();
        washTimes->Attach(*app);
    }
    std::unique_ptr<game::KitTour> tour;
    if (!launch.tourDir.empty()) {
        tour = std::make_unique<game::KitTour>(launch.tourDir);
        tour->Attach(*app);
    }
    // Raw pointers: a browser runs the loop after this frame is gone, the objects stay.
    app->onRunEnd = [runtime = runtime.get(), app = app.get(), autoplay = autoplay.get(), tour = tour.get(),
                     levels = launch.autoplayOptions.levels](int rc) {
        if (tour && rc == 0 && tour->Pictures().empty()) {
            std::fprintf(stderr, "lather: --tour: no gallery page was pictured (is the scene Kit?)\n");
            rc = 1;
        }
        // A quit by signal is the player's (a logout, Ctrl+C), not an autoplay failure.
        if (autoplay && rc == 0 && !autoplay->Finished() && app->QuitSignal() == 0) {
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
