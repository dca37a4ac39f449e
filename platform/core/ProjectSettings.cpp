/*
 * Holds the process-wide settings and answers layer lookups from them. Load lays the file over a
 * fresh set of defaults and replaces Current() only at the end, so a failed load keeps the earlier
 * settings. LayerMask reads Current() on each call, so results computed before a load may no
 * longer match.
 */
#include "platform/core/ProjectSettings.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"

namespace eng {

ProjectSettings::ProjectSettings() {
    layers[0] = "Default";
    layers[1] = "TransparentFX";
    layers[2] = "Ignore Raycast";
    layers[4] = "Water";
    layers[5] = "UI";
    tags = {"Untagged", "Respawn", "Finish", "EditorOnly", "MainCamera", "Player", "GameController"};
}

ProjectSettings& ProjectSettings::Current() {
    static ProjectSettings settings;
    return settings;
}

bool ProjectSettings::Load(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) {
        Log::Error(file.string() + ": cannot open the project settings");
        return false;
    }
    // The false argument turns off parse exceptions; bad JSON comes back as a discarded value
    // instead.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Log::Error(file.string() + ": not a JSON object");
        return false;
    }
    ProjectSettings s;
    if (auto it = j.find("layers"); it != j.end()) {
        if (!it->is_object()) {
            Log::Error(file.string() + ": layers: expected an object of index to name");
            return false;
        }
        for (auto& [key, value] : it->items()) {
            // Stays -1 when stoi throws on a non-number or a value too large, so the range check
            // below reports it. A bad entry is skipped and loading goes on.
            int index = -1;
            try {
                index = std::stoi(key);
            } catch (...) {
            }
            if (index < 0 || index > 31 || !value.is_string()) {
                Log::Error(file.string() + ": layers: " + key + ": expected an index 0..31 naming a string");
                continue;
            }
            // Indices the file leaves out keep their default names.
            s.layers[static_cast<size_t>(index)] = value.get<std::string>();
        }
    }
    // File tags are added after the seven built-in ones, and duplicates are kept.
    if (auto it = j.find("tags"); it != j.end() && it->is_array())
        for (auto& t : *it)
            if (t.is_string()) s.tags.push_back(t.get<std::string>());
    if (auto it = j.find("scenes"); it != j.end() && it->is_array())
        for (auto& t : *it)
            if (t.is_string()) s.scenes.push_back(t.get<std::string>());
    // A bad value is logged and leaves 0.02 in place without failing the load.
    if (auto it = j.find("fixedTimestep"); it != j.end()) {
        if (it->is_number() && it->get<float>() > 0) s.fixedTimestep = it->get<float>();
        else Log::Error(file.string() + ": fixedTimestep: expected a positive number");
    }
    Current() = std::move(s);
    return true;
}

// If two layers share a name the lowest index wins. Unnamed layers are skipped, so an empty name
// gives -1.
int LayerMask::NameToLayer(const std::string& name) {
    const auto& layers = ProjectSettings::Current().layers;
    for (size_t i = 0; i < layers.size(); ++i)
        if (!layers[i].empty() && layers[i] == name) return static_cast<int>(i);
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer > 31) return "";
    return ProjectSettings::Current().layers[static_cast<size_t>(layer)];
}

// Unknown names add no bit. "Default" and "UI" are layers 0 and 5 by default, giving 1 | 32 = 33.
int LayerMask::GetMask(std::initializer_list<const char*> names) {
    int mask = 0;
    for (const char* n : names) {
        int layer = NameToLayer(n);
        if (layer >= 0) mask |= 1 << layer;
    }
    return mask;
}

}  // namespace eng
