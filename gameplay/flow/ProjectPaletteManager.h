#pragma once
// The game's palettes, indexed by the level asset's LevelPalette; it is the scene's
// SimplePaletteManager singleton.
#include <vector>

#include "gameplay/flow/ProjectPalette.h"
#include "gameplay/flow/SimplePaletteManager.h"

class ProjectPaletteManager : public SimplePaletteManager {
    ENG_OBJECT_TYPE(ProjectPaletteManager)
public:
    enum class Location : int {
        BACKGROUND_COLOR = 0,
        GRADIENT_COLOR = 1,
        FLOOR_COLOR = 2,
        PODIUM_COLOR = 3,
        CANNON_COLOR = 4,
        HOSE_COLOR = 5,
    };
    enum class Palettes : int { BLUE = 0, ORANGE = 1, PINK = 2, GREEN = 3 };

    static void Reflect(eng::TypeBuilder<ProjectPaletteManager>& t);

    // The SimplePaletteManager singleton as this type (none when the scene's is a plain one).
    static ProjectPaletteManager* Instance();

    // GetPaletteForLevel(index) as a ProjectPalette; std::logic_error when it is another kind.
    ProjectPalette* GetPalette(int index);
    // Entry paletteIndex of m_projectPalettes, no wrap-around; magenta for a location outside
    // 0..5. std::out_of_range for a missing entry, std::logic_error for one of another kind.
    eng::Color GetColourForlocation(int paletteIndex, Location location) const;

    // The colour that stands for an unknown location.
    static constexpr eng::Color MISSING_COLOUR{1.0f, 0.0f, 1.0f, 1.0f};

private:
    std::vector<eng::Ref<SimplePaletteScriptable>> m_projectPalettes;
};

ENG_ENUM(ProjectPaletteManager::Location, BACKGROUND_COLOR, GRADIENT_COLOR, FLOOR_COLOR, PODIUM_COLOR, CANNON_COLOR,
         HOSE_COLOR)
ENG_ENUM(ProjectPaletteManager::Palettes, BLUE, ORANGE, PINK, GREEN)
