// The content loader: the input is one content file, loaded the ways the game loads files (as a
// template or data asset from the resource store, and as a scene), and a template is
// instantiated into a world that then runs a frame. Every fault must be an error in the log,
// never a crash, a hang or unbounded memory.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/content/Prefab.h"
#include "platform/content/Resources.h"
#include "platform/content/SceneManager.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/World.h"

namespace fs = std::filesystem;

namespace {
struct Setup {
    fs::path content;
    Setup() {
        eng::Log::SetSink([](eng::LogLevel, std::string_view) {});
        content = (fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
                  ("lather-fuzz-content-" + std::to_string(::getpid()));
        fs::remove_all(content);
        // The game's resources, so an input can name real templates, materials and clips.
        fs::create_directories(content);
        fs::copy(fs::path(LATHER_SOURCE_DIR) / "content" / "Resources", content / "Resources",
                 fs::copy_options::recursive);
        fs::create_directories(content / "Resources" / "Fuzz");
        fs::create_directories(content / "Scenes");
        // The project's tags and layers, so names in templates resolve as in the game.
        eng::ProjectSettings::Load(fs::path(LATHER_SOURCE_DIR) / "content" / "ProjectSettings.json");
        eng::Resources::SetContentRoot(content);
    }
    ~Setup() {
        std::error_code ec;
        fs::remove_all(content, ec);
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::ofstream(setup.content / "Resources" / "Fuzz" / "Input.json", std::ios::binary | std::ios::trunc) << text;
    std::ofstream(setup.content / "Scenes" / "Input.json", std::ios::binary | std::ios::trunc) << text;
    eng::Resources::UnloadAll();
    {
        eng::World world;
        eng::World::SetCurrent(&world);
        if (eng::Asset* asset = eng::Resources::Load<eng::Asset>("Fuzz/Input"))
            if (auto* prefab = dynamic_cast<eng::Prefab*>(asset)) {
                eng::Instantiate(*prefab, world);
                eng::Instantiate(*prefab, world);
            }
        eng::SceneManager::LoadSceneFile(setup.content / "Scenes" / "Input.json");
        world.Step(1.0f / 60.0f);
        eng::SceneManager::UnloadScene();
        world.Step(1.0f / 60.0f);
        eng::World::SetCurrent(nullptr);
    }
    eng::Resources::UnloadAll();
    return 0;
}
