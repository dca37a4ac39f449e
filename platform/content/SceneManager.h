#pragma once
// Scenes: content/Scenes/<Name>.json = {"objects": [OBJECT, ...]}, the same object entries as
// templates, with references between objects written as absolute paths ("/GameRoot/Hose").
#include <filesystem>
#include <string>
#include <string_view>

namespace eng {

class World;

enum class LoadSceneMode { Single, Additive };

class SceneManager {
public:
    // Single replaces the loaded scenes; Additive adds the scene's objects beside them (the
    // active scene stays the one loaded last in Single mode).
    static bool LoadScene(std::string_view name, LoadSceneMode mode);
    // Whether the name is one of the project's scenes and its file is there.
    static bool IsSceneInBuild(std::string_view name);
    // Whether a scene of that name is loaded (in either mode) and not being unloaded.
    static bool IsSceneLoaded(std::string_view name);
    // Destroys a loaded scene's objects at the end of the frame; false when it is not loaded.
    static bool UnloadSceneAsync(std::string_view name);
    // Unloads the current scene and loads the named one (it must be listed in the project's
    // scenes) into the current world. False (and a log line) when it can't be.
    static bool LoadScene(std::string_view name);
    // The same for a scene file anywhere (tests, `lather --scene FILE`).
    static bool LoadSceneFile(const std::filesystem::path& file);
    // Loads the active scene again from its file.
    static bool ReloadScene();
    // Destroys the scene's objects; those marked to survive scene changes stay.
    static void UnloadScene();
    // The loaded scene's name (a file's stem for LoadSceneFile); empty when none is loaded.
    static const std::string& ActiveSceneName();
    // The loaded scene's file as messages name it ("Scenes/Game.json"); empty when none is loaded.
    static const std::string& ActiveSceneFile();
};

}  // namespace eng
