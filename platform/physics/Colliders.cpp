/*
 * Describes colliders to the physics world and keeps them registered there while enabled. Setters
 * store the value as given and call ShapeChanged, which tells the physics system if the collider
 * is registered; ShapeDesc reads the fields when asked and corrects unusable sizes only in its
 * result. A null m_system means the collider is out of physics, and queries then return a neutral
 * answer. Mesh colliders find their mesh by name through LoadMesh, which tries the primitives,
 * then OBJ files under the resource root, and shares what it finds through a cache.
 */
#include "platform/physics/Colliders.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <unordered_map>

#include "platform/content/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/geometry/Mesh.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"

namespace eng {

ENG_DEFINE_TYPE(Collider, Component)
ENG_DEFINE_TYPE(SphereCollider, Collider)
ENG_DEFINE_TYPE(BoxCollider, Collider)
ENG_DEFINE_TYPE(CapsuleCollider, Collider)
ENG_DEFINE_TYPE(MeshCollider, Collider)

namespace {
// Sizes below this would make degenerate shapes; negative sizes are taken as their magnitude.
constexpr float kMinSize = 1e-4f;
// NaN and infinity also become the minimum, so the shape descriptions get finite, positive sizes:
// -2 gives 2, while 0 and NaN give 0.0001.
float Extent(float v) { return std::isfinite(v) ? std::max(std::abs(v), kMinSize) : kMinSize; }
}  // namespace

// --- Collider ------------------------------------------------------------------------------

void Collider::Reflect(TypeBuilder<Collider>& t) { t.Field("isTrigger", &Collider::m_isTrigger); }

Collider::~Collider() {
    // The derived part is already gone here, so unregistering must not call ShapeDesc, which is
    // pure virtual at this level.
    if (m_system) m_system->UnregisterCollider(*this);
}

void Collider::OnEnable() {
    // Without a physics system the collider simply stays unregistered, and its other methods treat
    // it as out of physics.
    if (PhysicsSystem* system = PhysicsSystem::For(*this)) system->RegisterCollider(*this);
}

void Collider::OnDisable() {
    if (m_system) m_system->UnregisterCollider(*this);
}

void Collider::SetIsTrigger(bool isTrigger) {
    if (m_isTrigger == isTrigger) return;
    m_isTrigger = isTrigger;
    // A trigger change goes straight to the existing shape, with no ShapeChanged.
    if (m_system) m_system->Simulation().SetColliderTrigger(m_handle, isTrigger);
}

// Checking m_system first hides a body remembered from an earlier registration.
Rigidbody* Collider::AttachedRigidbody() const { return m_system ? m_attachedBody.Get() : nullptr; }

eng::Bounds Collider::Bounds() const {
    if (!m_system) return {};
    // Brings moved transforms into the simulation first, so the answer does not lag behind a move
    // made since the last step.
    m_system->SyncTransforms();
    glm::vec3 mn, mx;
    m_system->Simulation().ColliderBounds(m_handle, mn, mx);
    return eng::Bounds::FromMinMax(mn, mx);
}

Vector3 Collider::ClosestPoint(const Vector3& point) const {
    if (!m_system) return point;
    m_system->SyncTransforms();
    return m_system->Simulation().ClosestPoint(m_handle, point);
}

void Collider::ShapeChanged() {
    // Doing nothing while unregistered loses no change, because ShapeDesc reads the stored fields
    // whenever it is called.
    if (m_system) m_system->ColliderShapeChanged(*this);
}

// --- primitives ----------------------------------------------------------------------------

void SphereCollider::Reflect(TypeBuilder<SphereCollider>& t) {
    t.Field("center", &SphereCollider::m_center).Field("radius", &SphereCollider::m_radius);
}
void SphereCollider::SetCenter(const Vector3& center) {
    m_center = center;
    ShapeChanged();
}
void SphereCollider::SetRadius(float radius) {
    m_radius = radius;
    ShapeChanged();
}
ColliderDesc SphereCollider::ShapeDesc() const { return ColliderDesc::Sphere(Extent(m_radius), m_center); }

void BoxCollider::Reflect(TypeBuilder<BoxCollider>& t) {
    t.Field("center", &BoxCollider::m_center).Field("size", &BoxCollider::m_size);
}
void BoxCollider::SetCenter(const Vector3& center) {
    m_center = center;
    ShapeChanged();
}
void BoxCollider::SetSize(const Vector3& size) {
    m_size = size;
    ShapeChanged();
}
ColliderDesc BoxCollider::ShapeDesc() const {
    // The shape takes half sizes: a size of (2, -4, 0) becomes (1, 2, 0.00005).
    return ColliderDesc::Box(Vector3(Extent(m_size.x), Extent(m_size.y), Extent(m_size.z)) * 0.5f, m_center);
}

void CapsuleCollider::Reflect(TypeBuilder<CapsuleCollider>& t) {
    t.Field("center", &CapsuleCollider::m_center)
        .Field("radius", &CapsuleCollider::m_radius)
        .Field("height", &CapsuleCollider::m_height)
        .Field("direction", &CapsuleCollider::m_direction);
}
void CapsuleCollider::SetCenter(const Vector3& center) {
    m_center = center;
    ShapeChanged();
}
void CapsuleCollider::SetRadius(float radius) {
    m_radius = radius;
    ShapeChanged();
}
void CapsuleCollider::SetHeight(float height) {
    m_height = height;
    ShapeChanged();
}
void CapsuleCollider::SetDirection(int direction) {
    m_direction = direction;
    ShapeChanged();
}
ColliderDesc CapsuleCollider::ShapeDesc() const {
    if (m_direction < 0 || m_direction > 2)
        Log::Warning("CapsuleCollider on " + Name() + ": direction " + std::to_string(m_direction) +
                     " is not 0, 1 or 2; using the nearest axis");
    // A capsule is never shorter than its two caps.
    const float radius = Extent(m_radius);
    // With radius 0.5 a height of 0.6 is raised to 1, which leaves just the two caps, a sphere. A
    // direction of -1 becomes 0 and 7 becomes 2.
    return ColliderDesc::Capsule(radius, std::max(Extent(m_height), 2.0f * radius), std::clamp(m_direction, 0, 2),
                                 m_center);
}

// --- mesh ----------------------------------------------------------------------------------

void MeshCollider::Reflect(TypeBuilder<MeshCollider>& t) {
    t.Field("convex", &MeshCollider::m_convex).Field("mesh", &MeshCollider::m_mesh);
}

void MeshCollider::SetConvex(bool convex) {
    if (m_convex == convex) return;
    m_convex = convex;
    ShapeChanged();
}

void MeshCollider::SetMeshName(std::string mesh) {
    m_mesh = std::move(mesh);
    // Both the old mesh and the remembered name go, so the next SharedMesh call loads again, even
    // when the same name is set after a failure.
    m_sharedMesh.reset();
    m_loadedName.clear();
    ShapeChanged();
}

void MeshCollider::SetSharedMesh(std::shared_ptr<const Mesh> mesh) {
    m_sharedMesh = std::move(mesh);
    // With the name left in place, SharedMesh would load the named mesh over this one.
    m_mesh.clear();
    m_loadedName.clear();
    ShapeChanged();
}

// Returns a reference to the member, which a later setter replaces; copy the pointer to keep the
// mesh.
const std::shared_ptr<const Mesh>& MeshCollider::SharedMesh() const {
    // Content sets the name directly, so the load happens on first use.
    if (!m_mesh.empty() && m_loadedName != m_mesh) {
        // Noted before loading, so a name that fails is tried and logged once instead of on every
        // call.
        m_loadedName = m_mesh;
        std::string error;
        m_sharedMesh = LoadMesh(m_mesh, error);
        if (!m_sharedMesh) Log::Error("MeshCollider on " + Name() + ": " + error);
    }
    return m_sharedMesh;
}

ColliderDesc MeshCollider::ShapeDesc() const {
    ColliderDesc d;
    d.type = ShapeType::Mesh;
    d.convex = m_convex;
    // When there is no mesh, the description keeps its mesh type but gets no vertices or indices
    // from here.
    if (const auto& mesh = SharedMesh()) {
        d.vertices = mesh->Positions();
        d.indices = mesh->Indices();
    }
    return d;
}

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Matches the whole name, ignoring case, and returns null for anything else. LoadMesh asks here
// first, so "Sphere" is always the primitive, while "Sphere.obj" goes on to the file search.
std::shared_ptr<Mesh> Primitive(const std::string& name) {
    const std::string n = Lower(name);
    if (n == "sphere") return Mesh::Sphere();
    if (n == "box" || n == "cube") return Mesh::Box();
    if (n == "cylinder") return Mesh::Cylinder();
    if (n == "capsule") return Mesh::Capsule();
    if (n == "cone") return Mesh::Cone();
    if (n == "torus") return Mesh::Torus();
    if (n == "plane") return Mesh::Plane();
    if (n == "quad") return Mesh::Quad();
    if (n == "roundedbox") return Mesh::RoundedBox();
    return nullptr;
}

// Compares whole path parts, not characters: /data/res2/a.obj is not inside /data/res, although
// the text begins the same. Both paths must already be canonical.
bool Inside(const std::filesystem::path& root, const std::filesystem::path& file) {
    auto r = root.begin(), f = file.begin();
    for (; r != root.end(); ++r, ++f)
        if (f == file.end() || *r != *f) return false;
    return true;
}

// The OBJ file a resource path names, refusing anything that would leave the resource root.
std::filesystem::path LocateObj(std::string path, std::string& error) {
    namespace fs = std::filesystem;
    // The ending is added back below, so "Meshes/Duck" and "Meshes/Duck.obj" name the same file.
    if (path.size() > 4 && Lower(path.substr(path.size() - 4)) == ".obj") path.resize(path.size() - 4);
    const fs::path relative(path);
    bool bad =
        path.empty() || relative.is_absolute() || relative.has_root_name() || path.find('\\') != std::string::npos;
    // Any ".." part is refused, even in a path such as "a/../b" that would stay under the root.
    for (const fs::path& part : relative)
        if (part == "..") bad = true;
    if (bad) {
        error = "refused mesh path '" + path + "': give a path under the resource root";
        return {};
    }
    std::error_code ec;
    // The root is resolved too, because Inside compares it with a resolved file path; a root
    // reached through a link would otherwise never match.
    const fs::path root = fs::canonical(Resources::ResourceRoot(), ec);
    if (ec) {
        error = "the resource root " + Resources::ResourceRoot().string() + " does not exist";
        return {};
    }
    const fs::path candidate = root / (path + ".obj");
    // Resolving follows symbolic links and fails if the file does not exist. The Inside check must
    // use this result, since a link under the root can lead elsewhere.
    const fs::path real = fs::canonical(candidate, ec);
    if (ec || !fs::is_regular_file(real, ec)) {
        error = "no primitive or OBJ file named '" + path + "' (looked for " + candidate.string() + ")";
        return {};
    }
    if (!Inside(root, real)) {
        error = "refused mesh path '" + path + "': it resolves outside the resource root";
        return {};
    }
    return real;
}

}  // namespace

