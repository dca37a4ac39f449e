#pragma once
// The game's palette: one colour for each recoloured part of the scene.
#include "gameplay/flow/SimplePaletteScriptable.h"
#include "platform/core/Math.h"

class ProjectPalette : public SimplePaletteScriptable {
    ENG_OBJECT_TYPE(ProjectPalette)
public:
    static void Reflect(eng::TypeBuilder<ProjectPalette>& t);

    eng::Color floorColour = eng::Color::White();
    eng::Color podiumColour = eng::Color::White();
    eng::Color cannonColour = eng::Color::White();
    eng::Color backgroundColour = eng::Color::White();
    eng::Color gradientColour = eng::Color::White();
    eng::Color hoseColour = eng::Color::White();
};
