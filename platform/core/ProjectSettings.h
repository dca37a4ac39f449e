#pragma once
// The project table: layer names, tags, the scenes the build holds and the fixed step. Loaded
// from content/ProjectSettings.json at start-up; built-in defaults otherwise.
#include <array>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace eng {

struct ProjectSettings {
    std::array<std::string, 32> layers;
    std::vector<std::string> tags;
    std::vector<std::string> scenes;  // names; a scene "Game" lives at Scenes/Game.json under content
    float fixedTimestep = 0.02f;

    ProjectSettings();
    static ProjectSettings& Current();
    // Replaces Current() with the file's contents; false (and a log line) if it can't be read.
    static bool Load(const std::filesystem::path& file);
};

class LayerMask {
public:
    static int NameToLayer(const std::string& name);  // -1 if unknown
    static std::string LayerToName(int layer);
    static int GetMask(std::initializer_list<const char*> names);
    static constexpr int Everything = ~0;
};

}  // namespace eng
