#pragma once
// Draws a mesh asset with a list of materials (each material draws the whole mesh). Materials
// come in two flavours, as game code expects:
//   SharedMaterial()/SharedMaterials(): the assets themselves; changing one changes every
//     renderer that uses it.
//   GetMaterial()/Materials(): this renderer's own copies, made on first access and used from
//     then on; changing them changes this renderer only.
#include <memory>
#include <vector>

#include "platform/content/Reflection.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/graphics/Assets.h"

namespace eng {

class MeshRenderer : public Component {
    ENG_OBJECT_TYPE(MeshRenderer)
public:
    static void Reflect(TypeBuilder<MeshRenderer>& t);
    MeshRenderer();
    ~MeshRenderer() override;

    MeshAsset* GetMesh() const { return m_mesh.Get(); }
    void SetMesh(MeshAsset* mesh) { m_mesh = mesh; }

    // The first material as assigned (nullptr when there is none).
    MaterialAsset* SharedMaterial() const;
    void SetSharedMaterial(MaterialAsset* material);
    std::vector<MaterialAsset*> SharedMaterials() const;
    // Material `index` as it stands (shared, or this renderer's copy once made); nullptr outside.
    MaterialAsset* SharedMaterialAt(int index) const {
        return index >= 0 && index < MaterialCount() ? m_materials[static_cast<size_t>(index)].Get() : nullptr;
    }
    void SetSharedMaterials(const std::vector<MaterialAsset*>& materials);
    // This renderer's own copy of the first material, made on first access.
    MaterialAsset* GetMaterial();
    // Uses `material` as the first material from now on (no copy is made of it).
    void SetMaterial(MaterialAsset* material) { SetSharedMaterial(material); }
    // Own copies of every material, made on first access.
    std::vector<MaterialAsset*> Materials();
    int MaterialCount() const { return static_cast<int>(m_materials.size()); }
    // Whether `material` is one of the copies this renderer made for itself.
    bool OwnsMaterial(const MaterialAsset* material) const;

    // The mesh's bounds in world space (an axis-aligned box around the transformed mesh box).
    eng::Bounds Bounds() const;
    eng::Bounds LocalBounds() const;

    void OnEnable() override;
    void OnDisable() override;

    static const std::vector<MeshRenderer*>& ActiveRenderers();

private:
    MaterialAsset* Instanced(size_t index);

    Ref<MeshAsset> m_mesh;
    std::vector<Ref<MaterialAsset>> m_materials;
    std::vector<std::unique_ptr<MaterialAsset>> m_instances;
    int m_activeSlot = -1;
};

// The same renderer under the name skinned meshes are authored with (no bones are deformed:
// the game's skinned meshes are posed by their transforms).
class SkinnedMeshRenderer final : public MeshRenderer {
    ENG_OBJECT_TYPE(SkinnedMeshRenderer)
};

}  // namespace eng
