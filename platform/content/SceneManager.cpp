#include "platform/content/SceneManager.h"

#include <fstream>
#include <sstream>

#include "platform/content/Prefab.h"
#include "platform/content/Reflection.h"
#include "platform/content/Resources.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/World.h"

namespace eng {
namespace {
struct SceneState {
    std::string name;
    std::filesystem::path file;
    std::string label;
};

// A scene file as messages name it: relative to the content root when it lies inside.
std::string LabelOf(const std::filesystem::path& file) {
    std::error_code ec;
    const auto root = std::filesystem::weakly_canonical(Resources::ContentRoot(), ec);
    const auto full = std::filesystem::weakly_canonical(file, ec);
    if (!ec) {
        auto relative = full.lexically_relative(root);
        if (!relative.empty() && relative.begin()->string() != "..") return relative.generic_string();
    }
    return file.string();
}
SceneState& State() {
    static SceneState state;
    return state;
}

bool LoadInto(World& world, const std::filesystem::path& file, const std::string& label) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Log::Error(label + ": cannot open the scene file");
        return false;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    Json document;
    std::string why;
    if (!detail::ParseDocument(text, label, document, why)) {
        Log::Error(why);
        return false;
    }
    auto objects = document.is_object() ? document.find("objects") : document.end();
    if (!document.is_object() || objects == document.end() || !objects->is_array()) {
        Log::Error(label + ": expected {\"objects\": [...]}");
        return false;
    }
    world.UnloadSceneObjects();
    ReadContext ctx;
    ctx.file = label;
    ctx.mode = PathMode::Absolute;
    ctx.world = &world;
    std::vector<std::unique_ptr<GameObject>> roots;
    try {
        for (size_t i = 0; i < objects->size(); ++i)
            if (auto root = detail::BuildObject((*objects)[i], "/objects/" + std::to_string(i), ctx, "GameObject",
                                                nullptr))
                roots.push_back(std::move(root));
        for (const auto& r : roots) ctx.sceneRoots.push_back(r.get());
        ctx.RunDeferred();
    } catch (const std::exception& e) {
        // The net under a reader that throws: the scene is refused, not half loaded.
        Log::Error(label + ": " + e.what());
        return false;
    }
    // References are all resolved; objects join (and wake) in file order.
    for (auto& r : roots) world.Adopt(std::move(r));
    return true;
}
}  // namespace

bool SceneManager::LoadScene(std::string_view name) {
    const auto& scenes = ProjectSettings::Current().scenes;
    bool listed = false;
    for (const auto& s : scenes) listed = listed || s == name;
    if (!listed) {
        std::string known;
        for (const auto& s : scenes) known += (known.empty() ? "" : ", ") + s;
        Log::Error("LoadScene: '" + std::string(name) + "' is not one of the project's scenes (" +
                   (known.empty() ? std::string("none") : known) + ")");
        return false;
    }
    World* world = World::Current();
    if (!world) {
        Log::Error("LoadScene: there is no current world");
        return false;
    }
    std::filesystem::path file = Resources::ContentRoot() / "Scenes" / (std::string(name) + ".json");
    const std::string label = "Scenes/" + std::string(name) + ".json";
    if (!LoadInto(*world, file, label)) return false;
    State() = {std::string(name), file, label};
    return true;
}

bool SceneManager::LoadSceneFile(const std::filesystem::path& file) {
    World* world = World::Current();
    if (!world) {
        Log::Error("LoadSceneFile: there is no current world");
        return false;
    }
    const std::string label = LabelOf(file);
    if (!LoadInto(*world, file, label)) return false;
    State() = {file.stem().string(), file, label};
    return true;
}

bool SceneManager::ReloadScene() {
    SceneState current = State();
    if (current.file.empty()) {
        Log::Error("ReloadScene: no scene is loaded");
        return false;
    }
    World* world = World::Current();
    if (!world) {
        Log::Error("ReloadScene: there is no current world");
        return false;
    }
    const std::string label = current.label;
    return LoadInto(*world, current.file, label);
}

void SceneManager::UnloadScene() {
    if (World* world = World::Current()) world->UnloadSceneObjects();
    State() = {};
}

const std::string& SceneManager::ActiveSceneName() { return State().name; }

const std::string& SceneManager::ActiveSceneFile() { return State().label; }

}  // namespace eng
