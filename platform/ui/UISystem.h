#pragma once
// The UI's frame work: lays canvases out, hit-tests the pointer, selects and clicks controls
// (before any Update, so game code sees the result in the same frame) and draws every canvas
// as screen-space quads through the render system's overlay hook.
//
//   eng::UISystem ui(world);          // becomes EventSystem::Current()
//   world.AddSystem(&ui);
//   renderSystem.AddOverlay(&ui);     // when drawing
#include <vector>

#include "platform/core/World.h"
#include "platform/graphics/Overlay.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace eng {

class UISystem final : public EventSystem, public System, public Overlay {
public:
    // Becomes the current event system (the previous one is replaced); stops being it when destroyed.
    explicit UISystem(World& world);
    ~UISystem() override;
    UISystem(const UISystem&) = delete;
    UISystem& operator=(const UISystem&) = delete;

    void OnFrameBegin(World& world) override;
    void OnComponentDestroyed(Component& component) override;
    void DrawOverlay(std::vector<UiQuad>& out, int screenWidth, int screenHeight) override;

    // One drawable element of the last layout, in draw order.
    struct Element {
        Graphic* graphic = nullptr;
        UiPlacement placement;
        float alpha = 1.0f;
        bool blocksRaycasts = true;
    };
    // Lays out every canvas of the world for a screen of this size (runs the layout groups)
    // and lists the graphics in draw order: canvases by sorting order, then scene order within.
    const std::vector<Element>& Layout(int screenWidth, int screenHeight);
    // The topmost raycast-target graphic under a screen point (pixels, y up) in the last
    // layout, or nullptr.
    Graphic* Raycast(Vector2 screenPoint) const;
    // The control a press on `graphic` goes to: the graphic's object's or nearest parent's
    // active, enabled Selectable (interactable or not), or nullptr.
    static Selectable* SelectableFor(const Graphic* graphic);

private:
    struct Batch {
        int order = 0;
        size_t sequence = 0;
        std::vector<Element> elements;
    };
    void Visit(GameObject& object, const UiPlacement& placement, const CanvasGroup::Effect& groups, size_t batch);
    size_t NewBatch(int order);
    void PointerDown(Vector2 position);
    void PointerMove(Vector2 position);
    void PointerUp(Vector2 position);
    Selectable* SelectableUnder(Vector2 position);
    void EnsureLayout();

    World& m_world;
    std::vector<Batch> m_batches;
    size_t m_batchCount = 0;
    std::vector<size_t> m_batchOrder;
    std::vector<Element> m_elements;
    std::vector<Canvas*> m_roots;
    int m_layoutWidth = 0, m_layoutHeight = 0;
    bool m_layoutValid = false;
    bool m_held = false;
    bool m_pressEnded = false;
};

}  // namespace eng
