/*
 * Paints a set of renderers, UI graphics, cameras and texts with one palette colour. The slot in
 * m_location and the target lists come in through the reflected fields. Awake subscribes to
 * ObjectLoadedEvent and adds the object's own sprite; Start and each event then run Colour. That
 * method takes the palette index from the active level, asks ProjectPaletteManager for the colour
 * of the slot, and writes it to the lists in turn.
 */
#include "gameplay/flow/Recolour.h"

#include <algorithm>

#include "core/events/GameplayEvents.h"
#include "gameplay/flow/LevelManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/graphics/Assets.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/SpriteRenderer.h"
#include "platform/ui/Graphic.h"

ENG_DEFINE_TYPE(Recolour, eng::Component)

void Recolour::Reflect(eng::TypeBuilder<Recolour>& t) {
    t.Field("m_location", &Recolour::m_location)
        .Field("m_sprites", &Recolour::m_sprites)
        .Field("m_images", &Recolour::m_images)
        .Field("m_camera", &Recolour::m_camera)
        .Field("m_text", &Recolour::m_text)
        .Field("m_skinnedMeshRenderers", &Recolour::m_skinnedMeshRenderers)
        .Field("m_meshRenderers", &Recolour::m_meshRenderers);
}

// A SpriteRenderer on the same object is painted even when m_sprites doesn't name it. The search
// keeps it from being listed twice: with an empty list it becomes entry 0, and when already listed
// nothing is added.
void Recolour::Awake() {
    GameplayEvents::ObjectLoadedEvent.Subscribe<&Recolour::OnObjectLoaded>(this);
    m_subscribed = true;
    if (auto* own = GetGameObject().GetComponent<eng::SpriteRenderer>()) {
        const bool listed = std::any_of(m_sprites.begin(), m_sprites.end(),
                                        [own](const eng::Ref<eng::SpriteRenderer>& s) { return s.Get() == own; });
        if (!listed) m_sprites.emplace_back(own);
    }
}

void Recolour::Start() { Colour(); }

// The flag limits Unsubscribe to a subscription made in Awake and not yet removed.
void Recolour::OnDestroy() {
    if (m_subscribed) GameplayEvents::ObjectLoadedEvent.Unsubscribe<&Recolour::OnObjectLoaded>(this);
    m_subscribed = false;
}

void Recolour::OnObjectLoaded() { Colour(); }

// An empty entry in a list that must have none: name it and go on with the rest.
void Recolour::ReportEmpty(const char* field, size_t index) const {
    eng::Log::Error(GetGameObject().Path() + ": Recolour: " + field + "[" + std::to_string(index) + "]: empty entry");
}

void Recolour::Colour() {
    LevelManager* levels = LevelManager::Instance();
    LevelDataScriptable* level = levels ? levels->GetActiveLevelScriptable() : nullptr;
    // With no level manager or no active level there is no palette to choose, so the targets keep
    // their colours without an error; the next ObjectLoadedEvent tries again.
    if (!level) return;
    ProjectPaletteManager* palettes = ProjectPaletteManager::Instance();
    if (!palettes) {
        eng::Log::Error(GetGameObject().Path() +
                        ": Recolour: the scene's palette manager is not a ProjectPaletteManager");
        return;
    }
    // The index is used without wrap-around: with three palettes, 2 reads the last one and 3
    // throws std::out_of_range. The lookup comes before the loops, so a throw leaves no target
    // half painted.
    const eng::Color colour = palettes->GetColourForlocation(static_cast<int>(level->LevelPalette), m_location);

    // The loops count by index so that ReportEmpty can name the exact slot, and an empty entry
    // doesn't stop the ones after it.
    for (size_t i = 0; i < m_sprites.size(); ++i) {
        if (auto* s = m_sprites[i].Get()) s->SetColor(colour);
        else ReportEmpty("m_sprites", i);
    }
    for (size_t i = 0; i < m_images.size(); ++i) {
        if (auto* image = m_images[i].Get()) image->SetColor(colour);
        else ReportEmpty("m_images", i);
    }
    for (size_t i = 0; i < m_camera.size(); ++i) {
        if (auto* camera = m_camera[i].Get()) camera->SetBackgroundColor(colour);
        else ReportEmpty("m_camera", i);
    }
    for (size_t i = 0; i < m_text.size(); ++i) {
        if (auto* text = m_text[i].Get()) text->SetColor(colour);
        else ReportEmpty("m_text", i);
    }
    // Empty entries and renderers without a shared material are passed over silently here, unlike
    // in the lists above.
    for (const auto& ref : m_skinnedMeshRenderers) {
        auto* renderer = ref.Get();
        if (!renderer) continue;
        if (eng::MaterialAsset* shared = renderer->SharedMaterial()) shared->SetColor(colour);
    }
    // An empty entry is skipped silently, but a renderer that yields no material is logged with
    // its index.
    for (size_t i = 0; i < m_meshRenderers.size(); ++i) {
        auto* renderer = m_meshRenderers[i].Get();
        if (!renderer) continue;
        if (eng::MaterialAsset* own = renderer->GetMaterial()) own->SetColor(colour);
        else
            eng::Log::Error(GetGameObject().Path() + ": Recolour: m_meshRenderers[" + std::to_string(i) +
                            "]: the renderer has no material");
    }
}
