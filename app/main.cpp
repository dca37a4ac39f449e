// lather: the game. With a display it opens a window; --headless runs without one.
#include <cstdio>
#include <string>
#include <vector>

#include "app/GameRuntime.h"
#include "platform/backend/Application.h"
#include "platform/content/Resources.h"
#include "platform/content/SceneManager.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"

namespace {

void PrintHelp() {
    std::printf(
        "lather %s — soap the object, hose it clean.\n\n"
        "Usage: lather [options]\n\n"
        "  --version             print the version and exit\n"
        "  --help                print this help and exit\n\n%s",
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
    std::vector<std::string> args(argv + 1, argv + argc);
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
    if (!options.extra.empty()) {
        std::fprintf(stderr, "lather: unknown argument '%s' (see --help)\n", options.extra.front().c_str());
        return 2;
    }

    if (!options.contentDir.empty()) eng::Resources::SetContentRoot(options.contentDir);
    eng::ProjectSettings::Load(eng::Resources::ContentRoot() / "ProjectSettings.json");

    game::GameRuntime runtime(options);
    eng::Application app(options);
    if (!app.Init()) return 1;
    runtime.Attach(app);
    int rc = LoadStartScene(app.Options().scene) ? app.Run() : 1;
    runtime.Detach(app);
    return rc;
}
