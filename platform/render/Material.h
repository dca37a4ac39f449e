#pragma once
// How a surface is shaded. Materials are shared: every draw holding the same shared_ptr sees a
// change at once. Instantiate() (or copying the object) makes an independent instance.
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "platform/render/Texture.h"

namespace eng {

enum class ShaderKind {
    Lit,       // soft wrapped diffuse, hemispheric ambient, a hint of specular
    Unlit,     // colour (x texture) as is
    Bubble,    // soap: translucent with a fresnel rim and a faint iridescence
    Particle,  // camera-facing billboards, soft round unless textured
    Sprite,    // flat textured quads and UI
};

enum class BlendMode { Opaque, Alpha, Additive };

class Material {
public:
    explicit Material(ShaderKind kind = ShaderKind::Lit);
    static std::shared_ptr<Material> Create(ShaderKind kind) { return std::make_shared<Material>(kind); }
    static std::shared_ptr<Material> Create(ShaderKind kind, const glm::vec4& color);
    // An independent copy of this material.
    std::shared_ptr<Material> Instantiate() const { return std::make_shared<Material>(*this); }

    bool IsTransparent() const { return blend != BlendMode::Opaque; }

    ShaderKind shader;
    BlendMode blend;
    glm::vec4 color{1.0f};                 // linear; alpha scales opacity in blended modes
    std::shared_ptr<Texture> mainTexture;  // optional
    float rimPower = 3.0f;                 // fresnel exponent (bubbles, lit rim)
    float rimIntensity = 0.0f;             // 0 = no rim light
    float specular = 0.25f;                // strength of the highlight
    float shininess = 32.0f;               // Blinn-Phong exponent
    float iridescence = 0.0f;              // 0..1, bubbles' colour shift at grazing angles
    bool doubleSided = false;
    std::string name;
};

}  // namespace eng
