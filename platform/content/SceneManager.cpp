/*
 * Loads scene files into the current world and remembers which scenes are there. A load parses the
 * JSON, builds the objects detached, resolves the references between them and only then hands the
 * roots to the world, which takes ownership. Two static records back the queries: State describes
 * the active scene, for naming and reloading, and Loaded pairs each loaded scene with Refs to its
 * roots. A replacing load empties Loaded before building, while an additive one only appends to it
 * and leaves State alone. Neither record is locked, so calls must not overlap across threads.
 */
#include "platform/content/SceneManager.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/content/ContentJson.h"
#include "platform/content/Prefab.h"
#include "platform/content/Reflection.h"
#include "platform/content/Resources.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/World.h"

namespace eng {
namespace {
// The active scene. An empty file means there is none, which is what ReloadScene tests.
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
        // With root /g/content, /g/content/Scenes/A.json becomes "Scenes/A.json", while
        // /tmp/A.json gives a path starting with ".." and so keeps its full name. The result is
        // empty when the two paths share no root, as on different drives.
        auto relative = full.lexically_relative(root);
        if (!relative.empty() && relative.begin()->string() != "..") return relative.generic_string();
    }
    return file.string();
}
SceneState& State() {
    static SceneState state;
    return state;
}
// Every scene loaded into the current world, with the roots it brought.
struct LoadedScene {
    std::string name;
    std::vector<Ref<GameObject>> roots;
};
std::vector<LoadedScene>& Loaded() {
    static std::vector<LoadedScene> loaded;
    return loaded;
}
// Drops records whose roots are all gone or being destroyed; one surviving root out of several
// keeps the scene. A scene that brought no roots has nothing that could die, so its record stays
// until it is unloaded explicitly.
void ForgetUnloadedScenes() {
    auto& loaded = Loaded();
    loaded.erase(std::remove_if(loaded.begin(), loaded.end(),
                                [](const LoadedScene& s) {
                                    for (const auto& r : s.roots)
                                        if (r && !r->IsDestroyPending()) return false;
                                    return !s.roots.empty();
                                }),
                 loaded.end());
}

// Callers record the scene themselves, after this returns true; `adopted` gives them the roots to
// record.
bool LoadInto(World& world, const std::filesystem::path& file, const std::string& label, bool additive = false,
              std::vector<Ref<GameObject>>* adopted = nullptr) {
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
    // Comes after the open, parse and shape checks, so a missing or malformed file leaves the
    // current scene in place.
    if (!additive) {
        world.UnloadSceneObjects();
        Loaded().clear();
    }
    ReadContext ctx;
    ctx.file = label;
    ctx.mode = PathMode::Absolute;
    ctx.world = &world;
    // Owns the trees until the world adopts them, so returning early after an exception frees
    // whatever was built.
    std::vector<std::unique_ptr<GameObject>> roots;
    try {
        for (size_t i = 0; i < objects->size(); ++i)
            if (auto root = detail::BuildObject(ViewOf((*objects)[i]), "/objects/" + std::to_string(i), ctx,
                                                "GameObject", nullptr))
                roots.push_back(std::move(root));
        // Every root must be listed before the deferred work runs: an object early in the file may
        // refer to one near its end.
        for (const auto& r : roots) ctx.sceneRoots.push_back(r.get());
        ctx.RunDeferred();
    } catch (const std::exception& e) {
        // The net under a reader that throws: the scene is refused, not half loaded.
        Log::Error(label + ": " + e.what());
        return false;
    }
    // References are all resolved; objects join (and wake) in file order.
    for (auto& r : roots) {
        // Ownership moves to the world here, so only the returned pointer may be used afterwards.
        GameObject* root = world.Adopt(std::move(r));
        if (adopted && root) adopted->push_back(root);
    }
    return true;
}

bool Listed(std::string_view name) {
    for (const auto& s : ProjectSettings::Current().scenes)
        if (s == name) return true;
    return false;
}
std::filesystem::path SceneFile(std::string_view name) {
    return Resources::ContentRoot() / "Scenes" / (std::string(name) + ".json");
}
}  // namespace

