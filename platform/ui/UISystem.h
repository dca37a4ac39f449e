#pragma once
// The UI's frame work: lays canvases out, hit-tests the pointer, selects and clicks controls
// (before any Update, so game code sees the result in the same frame) and draws every canvas
// as screen-space quads through the render system's overlay hook.
//
//   eng::RenderSystem render;         // first: it must outlive the UI system
//   eng::UISystem ui(world);          // becomes EventSystem::Current(), draws through `render`
//   world.AddSystem(&render);
//   world.AddSystem(&ui);
#include <memory>
#include <vector>

#include "platform/core/World.h"
#include "platform/graphics/RenderSystem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace eng {

class Overlay;
struct UiQuad;

// (Not an Overlay itself: the overlay interface brings the renderer's records, which game code
// that includes this header must not see; a small adapter inside draws through DrawOverlay.)
class UISystem final : public EventSystem, public System {
public:
    // Becomes the current event system (the previous one is replaced); stops being it when
    // destroyed. Adds itself as an overlay of `render` (by default the current render system,
    // if any), which must outlive it; it removes itself when destroyed.
    explicit UISystem(World& world, RenderSystem* render = RenderSystem::Current());
    ~UISystem() override;
    UISystem(const UISystem&) = delete;
    UISystem& operator=(const UISystem&) = delete;

    // Draw through another render system (nullptr: none).
    void SetRenderSystem(RenderSystem* render);
    RenderSystem* GetRenderSystem() const { return m_render; }

    void OnFrameBegin(World& world) override;
    void OnComponentDestroyed(Component& component) override;
    // Appends every canvas's quads, in draw order, for a screen of the given size (what the
    // render system's overlay pass calls).
    void DrawOverlay(std::vector<UiQuad>& out, int screenWidth, int screenHeight);
    // The overlay to register by hand with a render system made after this one.
    Overlay* AsOverlay() const { return m_overlay.get(); }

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
    // The nearest object from the graphic upwards with a pointer-down or pointer-up handler.
    static GameObject* PointerTargetFor(const Graphic* graphic);
    template <class Handler, class Call>
    void NotifyPointerHandlers(GameObject& object, const char* what, Call call);
    void EnsureLayout();

    World& m_world;
    std::unique_ptr<Overlay> m_overlay;
    RenderSystem* m_render = nullptr;
    std::vector<GameObject*> m_stack;
    std::vector<Batch> m_batches;
    size_t m_batchCount = 0;
    std::vector<size_t> m_batchOrder;
    std::vector<Element> m_elements;
    std::vector<Canvas*> m_roots;
    int m_layoutWidth = 0, m_layoutHeight = 0;
    bool m_layoutValid = false;
    bool m_held = false;
    bool m_pressEnded = false;
    Ref<GameObject> m_pointerPress;  // the object that heard this press go down
};

}  // namespace eng
