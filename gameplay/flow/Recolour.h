#pragma once
// Repaints a part of the scene (floor, podium, cannons, background, hose) with its slot's colour
// from the current level's palette, before its first frame and whenever a level's object loads.
#include <vector>

#include "gameplay/flow/ProjectPaletteManager.h"
#include "platform/content/Reflection.h"
#include "platform/core/Component.h"

namespace eng {
class SpriteRenderer;
class UIImage;
class Camera;
class Text;
class SkinnedMeshRenderer;
class MeshRenderer;
}  // namespace eng

class Recolour : public eng::Component {
    ENG_OBJECT_TYPE(Recolour)
public:
    static void Reflect(eng::TypeBuilder<Recolour>& t);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    ProjectPaletteManager::Location GetLocation() const { return m_location; }

private:
    void OnObjectLoaded();
    void Colour();
    void ReportEmpty(const char* field, size_t index) const;

    ProjectPaletteManager::Location m_location = ProjectPaletteManager::Location::BACKGROUND_COLOR;
    std::vector<eng::Ref<eng::SpriteRenderer>> m_sprites;
    std::vector<eng::Ref<eng::UIImage>> m_images;
    std::vector<eng::Ref<eng::Camera>> m_camera;
    std::vector<eng::Ref<eng::Text>> m_text;
    // Painted through the shared material: everything that shares it follows.
    std::vector<eng::Ref<eng::SkinnedMeshRenderer>> m_skinnedMeshRenderers;
    // Painted through the renderer's own first material instance: other users stay as they are.
    std::vector<eng::Ref<eng::MeshRenderer>> m_meshRenderers;
    bool m_subscribed = false;
};
