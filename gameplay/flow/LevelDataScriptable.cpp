#include "gameplay/flow/LevelDataScriptable.h"

ENG_DEFINE_TYPE(LevelDataScriptable, eng::Asset)

void LevelDataScriptable::Reflect(eng::TypeBuilder<LevelDataScriptable>& t) {
    t.Field("Target", &LevelDataScriptable::Target)
        .Field("LevelName", &LevelDataScriptable::LevelName)
        .Field("LevelPalette", &LevelDataScriptable::LevelPalette)
        .Field("LevelPercentageCompletion", &LevelDataScriptable::LevelPercentageCompletion)
        .Field("MaxCameraAngle", &LevelDataScriptable::MaxCameraAngle)
        .Field("CameraYOffset", &LevelDataScriptable::CameraYOffset);
}
