#pragma once
// Base of every palette asset; carries no colours itself.
#include "platform/content/Asset.h"
#include "platform/content/Reflection.h"

class SimplePaletteScriptable : public eng::Asset {
    ENG_OBJECT_TYPE(SimplePaletteScriptable)
};
