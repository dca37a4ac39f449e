#pragma once
// Assets the rendering components refer to: textures (".png"), meshes (".obj" files, or a
// procedural primitive described in JSON) and materials (JSON). Each wraps the renderer's plain
// record and hands it out for drawing.
//
//   Resources/Materials/Suds.json
//     {"asset": "MaterialAsset", "fields": {"shader": "Bubble", "color": "#F0F4FFB0",
//      "texture": "Textures/Foam", "rimIntensity": 0.8}}
//   Resources/Meshes/Sud.json
//     {"asset": "MeshAsset", "fields": {"primitive": "sphere", "segments": 24, "rings": 12}}
//
// Mesh parameters (any left out or 0 take the primitive's default): sphere radius segments
// rings; box size; cylinder and cone radius height segments; capsule radius height segments
// rings; torus majorRadius minorRadius segments minorSegments; plane width depth subdivisions;
// quad width height; roundedBox size cornerRadius cornerSegments. An ".obj" file at the path
// loads instead of a ".json" one.
// Material fields: shader (Lit, Unlit, Bubble, Particle, Sprite), blend (Default, Opaque,
// Alpha, Additive), color, texture, rimPower, rimIntensity, specular, shininess, iridescence
// (negative or left out: the shader's default), doubleSided.
//
// Colours are authored as seen (sRGB); the renderer gets them linear.
#include <memory>
#include <string>
#include <string_view>

#include "platform/content/Asset.h"
#include "platform/content/Reflection.h"
#include "platform/core/Math.h"
#include "platform/geometry/Mesh.h"
#include "platform/render/Material.h"
#include "platform/render/Texture.h"

namespace eng {

ENG_ENUM(ShaderKind, Lit, Unlit, Bubble, Particle, Sprite)

// Blending as authored: Default takes the shader's own (opaque for Lit/Unlit, alpha otherwise).
enum class MaterialBlend { Default, Opaque, Alpha, Additive };
ENG_ENUM(MaterialBlend, Default, Opaque, Alpha, Additive)

// Registers the ".png" and ".obj" loaders with the resource store (done at start-up; calling
// it again is harmless).
void RegisterGraphicsLoaders();

// A picture: a ".png" file, or a region of one authored as a data asset (a sprite of a sheet):
//   Resources/UI/Button.json
//     {"asset": "Texture2D", "fields": {"sheet": "UI/Sheet", "rect": [0, 0, 96, 96],
//      "border": [32, 32, 32, 32]}}
// `rect` is x, y, width, height in the sheet's pixels from its top-left corner; `border` (left,
// bottom, right, top, in pixels) is what a sliced UI image keeps at its size while the middle
// stretches. A sheet is a picture file (a region of a region draws nothing). Regions are for UI
// images; a sprite renderer draws its texture whole.
class Texture2D final : public Asset {
    ENG_OBJECT_TYPE(Texture2D)
public:
    static void Reflect(TypeBuilder<Texture2D>& t);
    Texture2D() = default;
    explicit Texture2D(std::shared_ptr<Texture> texture) : m_texture(std::move(texture)) {}
    // Reads a PNG file; nullptr with "path: reason" in `error` when it can't.
    static std::unique_ptr<Texture2D> LoadFile(const std::string& file, std::string& error);

    // The picture's size in pixels (a region's own size).
    int Width() const;
    int Height() const;
    // The texture to draw: a region's sheet's. Null for a region without a usable sheet.
    const std::shared_ptr<Texture>& RenderTexture() const;
    // Where the picture lies in RenderTexture(), uv (0,0) at its bottom-left.
    glm::vec2 UvMin() const;
    glm::vec2 UvMax() const;
    // Nine-slice border in pixels: left, bottom, right, top, each within the picture.
    Vector4 Border() const;

private:
    bool IsRegion() const;
    std::shared_ptr<Texture> m_texture;
    Ref<Texture2D> m_sheet;
    Rect m_rect;
    Vector4 m_border{0.0f};
};

class MeshAsset final : public Asset {
    ENG_OBJECT_TYPE(MeshAsset)
public:
    static void Reflect(TypeBuilder<MeshAsset>& t);
    MeshAsset() = default;
    explicit MeshAsset(std::shared_ptr<Mesh> mesh) : m_mesh(std::move(mesh)) {}
    // A process-wide primitive with its default parameters: "sphere", "box", "cylinder",
    // "capsule", "cone", "torus", "plane", "quad", "roundedBox". nullptr for an unknown name.
    static MeshAsset* BuiltIn(std::string_view primitive);

    // Built on first use from the primitive's parameters; nullptr (logged once) when the
    // primitive is unknown.
    const std::shared_ptr<Mesh>& GetMesh();
    void SetMesh(std::shared_ptr<Mesh> mesh) { m_mesh = std::move(mesh); }
    // Bounds of the vertices in the mesh's own space.
    eng::Bounds LocalBounds();

private:
    void Build();

    // A parameter left at 0 takes the primitive's default.
    std::string m_primitive;
    float m_radius = 0, m_height = 0, m_width = 0, m_depth = 0;
    float m_majorRadius = 0, m_minorRadius = 0, m_cornerRadius = 0;
    Vector3 m_size{0};
    int m_segments = 0, m_rings = 0, m_minorSegments = 0, m_subdivisions = 0, m_cornerSegments = 0;

    std::shared_ptr<Mesh> m_mesh;
    bool m_failed = false;
};

class MaterialAsset final : public Asset {
    ENG_OBJECT_TYPE(MaterialAsset)
public:
    static void Reflect(TypeBuilder<MaterialAsset>& t);
    MaterialAsset() = default;
    explicit MaterialAsset(ShaderKind shader, const Color& color = Color::White());

    // An independent copy (used for a renderer's own instance); named "<name> (Instance)".
    std::unique_ptr<MaterialAsset> Instantiate() const;

    ShaderKind Shader() const { return m_shader; }
    void SetShader(ShaderKind shader);
    Color GetColor() const { return m_color; }
    void SetColor(const Color& color);
    Texture2D* MainTexture() const { return m_texture.Get(); }
    void SetMainTexture(Texture2D* texture);
    MaterialBlend Blend() const { return m_blend; }
    void SetBlend(MaterialBlend blend);
    void SetRim(float power, float intensity);

    // The renderer's record, brought up to date with the fields. Every draw that holds it sees
    // later changes, which is what makes a shared material shared.
    const std::shared_ptr<Material>& RenderMaterial();

private:
    void Sync();

    ShaderKind m_shader = ShaderKind::Lit;
    MaterialBlend m_blend = MaterialBlend::Default;
    Color m_color = Color::White();
    Ref<Texture2D> m_texture;
    // Negative: the shader's default.
    float m_rimPower = -1, m_rimIntensity = -1, m_specular = -1, m_shininess = -1, m_iridescence = -1;
    bool m_doubleSided = false;

    std::shared_ptr<Material> m_material;
    bool m_dirty = true;
};

// sRGB-authored colour to the renderer's linear RGBA.
glm::vec4 ToLinear(const Color& c);

}  // namespace eng
