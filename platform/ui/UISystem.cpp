/*
 * Drives a frame of UI, from layout through pointer input to drawing. Layout finds the root
 * canvases, Visit walks each one and files its graphics into batches, and the sorted batches are
 * joined into m_elements. Drawing reads that list forwards and Raycast reads it backwards, so what
 * is drawn last is hit first. m_layoutValid tells whether the list may still be used for
 * hit-tests; running handlers or destroying a graphic clears it, and EnsureLayout rebuilds the
 * list before the next test.
 */
#include "platform/ui/UISystem.h"

#include <algorithm>

#include "platform/graphics/Overlay.h"
#include "platform/render/Frame.h"
#include "platform/ui/Layout.h"

namespace eng {

namespace {
// Holds a plain reference, which stays good because the UISystem it points to owns this object.
class CanvasOverlay final : public Overlay {
public:
    explicit CanvasOverlay(UISystem& ui) : m_ui(ui) {}
    void DrawOverlay(std::vector<UiQuad>& out, int screenWidth, int screenHeight) override {
        m_ui.DrawOverlay(out, screenWidth, screenHeight);
    }

private:
    UISystem& m_ui;
};
}  // namespace

UISystem::UISystem(World& world, RenderSystem* render)
    : m_world(world), m_overlay(std::make_unique<CanvasOverlay>(*this)) {
    EventSystem::SetCurrent(this);
    SetRenderSystem(render);
}

// Unregisters first, because m_overlay is freed right after this body and the render system would
// be left with a dangling pointer.
UISystem::~UISystem() { SetRenderSystem(nullptr); }

// The early return keeps the overlay from being added twice to one render system. The old render
// system must still be alive here, as it is called to remove the overlay.
void UISystem::SetRenderSystem(RenderSystem* render) {
    if (render == m_render) return;
    if (m_render) m_render->RemoveOverlay(m_overlay.get());
    m_render = render;
    if (m_render) m_render->AddOverlay(m_overlay.get());
}

// Batches from earlier layouts are reused, so their element vectors keep their capacity; only the
// first m_batchCount are in use. Callers hold an index and not a reference, because growing
// m_batches can move its contents.
size_t UISystem::NewBatch(int order) {
    if (m_batchCount == m_batches.size()) m_batches.emplace_back();
    Batch& b = m_batches[m_batchCount];
    b.order = order;
    b.sequence = m_batchCount;
    b.elements.clear();
    return m_batchCount++;
}

// Lists an object's graphics before those of its children, so children draw over their parents and
// later siblings over earlier ones.
void UISystem::Visit(GameObject& object, const UiPlacement& placement, const CanvasGroup::Effect& above, size_t batch) {
    CanvasGroup::Effect groups = above;
    if (const CanvasGroup* g = object.GetComponent<CanvasGroup>(); g && g->Enabled())
        groups = CanvasGroup::Apply(above, *g);

    for (const auto& c : object.Components()) {
        auto* graphic = dynamic_cast<Graphic*>(c.get());
        if (!graphic || !graphic->IsActiveAndEnabled() || graphic->IsDestroyPending()) continue;
        m_batches[batch].elements.push_back({graphic, placement, groups.alpha, groups.blocksRaycasts});
    }
    // Layout before the children are placed, so they are placed where the group puts them.
    if (const auto* layout = object.GetComponent<VerticalLayoutGroup>(); layout && layout->IsActiveAndEnabled())
        layout->Apply(placement.rect);

    for (const auto& child : object.Children()) {
        if (!child->ActiveInHierarchy() || child->IsDestroyPending()) continue;
        UiPlacement childPlacement;
        ui::PlaceChild(placement, *child, childPlacement);
        size_t childBatch = batch;
        // A nested canvas that overrides sorting moves its whole subtree to a batch of its own,
        // but still takes its placement and group effects from its parents. Other nested canvases
        // stay in the batch they are in.
        if (const Canvas* nested = child->GetComponent<Canvas>();
            nested && nested->IsActiveAndEnabled() && nested->OverrideSorting())
            childBatch = NewBatch(nested->SortingOrder());
        Visit(*child, childPlacement, groups, childBatch);
    }
}

const std::vector<UISystem::Element>& UISystem::Layout(int screenWidth, int screenHeight) {
    m_batchCount = 0;
    m_roots.clear();
    // Root canvases in scene order: the first canvas down each branch.
    std::vector<GameObject*>& stack = m_stack;
    stack.clear();
    // Pushed in reverse, so that popping from the back visits objects in scene order.
    for (auto it = m_world.Roots().rbegin(); it != m_world.Roots().rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (!o->ActiveInHierarchy() || o->IsDestroyPending()) continue;
        // The search stops at an enabled canvas, leaving canvases inside it to Visit. Below a
        // disabled canvas it goes on, so an enabled one further down can become a root.
        if (Canvas* c = o->GetComponent<Canvas>(); c && c->IsActiveAndEnabled()) {
            m_roots.push_back(c);
            continue;
        }
        for (auto it = o->Children().rbegin(); it != o->Children().rend(); ++it) stack.push_back(it->get());
    }

    for (Canvas* canvas : m_roots) {
        UiPlacement root;
        root.scaleFactor = canvas->ScaleFactorFor(screenWidth, screenHeight);
        root.safeInsets = canvas->SafeInsetsFor(screenWidth, screenHeight);
        root.rect = {0.0f, 0.0f, static_cast<float>(screenWidth) / root.scaleFactor,
                     static_cast<float>(screenHeight) / root.scaleFactor};
        Visit(canvas->GetGameObject(), root, CanvasGroup::Effect{}, NewBatch(canvas->SortingOrder()));
    }

    m_batchOrder.resize(m_batchCount);
    // Indices are sorted in place of the batches. If the first root has order 0 and a nested
    // canvas of order 10, and the second root has order 5, batches 0, 1 and 2 are drawn as 0, 2,
    // 1: the nested canvas ends up above the second root.
    for (size_t i = 0; i < m_batchCount; ++i) m_batchOrder[i] = i;
    // Stable by the index as tie-break: std::stable_sort would take a temporary buffer each frame.
    std::sort(m_batchOrder.begin(), m_batchOrder.end(), [this](size_t a, size_t b) {
        return m_batches[a].order != m_batches[b].order ? m_batches[a].order < m_batches[b].order : a < b;
    });
    m_elements.clear();
    for (size_t i : m_batchOrder)
        m_elements.insert(m_elements.end(), m_batches[i].elements.begin(), m_batches[i].elements.end());

    m_layoutWidth = screenWidth;
    m_layoutHeight = screenHeight;
    m_layoutValid = true;
    return m_elements;
}

// Reads raw pointers from the last layout, so callers inside this class run EnsureLayout first.
// Alpha is not looked at: a fully transparent graphic can still take the hit.
Graphic* UISystem::Raycast(Vector2 screenPoint) const {
    for (auto it = m_elements.rbegin(); it != m_elements.rend(); ++it) {
        if (!it->blocksRaycasts || !it->graphic->RaycastTarget()) continue;
        if (it->placement.ContainsScreenPoint(screenPoint)) return it->graphic;
    }
    return nullptr;
}

// A disabled Selectable is passed over and the search goes on upwards, possibly to one on a
// parent.
Selectable* UISystem::SelectableFor(const Graphic* graphic) {
    if (!graphic) return nullptr;
    for (const GameObject* o = &graphic->GetGameObject(); o; o = o->Parent())
        for (const auto& c : o->Components())
            if (auto* s = dynamic_cast<Selectable*>(c.get()); s && s->IsActiveAndEnabled() && !s->IsDestroyPending())
                return s;
    return nullptr;
}

// Uses the input's screen size, since pointer positions are given in those pixels.
void UISystem::EnsureLayout() {
    if (!m_layoutValid) Layout(m_world.Input().screenWidth, m_world.Input().screenHeight);
}

Selectable* UISystem::SelectableUnder(Vector2 position) {
    EnsureLayout();
    return SelectableFor(Raycast(position));
}

// This search is separate from SelectableFor, so one press can notify a handler on one object and
// click a control on another. An object with only an up handler counts too, so that it can be told
// of the release.
GameObject* UISystem::PointerTargetFor(const Graphic* graphic) {
    if (!graphic) return nullptr;
    for (GameObject* o = &graphic->GetGameObject(); o; o = o->Parent())
        for (const auto& c : o->Components())
            if ((dynamic_cast<IPointerDownHandler*>(c.get()) || dynamic_cast<IPointerUpHandler*>(c.get())) &&
                c->IsActiveAndEnabled() && !c->IsDestroyPending())
                return o;
    return nullptr;
}

template <class Handler, class Call>
void UISystem::NotifyPointerHandlers(GameObject& object, const char* what, Call call) {
    // A handler may add or remove components: collect first, then call what is still there.
    std::vector<Ref<Component>> targets;
    for (const auto& c : object.Components())
        if (dynamic_cast<Handler*>(c.get()) && c->IsActiveAndEnabled() && !c->IsDestroyPending())
            targets.emplace_back(c.get());
    for (const Ref<Component>& ref : targets) {
        Component* c = ref.Get();
        // An earlier handler in this loop may have destroyed or disabled this component.
        if (!c || !c->IsActiveAndEnabled()) continue;
        Handler* h = dynamic_cast<Handler*>(c);
        m_world.Guard(c, what, [&] { call(*h); });
    }
    m_layoutValid = false;
}

void UISystem::PointerDown(Vector2 position) {
    // While one press is held, a further one is ignored.
    if (m_held) return;
    m_held = true;
    // If a press ended earlier in this frame, clearing the flag stops the next OnFrameBegin from
    // resetting m_pressOnControl for the new press.
    m_pressEnded = false;
    m_pressed = nullptr;
    m_pressInside = false;
    m_hovered = nullptr;
    EnsureLayout();
    Graphic* hit = Raycast(position);
    // Any raycast target counts here, even a plain graphic with no Selectable above it.
    m_pressOnControl = hit != nullptr;
    Selectable* s = SelectableFor(hit);
    // A control that has not started has not been filled in yet (a screen shown by an earlier
    // click of this frame): the press lands on it but presses nothing.
    if (s && s->IsInteractable() && s->HasStarted()) {
        m_pressed = s;
        m_pressInside = true;
        SetSelectedGameObject(&s->GetGameObject());
    } else {
        SetSelectedGameObject(nullptr);
    }
    // Handlers hear the press even when the control is not interactable or has not started.
    GameObject* target = PointerTargetFor(hit);
    m_pointerPress = target;
    if (target)
        NotifyPointerHandlers<IPointerDownHandler>(*target, "OnPointerDown",
                                                   [position](IPointerDownHandler& h) { h.OnPointerDown(position); });
}

void UISystem::PointerMove(Vector2 position) {
    // Only a mouse moves while not held: that is hovering. A finger's release ends any hover.
    if (!m_held) {
        m_hovered = SelectableUnder(position);
        return;
    }
    // False as well when the press landed on no usable control, which saves the hit-test.
    if (!m_pressInside) return;
    // Leaving the control ends the chance of a click, even if the pointer comes back.
    if (SelectableUnder(position) != m_pressed.Get()) m_pressInside = false;
}

void UISystem::PointerUp(Vector2 position) {
    if (!m_held) return;
    // Has to run while m_held is still set, or it would count as hovering. It checks the release
    // position, so letting go outside the control cancels the click even if no move was reported
    // before.
    PointerMove(position);
    m_held = false;
    m_pressEnded = true;
    m_hovered = nullptr;
    if (GameObject* target = m_pointerPress.Get()) {
        m_pointerPress = nullptr;
        NotifyPointerHandlers<IPointerUpHandler>(*target, "OnPointerUp",
                                                 [position](IPointerUpHandler& h) { h.OnPointerUp(position); });
    }
    // Read only after the up handlers have run, because they may have destroyed or disabled the
    // control.
    Selectable* s = m_pressed.Get();
    const bool click = s && m_pressInside && s->IsActiveAndEnabled() && s->IsInteractable();
    // The press is cleared before the click runs, so code started by the click finds no press
    // pending.
    m_pressed = nullptr;
    m_pressInside = false;
    if (!click) return;
    m_world.Guard(s, "OnClick", [s] { s->OnSubmitPress(); });
    // The click may have changed the UI (a new screen, a closed popup).
    m_layoutValid = false;
}

void UISystem::OnFrameBegin(World& world) {
    // A press stays "over a control" through the frame it ends in, so game code reading the
    // release in that frame still ignores it.
    if (m_pressEnded) {
        m_pressOnControl = false;
        m_pressEnded = false;
    }
    const InputState& input = world.Input();
    Layout(input.screenWidth, input.screenHeight);
    if (!input.thisFrame.empty()) {
        // Events are replayed in order, so several taps within one slow frame each get their own
        // press and release.
        for (const PointerEvent& e : input.thisFrame) {
            switch (e.type) {
                case PointerEvent::Type::Down: PointerDown(e.position); break;
                case PointerEvent::Type::Move: PointerMove(e.position); break;
                case PointerEvent::Type::Up: PointerUp(e.position); break;
            }
        }
    } else {
        // Input set directly (no event list): read the frame's flags.
        if (input.down) PointerDown(input.position);
        // The order down, held, up lets a tap that starts and ends within one frame still click.
        if (input.held) PointerMove(input.position);
        if (input.up) PointerUp(input.position);
    }
}

// m_elements holds raw pointers to graphics, so the list must not be hit-tested again before it is
// rebuilt.
void UISystem::OnComponentDestroyed(Component& component) {
    if (dynamic_cast<Graphic*>(&component)) m_layoutValid = false;
}

void UISystem::DrawOverlay(std::vector<UiQuad>& out, int screenWidth, int screenHeight) {
    // Laid out afresh, because game code may have moved or changed elements since OnFrameBegin.
    Layout(screenWidth, screenHeight);
    for (const Element& e : m_elements) e.graphic->AppendQuads(e.placement, e.alpha, out);
    // Drawing may have used another screen size than the input's: hit-tests lay out again.
    if (screenWidth != m_world.Input().screenWidth || screenHeight != m_world.Input().screenHeight)
        m_layoutValid = false;
}

}  // namespace eng
