#pragma once
// The template's palette lookup: cycles through its list by level index.
#include <vector>

#include "core/singletons/SceneSingleton.h"
#include "gameplay/flow/SimplePaletteScriptable.h"
#include "platform/content/Reflection.h"

class SimplePaletteManager : public PLCore::SceneSingleton<SimplePaletteManager> {
    ENG_OBJECT_TYPE(SimplePaletteManager)
public:
    static void Reflect(eng::TypeBuilder<SimplePaletteManager>& t);

    // Entry levelIndex % count (the remainder keeps the index's sign). std::out_of_range for an
    // empty list or a negative index.
    virtual SimplePaletteScriptable* GetPaletteForLevel(int levelIndex);

protected:
    void Init() override {}

    std::vector<eng::Ref<SimplePaletteScriptable>> m_palettes;
};
