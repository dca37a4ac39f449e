/*
 * Describes a level to the content system and checks that it can be played. Validate gathers every
 * problem it can reach instead of stopping at the first, and LevelManager leaves out a level whose
 * list is not empty.
 */
#include "gameplay/flow/LevelDataScriptable.h"

#include "gameplay/cleaning/CleaningTarget.h"
#include "platform/content/Resources.h"

ENG_DEFINE_TYPE(LevelDataScriptable, eng::Asset)

void LevelDataScriptable::Reflect(eng::TypeBuilder<LevelDataScriptable>& t) {
    t.Field("Target", &LevelDataScriptable::Target)
        .Field("LevelName", &LevelDataScriptable::LevelName)
        .Field("LevelPalette", &LevelDataScriptable::LevelPalette)
        .Field("LevelPercentageCompletion", &LevelDataScriptable::LevelPercentageCompletion)
        .Field("MaxCameraAngle", &LevelDataScriptable::MaxCameraAngle)
        .Field("CameraYOffset", &LevelDataScriptable::CameraYOffset);
}

std::vector<std::string> LevelDataScriptable::Validate(bool checkSuds) const {
    std::vector<std::string> errors;
    // An asset without a resource path is labelled by its name instead.
    const std::string file = (ResourcePath().empty() ? Name() : eng::Resources::FileLabel(ResourcePath())) + ": ";
    auto number = [](float v) { return eng::detail::ShortNumber(v); };
    // Written as "not inside the range" so that NaN, which fails every comparison, is reported
    // too; testing for "outside" would let it through.
    if (!(LevelPercentageCompletion > 0.0f && LevelPercentageCompletion <= 1.0f))
        errors.push_back(file + "LevelPercentageCompletion: must be above 0 and at most 1, got " +
                         number(LevelPercentageCompletion));
    // The message spells its limits out, as the next one does, so changing MAX_CAMERA_ANGLE means
    // changing the text as well.
    if (!(MaxCameraAngle >= 0.0f && MaxCameraAngle <= MAX_CAMERA_ANGLE))
        errors.push_back(file + "MaxCameraAngle: must be between 0 and 90 degrees, got " + number(MaxCameraAngle));
    if (!(CameraYOffset >= -MAX_CAMERA_Y_OFFSET && CameraYOffset <= MAX_CAMERA_Y_OFFSET))
        errors.push_back(file + "CameraYOffset: must be between -1000 and 1000, got " + number(CameraYOffset));
    const int palette = static_cast<int>(LevelPalette);
    // GREEN is the upper bound, so a palette added after it is rejected until this test moves.
    if (palette < 0 || palette > static_cast<int>(ProjectPaletteManager::Palettes::GREEN))
        errors.push_back(file + "LevelPalette: not a palette (" + std::to_string(palette) + ")");
    const eng::Prefab* target = Target.Get();
    if (!target) {
        errors.push_back(file + "Target: names no target template");
        // The remaining checks need the template, so the errors found so far are returned here.
        return errors;
    }
    const eng::GameObject* root = target->Root();
    const CleaningTarget* cleaning = root ? root->GetComponent<CleaningTarget>() : nullptr;
    if (!cleaning) {
        errors.push_back(file + "Target: the template '" + target->ResourcePath() +
                         "' has no CleaningTarget at its root");
        return errors;
    }
    if (checkSuds)
        for (std::string& e : cleaning->Validate(eng::Resources::FileLabel(target->ResourcePath())))
            errors.push_back(std::move(e));
    return errors;
}
