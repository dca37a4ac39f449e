/*
 * Gives a new material the blend mode and look that suit its shader kind, on top of the defaults
 * in the class.
 */
#include "platform/render/Material.h"

namespace eng {

Material::Material(ShaderKind kind) : shader(kind), blend(BlendMode::Opaque) {
    switch (kind) {
        case ShaderKind::Lit:
        case ShaderKind::Unlit: break;
        case ShaderKind::Bubble:
            blend = BlendMode::Alpha;
            color = {0.86f, 0.90f, 0.98f, 0.5f};
            rimPower = 2.5f;
            rimIntensity = 0.8f;
            specular = 0.6f;
            shininess = 48.0f;
            iridescence = 0.35f;
            break;
        case ShaderKind::Particle:
        case ShaderKind::Sprite:
            blend = BlendMode::Alpha;
            doubleSided = true;
            break;
    }
}

std::shared_ptr<Material> Material::Create(ShaderKind kind, const glm::vec4& c) {
    auto m = std::make_shared<Material>(kind);
    // Replaces the colour the constructor chose, so a Bubble made here takes its opacity from c.a
    // and not from the preset 0.5.
    m->color = c;
    return m;
}

}  // namespace eng
