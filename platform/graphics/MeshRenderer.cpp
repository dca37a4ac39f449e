/*
 * Lists the enabled mesh renderers in one shared set and gives each its materials and bounds for
 * drawing. The material list starts out holding the assigned assets. Asking for own materials goes
 * through Instanced, which puts a private copy in the slot, so later shared reads return that copy
 * too. World bounds are derived from the mesh's local box and the transform.
 */
#include "platform/graphics/MeshRenderer.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/graphics/ActiveSet.h"

namespace eng {

ENG_DEFINE_TYPE(MeshRenderer, Component)
ENG_DEFINE_TYPE(SkinnedMeshRenderer, MeshRenderer)
namespace {
// Built on the first call, so it exists for the first renderer that registers, whatever the order
// of static initialisation.
ActiveSet<MeshRenderer>& Renderers() {
    static ActiveSet<MeshRenderer> set;
    return set;
}
}  // namespace

void MeshRenderer::Reflect(TypeBuilder<MeshRenderer>& t) {
    t.Field("mesh", &MeshRenderer::m_mesh).Field("materials", &MeshRenderer::m_materials);
}

MeshRenderer::MeshRenderer() = default;
// The set holds raw pointers, so the renderer has to leave it before its memory goes.
MeshRenderer::~MeshRenderer() { Renderers().Remove(m_activeSlot); }

const std::vector<MeshRenderer*>& MeshRenderer::ActiveRenderers() { return Renderers().Items(); }

void MeshRenderer::OnEnable() { Renderers().Add(this, m_activeSlot); }
void MeshRenderer::OnDisable() { Renderers().Remove(m_activeSlot); }

MaterialAsset* MeshRenderer::SharedMaterial() const { return m_materials.empty() ? nullptr : m_materials[0].Get(); }

void MeshRenderer::SetSharedMaterial(MaterialAsset* material) {
    // Makes slot 0 exist when the list is empty; otherwise the other slots keep their materials.
    if (m_materials.empty()) m_materials.resize(1);
    m_materials[0] = material;
}

std::vector<MaterialAsset*> MeshRenderer::SharedMaterials() const {
    std::vector<MaterialAsset*> out;
    out.reserve(m_materials.size());
    for (const auto& m : m_materials) out.push_back(m.Get());
    return out;
}

void MeshRenderer::SetSharedMaterials(const std::vector<MaterialAsset*>& materials) {
    m_materials.assign(materials.begin(), materials.end());
}

bool MeshRenderer::OwnsMaterial(const MaterialAsset* material) const {
    if (!material) return false;
    return std::any_of(m_instances.begin(), m_instances.end(), [&](const auto& i) { return i.get() == material; });
}

// The caller ensures that index is inside m_materials. An empty slot stays null, and a slot
// already holding a copy returns it, so repeated calls make one copy. An asset assigned to two
// slots gets a separate copy for each.
MaterialAsset* MeshRenderer::Instanced(size_t index) {
    MaterialAsset* current = m_materials[index].Get();
    if (!current || OwnsMaterial(current)) return current;
    m_instances.push_back(current->Instantiate());
    MaterialAsset* copy = m_instances.back().get();
    // The slot only refers to the copy; m_instances owns it and keeps it alive even after the slot
    // is given another material.
    m_materials[index] = copy;
    return copy;
}

MaterialAsset* MeshRenderer::GetMaterial() { return m_materials.empty() ? nullptr : Instanced(0); }

std::vector<MaterialAsset*> MeshRenderer::Materials() {
    std::vector<MaterialAsset*> out;
    out.reserve(m_materials.size());
    for (size_t i = 0; i < m_materials.size(); ++i) out.push_back(Instanced(i));
    return out;
}

Bounds MeshRenderer::LocalBounds() const {
    MeshAsset* mesh = m_mesh.Get();
    return mesh ? mesh->LocalBounds() : eng::Bounds{};
}

Bounds MeshRenderer::Bounds() const {
    const eng::Bounds local = LocalBounds();
    const Matrix4& m = GetTransform().LocalToWorldMatrix();
    // The transformed box's extents: |M| times the local extents (exact for an axis-aligned box).
    Vector3 center = Vector3(m * Vector4(local.center, 1.0f));
    // Absolute values keep negative matrix entries from shrinking the box. For a quarter turn
    // about Z, local extents (2, 1, 0) become (1, 2, 0).
    Vector3 extents(0.0f);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) extents[row] += std::abs(m[col][row]) * local.extents[col];
    return {center, extents};
}

}  // namespace eng
