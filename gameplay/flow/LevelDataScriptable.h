#pragma once
// One level: which target to clean, its name, palette, completion threshold and camera framing.
#include <string>
#include <vector>

#include "gameplay/flow/ProjectPaletteManager.h"
#include "platform/content/Asset.h"
#include "platform/content/Prefab.h"
#include "platform/content/Reflection.h"

class LevelDataScriptable : public eng::Asset {
    ENG_OBJECT_TYPE(LevelDataScriptable)
public:
    static void Reflect(eng::TypeBuilder<LevelDataScriptable>& t);

    // A template whose root carries a CleaningTarget.
    eng::Ref<eng::Prefab> Target;
    std::string LevelName;
    ProjectPaletteManager::Palettes LevelPalette = ProjectPaletteManager::Palettes::BLUE;
    float LevelPercentageCompletion = 0.0f;  // 0.9 = 90 % of the soaped suds
    float MaxCameraAngle = 20.0f;            // degrees, either way
    float CameraYOffset = 0.0f;              // look-at height above the target's origin

    static constexpr float MAX_CAMERA_ANGLE = 90.0f;
    static constexpr float MAX_CAMERA_Y_OFFSET = 1000.0f;

    // Content errors ("<file>: <field>: what is wrong", the target's template included): a level
    // with any of them could not be played or won. Empty when the level is playable. The stored
    // suds are checked for play; the design arena authors them.
    std::vector<std::string> Validate(bool checkSuds = true) const;
};