bool SceneManager::LoadScene(std::string_view name) {
    const auto& scenes = ProjectSettings::Current().scenes;
    bool listed = false;
    for (const auto& s : scenes) listed = listed || s == name;
    if (!listed) {
        std::string known;
        // Joins the names for the message: "A" and "B" become "A, B".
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
    std::filesystem::path file = SceneFile(name);
    const std::string label = "Scenes/" + std::string(name) + ".json";
    std::vector<Ref<GameObject>> roots;
    if (!LoadInto(*world, file, label, false, &roots)) return false;
    // Set only after the load succeeded, so State never names a scene that was refused.
    State() = {std::string(name), file, label};
    Loaded().push_back({std::string(name), std::move(roots)});
    return true;
}

bool SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    if (mode == LoadSceneMode::Single) return LoadScene(name);
    if (!Listed(name)) {
        Log::Error("LoadScene: '" + std::string(name) + "' is not one of the project's scenes");
        return false;
    }
    World* world = World::Current();
    if (!world) {
        Log::Error("LoadScene: there is no current world");
        return false;
    }
    std::vector<Ref<GameObject>> roots;
    // The true argument skips the clearing step in LoadInto, so existing objects and records stay.
    if (!LoadInto(*world, SceneFile(name), "Scenes/" + std::string(name) + ".json", true, &roots)) return false;
    Loaded().push_back({std::string(name), std::move(roots)});
    return true;
}

bool SceneManager::IsSceneInBuild(std::string_view name) {
    std::error_code ec;
    // The error_code overload turns a file system failure into false instead of an exception.
    return Listed(name) && std::filesystem::is_regular_file(SceneFile(name), ec);
}

bool SceneManager::IsSceneLoaded(std::string_view name) {
    ForgetUnloadedScenes();
    for (const auto& s : Loaded()) {
        if (s.name != name) continue;
        // A scene without roots counts as loaded, the same rule ForgetUnloadedScenes applies.
        bool alive = s.roots.empty();
        for (const auto& r : s.roots) alive = alive || (r && !r->IsDestroyPending());
        if (alive) return true;
    }
    return false;
}

bool SceneManager::UnloadSceneAsync(std::string_view name) {
    // This call also prunes dead records, so the first match found below is a live one.
    if (!IsSceneLoaded(name)) return false;
    World* world = World::Current();
    auto& loaded = Loaded();
    for (auto it = loaded.begin(); it != loaded.end(); ++it) {
        if (it->name != name) continue;
        for (const auto& r : it->roots)
            if (world && r) world->Destroy(r.Get());
        // Only the first record of that name goes, so a scene added twice takes two calls. The
        // loop must stop here because erasing invalidates the iterator.
        loaded.erase(it);
        break;
    }
    if (State().name == name) State() = {};
    return true;
}

bool SceneManager::LoadSceneFile(const std::filesystem::path& file) {
    World* world = World::Current();
    if (!world) {
        Log::Error("LoadSceneFile: there is no current world");
        return false;
    }
    const std::string label = LabelOf(file);
    std::vector<Ref<GameObject>> roots;
    if (!LoadInto(*world, file, label, false, &roots)) return false;
    // A file "levels/Hose.json" is recorded under the name "Hose", whether or not the project
    // lists it.
    State() = {file.stem().string(), file, label};
    Loaded().push_back({file.stem().string(), std::move(roots)});
    return true;
}

bool SceneManager::ReloadScene() {
    // A copy, so name, file and label hold still even if a component woken by the load changes
    // State.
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
    std::vector<Ref<GameObject>> roots;
    if (!LoadInto(*world, current.file, current.label, false, &roots)) return false;
    // LoadInto emptied Loaded, additive scenes included, so the reloaded scene has to be recorded
    // again.
    Loaded().push_back({current.name, std::move(roots)});
    return true;
}

void SceneManager::UnloadScene() {
    if (World* world = World::Current()) world->UnloadSceneObjects();
    State() = {};
    Loaded().clear();
}

// Refers to live state: the text changes with the next scene change, so copy it to keep the old
// name.
const std::string& SceneManager::ActiveSceneName() { return State().name; }

const std::string& SceneManager::ActiveSceneFile() { return State().label; }

}  // namespace eng
