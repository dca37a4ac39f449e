/*
 * Picks palettes by level and hands out single colours from them. There are two separate lists
 * with different index rules: GetPalette goes through the base manager's m_palettes and wraps a
 * level past the end, while GetColourForlocation indexes m_projectPalettes directly and refuses
 * such an index. Both check the palette's concrete type at run time and throw when an entry is of
 * another type.
 */
#include <stdexcept>
#include <string>

#include "gameplay/flow/ProjectPalette.h"
#include "gameplay/flow/ProjectPaletteManager.h"
#include "gameplay/flow/SimplePaletteManager.h"
#include "gameplay/flow/SimplePaletteScriptable.h"

ENG_DEFINE_TYPE(SimplePaletteScriptable, eng::Asset)
ENG_DEFINE_TYPE(ProjectPalette, SimplePaletteScriptable)
ENG_DEFINE_TYPE(SimplePaletteManager, PLCore::BaseBehaviour)
ENG_DEFINE_TYPE(ProjectPaletteManager, SimplePaletteManager)

void ProjectPalette::Reflect(eng::TypeBuilder<ProjectPalette>& t) {
    t.Field("floorColour", &ProjectPalette::floorColour)
        .Field("podiumColour", &ProjectPalette::podiumColour)
        .Field("cannonColour", &ProjectPalette::cannonColour)
        .Field("backgroundColour", &ProjectPalette::backgroundColour)
        .Field("gradientColour", &ProjectPalette::gradientColour)
        .Field("hoseColour", &ProjectPalette::hoseColour);
}

void SimplePaletteManager::Reflect(eng::TypeBuilder<SimplePaletteManager>& t) {
    t.Field("m_palettes", &SimplePaletteManager::m_palettes);
}

// Levels past the end of the list start it again: with 3 palettes, level 7 gives 7 % 3 = 1, the
// second entry.
SimplePaletteScriptable* SimplePaletteManager::GetPaletteForLevel(int levelIndex) {
    const int count = static_cast<int>(m_palettes.size());
    // Must come before the remainder below, because an integer remainder by zero is undefined.
    if (count == 0) throw std::out_of_range("SimplePaletteManager: m_palettes is empty");
    // The remainder keeps the sign of the index, so a negative index is out of range.
    const int index = levelIndex % count;
    if (index < 0) throw std::out_of_range("SimplePaletteManager: level index " + std::to_string(levelIndex));
    return m_palettes[static_cast<size_t>(index)].Get();
}

void ProjectPaletteManager::Reflect(eng::TypeBuilder<ProjectPaletteManager>& t) {
    t.Field("m_projectPalettes", &ProjectPaletteManager::m_projectPalettes);
}

ProjectPaletteManager* ProjectPaletteManager::Instance() {
    return SimplePaletteManager::GetTypedInstance<ProjectPaletteManager>();
}

ProjectPalette* ProjectPaletteManager::GetPalette(int index) {
    SimplePaletteScriptable* palette = GetPaletteForLevel(index);
    auto* typed = dynamic_cast<ProjectPalette*>(palette);
    // An empty entry is handed on as null for the caller to deal with; only a palette of the wrong
    // type throws.
    if (palette && !typed)
        throw std::logic_error("ProjectPaletteManager: palette " + std::to_string(index) + " is not a ProjectPalette");
    return typed;
}

eng::Color ProjectPaletteManager::GetColourForlocation(int paletteIndex, Location location) const {
    // The sign is tested before the cast to size_t, which would turn a negative index into a huge
    // one.
    if (paletteIndex < 0 || paletteIndex >= static_cast<int>(m_projectPalettes.size()))
        throw std::out_of_range("ProjectPaletteManager: m_projectPalettes has no entry " +
                                std::to_string(paletteIndex));
    const auto* palette =
        dynamic_cast<const ProjectPalette*>(m_projectPalettes[static_cast<size_t>(paletteIndex)].Get());
    // The cast also gives null for an empty entry, so unlike GetPalette this throws in that case
    // too, and the switch below can read the palette without another test.
    if (!palette)
        throw std::logic_error("ProjectPaletteManager: m_projectPalettes entry " + std::to_string(paletteIndex) +
                               " is not a ProjectPalette");
    switch (location) {
        case Location::BACKGROUND_COLOR: return palette->backgroundColour;
        case Location::GRADIENT_COLOR: return palette->gradientColour;
        case Location::FLOOR_COLOR: return palette->floorColour;
        case Location::PODIUM_COLOR: return palette->podiumColour;
        case Location::CANNON_COLOR: return palette->cannonColour;
        case Location::HOSE_COLOR: return palette->hoseColour;
    }
    // Reached when the location matches none of the cases above, so the caller still gets a colour
    // rather than an exception.
    return MISSING_COLOUR;
}
