/*
 * Turns pictures, triangle meshes and material settings into engine assets that the renderer can
 * draw. File loaders for .png and .obj are registered during static initialisation, while meshes
 * named by primitive and render materials are built from their reflected fields on first request
 * and then kept. A texture either holds its own picture or describes a rectangle of another
 * texture that does, and its size and uvs are worked out from that rectangle on each call.
 * Material setters just mark the asset dirty, and the next request for the render material brings
 * it up to date.
 */
#include "platform/graphics/Assets.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/content/Resources.h"
#include "platform/core/Log.h"
#include "platform/render/RenderTypes.h"

namespace eng {

ENG_DEFINE_TYPE(Texture2D, Asset)
ENG_DEFINE_TYPE(MeshAsset, Asset)
ENG_DEFINE_TYPE(MaterialAsset, Asset)

glm::vec4 ToLinear(const Color& c) { return SrgbToLinear(glm::vec4(c.r, c.g, c.b, c.a)); }

namespace {
// The readers name the file they were given (an absolute path); messages name it once, relative.
std::string WithoutFile(std::string error, const std::filesystem::path& file) {
    // Must match the start of the reader's message exactly, so it is built from the same
    // file.string() the loaders pass in. With file "/a/b.png", the message "/a/b.png: bad header"
    // becomes "bad header"; a message that starts differently is returned whole.
    const std::string prefix = file.string() + ": ";
    if (error.rfind(prefix, 0) == 0) error.erase(0, prefix.size());
    return error;
}
}  // namespace

// Both loaders log a failure themselves and return null, so the log line carries the relative
// label while the caller just sees that there is no asset.
void RegisterGraphicsLoaders() {
    Resources::RegisterLoader(".png",
                              [](const std::filesystem::path& file, const std::string& path) -> std::unique_ptr<Asset> {
                                  std::string error;
                                  auto texture = Texture2D::LoadFile(file.string(), error);
                                  if (!texture)
                                      Log::Error(Resources::FileLabel(path, ".png") + ": " + WithoutFile(error, file));
                                  // May be null here, after the error above has been logged.
                                  return texture;
                              });
    Resources::RegisterLoader(".obj",
                              [](const std::filesystem::path& file, const std::string& path) -> std::unique_ptr<Asset> {
                                  std::string error;
                                  auto mesh = Mesh::LoadObj(file.string(), error);
                                  if (!mesh) {
                                      Log::Error(Resources::FileLabel(path, ".obj") + ": " + WithoutFile(error, file));
                                      return nullptr;
                                  }
                                  // Has to come before the move below, which leaves this pointer
                                  // empty.
                                  mesh->name = path;
                                  return std::make_unique<MeshAsset>(std::move(mesh));
                              });
}

namespace {
// Loaders are there before any content is read, including in programs that never make a
// render system.
[[maybe_unused]] const bool g_loadersRegistered = (RegisterGraphicsLoaders(), true);
}  // namespace

// ---- Texture2D ----

std::unique_ptr<Texture2D> Texture2D::LoadFile(const std::string& file, std::string& error) {
    auto texture = Texture::LoadPng(file, error);
    if (!texture) return nullptr;
    return std::make_unique<Texture2D>(std::move(texture));
}

// The decoded picture is not a field: an asset filled from these values alone has no picture of
// its own and can show something only as a region of its sheet.
void Texture2D::Reflect(TypeBuilder<Texture2D>& t) {
    t.Field("sheet", &Texture2D::m_sheet).Field("rect", &Texture2D::m_rect).Field("border", &Texture2D::m_border);
}

// An own picture wins over a sheet. With no sheet, or a sheet that has no picture itself, this is
// false and the texture counts as empty unless it has its own picture.
bool Texture2D::IsRegion() const {
    // A sheet is a picture file, never another region (so no chain or cycle of regions).
    const Texture2D* sheet = m_sheet.Get();
    return !m_texture && sheet && sheet->m_texture;
}

// For a region this is the whole sheet, so whoever draws it also needs UvMin and UvMax. The static
// empty pointer lets the function return a reference even when there is no picture. The call on
// the sheet goes one level deep, because IsRegion has checked that the sheet holds a picture.
const std::shared_ptr<Texture>& Texture2D::RenderTexture() const {
    static const std::shared_ptr<Texture> none;
    if (m_texture) return m_texture;
    return IsRegion() ? m_sheet->RenderTexture() : none;
}

namespace {
// A region's rectangle clipped to its sheet, in whole pixels.
struct PixelBox {
    // x1 and y1 are exclusive, and 0 <= x0 <= x1 <= sheet width (likewise for y), so the
    // differences are sizes that can be zero but not negative.
    int x0, y0, x1, y1;
};
// Rounds the edges, not the size, so neighbouring rectangles that share an edge also share the
// pixel boundary. On a sheet 64 wide, x = 10.4 with width 5.3 gives edges 10 and 16, six pixels; x
// = 60 with width 10 is cut to 60..64.
PixelBox ClipRegion(const Rect& r, int w, int h) {
    auto clip = [](float v, int hi) { return std::clamp(static_cast<int>(std::lround(v)), 0, hi); };
    PixelBox b{clip(r.x, w), clip(r.y, h), 0, 0};
    // A negative width would put the right edge left of x0; max turns that into an empty box.
    b.x1 = std::max(b.x0, clip(r.x + r.width, w));
    b.y1 = std::max(b.y0, clip(r.y + r.height, h));
    return b;
}
}  // namespace

// Pixels of the visible part: the clipped region rather than the authored rectangle, and 0 when
// there is no picture at all.
int Texture2D::Width() const {
    if (m_texture) return m_texture->Width();
    if (!IsRegion()) return 0;
    const PixelBox b = ClipRegion(m_rect, m_sheet->Width(), m_sheet->Height());
    return b.x1 - b.x0;
}

int Texture2D::Height() const {
    if (m_texture) return m_texture->Height();
    if (!IsRegion()) return 0;
    const PixelBox b = ClipRegion(m_rect, m_sheet->Width(), m_sheet->Height());
    return b.y1 - b.y0;
}

// The rectangle counts y down from the top while v runs up from the bottom, so the lower edge y1
// gives the smaller v. On a sheet 50 high, y = 10 with height 20 gives v from 1 - 30/50 = 0.4 here
// to 1 - 10/50 = 0.8 in UvMax.
glm::vec2 Texture2D::UvMin() const {
    if (!IsRegion()) return {0.0f, 0.0f};
    const float w = static_cast<float>(m_sheet->Width()), h = static_cast<float>(m_sheet->Height());
    const PixelBox b = ClipRegion(m_rect, m_sheet->Width(), m_sheet->Height());
    return {static_cast<float>(b.x0) / w, 1.0f - static_cast<float>(b.y1) / h};
}

glm::vec2 Texture2D::UvMax() const {
    if (!IsRegion()) return {1.0f, 1.0f};
    const float w = static_cast<float>(m_sheet->Width()), h = static_cast<float>(m_sheet->Height());
    const PixelBox b = ClipRegion(m_rect, m_sheet->Width(), m_sheet->Height());
    return {static_cast<float>(b.x1) / w, 1.0f - static_cast<float>(b.y0) / h};
}

Vector4 Texture2D::Border() const {
    // Each side within the picture, and opposite sides together at most its size.
    const float w = static_cast<float>(Width()), h = static_cast<float>(Height());
    Vector4 b = glm::max(m_border, Vector4(0.0f));
    // The x side is limited first and z gets what is left: with width 10, x = 8 and z = 5 become 8
    // and 2. The y and w sides share the height in the same way.
    b.x = std::min(b.x, w);
    b.z = std::min(b.z, w - b.x);
    b.y = std::min(b.y, h);
    b.w = std::min(b.w, h - b.y);
    return b;
}

// ---- MeshAsset ----

void MeshAsset::Reflect(TypeBuilder<MeshAsset>& t) {
    t.Field("primitive", &MeshAsset::m_primitive)
        .Field("radius", &MeshAsset::m_radius)
        .Field("height", &MeshAsset::m_height)
        .Field("width", &MeshAsset::m_width)
        .Field("depth", &MeshAsset::m_depth)
        .Field("size", &MeshAsset::m_size)
        .Field("majorRadius", &MeshAsset::m_majorRadius)
        .Field("minorRadius", &MeshAsset::m_minorRadius)
        .Field("cornerRadius", &MeshAsset::m_cornerRadius)
        .Field("segments", &MeshAsset::m_segments)
        .Field("rings", &MeshAsset::m_rings)
        .Field("minorSegments", &MeshAsset::m_minorSegments)
        .Field("subdivisions", &MeshAsset::m_subdivisions)
        .Field("cornerSegments", &MeshAsset::m_cornerSegments);
}

// Returns a shared asset that the cache owns, so callers must not delete it. The key is the
// spelling as given: "Box" and "box" build equal meshes but are separate entries. An unknown name
// gives null without logging and is not cached, so asking again tries again.
MeshAsset* MeshAsset::BuiltIn(std::string_view primitive) {
    // Kept for the whole process, like the resource store's assets.
    static auto* cache = new std::map<std::string, std::unique_ptr<MeshAsset>, std::less<>>();
    if (auto it = cache->find(primitive); it != cache->end()) return it->second.get();
    auto asset = std::make_unique<MeshAsset>();
    asset->m_primitive = std::string(primitive);
    // Set before Build, which copies the asset's name to the mesh.
    asset->SetName(std::string(primitive));
    asset->Build();
    if (!asset->m_mesh) return nullptr;
    return cache->emplace(std::string(primitive), std::move(asset)).first->second.get();
}

// Sizes and counts of zero or less mean "not given" and fall back to a default that depends on the
// primitive: a height of 0 makes a cylinder 1 high but a capsule 2 high. The primitive's name is
// matched without regard to case, and an unknown one leaves m_mesh untouched.
void MeshAsset::Build() {
    auto f = [](float v, float fallback) { return v > 0 ? v : fallback; };
    auto n = [](int v, int fallback) { return v > 0 ? v : fallback; };
    // All or nothing: a size of (2, 0, 1) is replaced by the whole fallback, not just in its zero
    // component.
    auto v3 = [](const Vector3& v, const Vector3& fallback) { return v.x > 0 && v.y > 0 && v.z > 0 ? v : fallback; };
    std::string p = m_primitive;
    std::transform(p.begin(), p.end(), p.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (p == "sphere") m_mesh = Mesh::Sphere(f(m_radius, 0.5f), n(m_segments, 32), n(m_rings, 16));
    else if (p == "box" || p == "cube") m_mesh = Mesh::Box(v3(m_size, Vector3(1.0f)));
    else if (p == "cylinder") m_mesh = Mesh::Cylinder(f(m_radius, 0.5f), f(m_height, 1.0f), n(m_segments, 32));
    else if (p == "capsule")
        m_mesh = Mesh::Capsule(f(m_radius, 0.5f), f(m_height, 2.0f), n(m_segments, 24), n(m_rings, 8));
    else if (p == "cone") m_mesh = Mesh::Cone(f(m_radius, 0.5f), f(m_height, 1.0f), n(m_segments, 32));
    else if (p == "torus")
        m_mesh = Mesh::Torus(f(m_majorRadius, 0.5f), f(m_minorRadius, 0.2f), n(m_segments, 32), n(m_minorSegments, 16));
    else if (p == "plane") m_mesh = Mesh::Plane(f(m_width, 10.0f), f(m_depth, 10.0f), n(m_subdivisions, 1));
    else if (p == "quad") m_mesh = Mesh::Quad(f(m_width, 1.0f), f(m_height, 1.0f));
    else if (p == "roundedbox")
        m_mesh = Mesh::RoundedBox(v3(m_size, Vector3(1.0f)), f(m_cornerRadius, 0.1f), n(m_cornerSegments, 4));
    if (m_mesh) m_mesh->name = Name();
}

// A mesh loaded from a file is already set, so nothing is built for it. After a failed build
// m_failed stops further attempts, which keeps the error to one log line however often the mesh is
// asked for. The result can be null.
const std::shared_ptr<Mesh>& MeshAsset::GetMesh() {
    if (!m_mesh && !m_failed) {
        Build();
        if (!m_mesh) {
            m_failed = true;
            Log::Error("MeshAsset '" + Name() + "': unknown primitive '" + m_primitive +
                       "' (sphere, box, cylinder, capsule, cone, torus, plane, quad, roundedBox)");
        }
    }
    return m_mesh;
}

// May build the mesh as a side effect. Without a mesh or vertices the result is a default Bounds.
Bounds MeshAsset::LocalBounds() {
    const auto& mesh = GetMesh();
    if (!mesh || mesh->VertexCount() == 0) return {};
    return Bounds::FromMinMax(mesh->BoundsMin(), mesh->BoundsMax());
}

// ---- MaterialAsset ----

void MaterialAsset::Reflect(TypeBuilder<MaterialAsset>& t) {
    t.Field("shader", &MaterialAsset::m_shader)
        .Field("blend", &MaterialAsset::m_blend)
        .Field("color", &MaterialAsset::m_color)
        .Field("texture", &MaterialAsset::m_texture)
        .Field("rimPower", &MaterialAsset::m_rimPower)
        .Field("rimIntensity", &MaterialAsset::m_rimIntensity)
        .Field("specular", &MaterialAsset::m_specular)
        .Field("shininess", &MaterialAsset::m_shininess)
        .Field("iridescence", &MaterialAsset::m_iridescence)
        .Field("doubleSided", &MaterialAsset::m_doubleSided);
}

MaterialAsset::MaterialAsset(ShaderKind shader, const Color& color) : m_shader(shader), m_color(color) {}

// Copies the authored values but not m_material, so the copy makes its own render material on
// first use and later changes to one do not show in the other. Both refer to the same texture. A
// newly added authored field has to be copied here too.
std::unique_ptr<MaterialAsset> MaterialAsset::Instantiate() const {
    auto copy = std::make_unique<MaterialAsset>();
    copy->m_shader = m_shader;
    copy->m_blend = m_blend;
    copy->m_color = m_color;
    copy->m_texture = m_texture;
    copy->m_rimPower = m_rimPower;
    copy->m_rimIntensity = m_rimIntensity;
    copy->m_specular = m_specular;
    copy->m_shininess = m_shininess;
    copy->m_iridescence = m_iridescence;
    copy->m_doubleSided = m_doubleSided;
    copy->SetName(Name() + " (Instance)");
    return copy;
}

// Like the other setters, records the value and leaves the work to the next RenderMaterial call,
// so several changes in a row cost one Sync.
void MaterialAsset::SetShader(ShaderKind shader) {
    m_shader = shader;
    m_dirty = true;
}
void MaterialAsset::SetColor(const Color& color) {
    m_color = color;
    m_dirty = true;
}
void MaterialAsset::SetMainTexture(Texture2D* texture) {
    m_texture = texture;
    m_dirty = true;
}
void MaterialAsset::SetBlend(MaterialBlend blend) {
    m_blend = blend;
    m_dirty = true;
}
// A negative value hands that setting back to the shader's default; see Sync.
void MaterialAsset::SetRim(float power, float intensity) {
    m_rimPower = power;
    m_rimIntensity = intensity;
    m_dirty = true;
}

// Rewrites the existing Material in place, so holders of the shared pointer see the new values.
// For the same reason each setting is assigned again even when it is a default: otherwise a value
// from the previous shader would remain.
void MaterialAsset::Sync() {
    // Start from the shader's own defaults, then apply what was authored.
    Material base(m_shader);
    if (!m_material) m_material = std::make_shared<Material>(base);
    Material& m = *m_material;
    m.shader = m_shader;
    switch (m_blend) {
        case MaterialBlend::Default: m.blend = base.blend; break;
        case MaterialBlend::Opaque: m.blend = BlendMode::Opaque; break;
        case MaterialBlend::Alpha: m.blend = BlendMode::Alpha; break;
        case MaterialBlend::Additive: m.blend = BlendMode::Additive; break;
    }
    m.color = ToLinear(m_color);
    Texture2D* texture = m_texture.Get();
    // For a region this is the full sheet texture; the rectangle is not passed on to the material.
    m.mainTexture = texture ? texture->RenderTexture() : nullptr;
    // Negative means "not authored" here and in the four settings below. Zero is a real value: a
    // rim intensity of 0 stays 0, while -1 takes the shader's default.
    m.rimPower = m_rimPower >= 0 ? m_rimPower : base.rimPower;
    m.rimIntensity = m_rimIntensity >= 0 ? m_rimIntensity : base.rimIntensity;
    m.specular = m_specular >= 0 ? m_specular : base.specular;
    m.shininess = m_shininess >= 0 ? m_shininess : base.shininess;
    m.iridescence = m_iridescence >= 0 ? m_iridescence : base.iridescence;
    // The flag can only add double-sidedness; false does not switch it off for a shader whose
    // default has it on.
    m.doubleSided = m_doubleSided || base.doubleSided;
    m.name = Name();
    m_dirty = false;
}

// The null check covers the first use, whatever the dirty flag says. After that the same object is
// returned each time, updated first if a setter has run.
const std::shared_ptr<Material>& MaterialAsset::RenderMaterial() {
    if (m_dirty || !m_material) Sync();
    return m_material;
}

}  // namespace eng