std::shared_ptr<const Mesh> MeshCollider::LoadMesh(const std::string& name, std::string& error) {
    // Keyed by primitive name or by the file found, so a changed content root loads afresh.
    static std::unordered_map<std::string, std::shared_ptr<const Mesh>> cache;
    error.clear();
    // The prefixes keep primitive and file keys apart in the one map, and a cached primitive is
    // returned without touching the disk.
    std::string key = "primitive:" + Lower(name);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    std::shared_ptr<const Mesh> mesh = Primitive(name);
    if (!mesh) {
        const std::filesystem::path file = LocateObj(name, error);
        if (file.empty()) return nullptr;
        // The key is the resolved file, so different spellings of one path share a mesh. The file
        // is still located on each call, but parsed only the first time.
        key = "file:" + file.string();
        if (auto it = cache.find(key); it != cache.end()) return it->second;
        std::string why;
        std::shared_ptr<Mesh> loaded = Mesh::LoadObj(file.string(), why);
        if (!loaded) {
            error = why;
            return nullptr;
        }
        mesh = std::move(loaded);
    }
    // Only successes are stored, so a missing file can be found by a later call. The cache holds
    // its meshes until the program ends, and a file edited meanwhile is not read again.
    cache.emplace(key, mesh);
    return mesh;
}

}  // namespace eng
