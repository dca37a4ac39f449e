#pragma once
// Rectangles of UI elements, in canvas units, laid out from the parent's rectangle by anchors,
// pivot, size delta and anchored position. A RectTransform sits next to the object's Transform:
// the Transform's local scale and rotation apply about the pivot, and its local position's x
// and y add to the anchored position (so clips that move localPosition move UI elements too).
#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Input.h"
#include "platform/core/Math.h"

namespace eng {

class GameObject;
template <class C>
class TypeBuilder;

// Where an element sits: its rectangle in its own local space (before its scale and rotation)
// and the map from that space to its root canvas (canvas units, y up from the bottom left).
// Screen pixels are canvas units times `scaleFactor`.
struct UiPlacement {
    Rect rect;
    glm::mat3 toCanvas{1.0f};
    float scaleFactor = 1.0f;
    // The screen's safe-area insets in canvas units (handed down from the root canvas).
    SafeInsets safeInsets;

    Vector2 ToCanvas(Vector2 local) const;
    Vector2 ToScreen(Vector2 local) const { return ToCanvas(local) * scaleFactor; }
    // The local point under a screen point; false when the map is degenerate (zero scale).
    bool FromScreen(Vector2 screen, Vector2& local) const;
    bool ContainsScreenPoint(Vector2 screen) const;
    // The four corners in screen pixels: bottom-left, top-left, top-right, bottom-right.
    void ScreenCorners(Vector2 out[4]) const;
    // Axis-aligned bounds of the corners, in screen pixels.
    Rect ScreenBounds() const;
};

class RectTransform final : public Component {
    ENG_OBJECT_TYPE(RectTransform)
public:
    static void Reflect(TypeBuilder<RectTransform>& t);

    Vector2 AnchorMin() const { return m_anchorMin; }
    Vector2 AnchorMax() const { return m_anchorMax; }
    Vector2 Pivot() const { return m_pivot; }
    Vector2 SizeDelta() const { return m_sizeDelta; }
    Vector2 AnchoredPosition() const { return m_anchoredPosition; }
    void SetAnchorMin(Vector2 v) { m_anchorMin = v; }
    void SetAnchorMax(Vector2 v) { m_anchorMax = v; }
    void SetPivot(Vector2 v) { m_pivot = v; }
    void SetSizeDelta(Vector2 v) { m_sizeDelta = v; }
    void SetAnchoredPosition(Vector2 v) { m_anchoredPosition = v; }

    // The rectangle relative to the pivot, in canvas units (x = -pivot.x * width), as laid out
    // now; a zero rect when the object is under no canvas.
    Rect GetRect() const;
    // Corners in screen pixels: bottom-left, top-left, top-right, bottom-right. Under no canvas
    // all four are zero.
    void GetWorldCorners(Vector3 out[4]) const;

    // The rectangle that anchors, pivot, size delta and position give inside `parent`, in the
    // parent's coordinates.
    static Rect Compute(const Rect& parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 sizeDelta,
                        Vector2 anchoredPosition);

private:
    Vector2 m_anchorMin{0.5f, 0.5f};
    Vector2 m_anchorMax{0.5f, 0.5f};
    Vector2 m_pivot{0.5f, 0.5f};
    Vector2 m_sizeDelta{100.0f, 100.0f};
    Vector2 m_anchoredPosition{0.0f, 0.0f};
};

// Keeps an element clear of the screen's notch, rounded corners and home indicator: its anchors
// are laid out in its parent's rectangle shrunk by the safe-area insets (the parent is meant to
// cover the screen, as a screen's or popup's root does, and animations that move the parent
// move it along). With bleed, an edge that lies on the safe area's border goes on to the
// parent's edge instead, so a backdrop plate reaches under the notch while what sits on it
// stays clear. (Nested inside another SafeArea element it would take the insets off twice.)
class SafeArea final : public Component {
    ENG_OBJECT_TYPE(SafeArea)
public:
    static void Reflect(TypeBuilder<SafeArea>& t);

    bool Bleed() const { return m_bleed; }
    void SetBleed(bool v) { m_bleed = v; }

    // The rectangle of an element with this component inside `parent`.
    Rect Compute(const Rect& parent, const SafeInsets& insets, const RectTransform& rt) const;

private:
    bool m_bleed = false;
};

// Marks the part of a screen that its controls leave to the 3D scene (what a camera's framing
// aims into). The newest enabled one counts: the screen shown last.
class SceneArea final : public Component {
    ENG_OBJECT_TYPE(SceneArea)
public:
    static void Reflect(TypeBuilder<SceneArea>&) {}
    static SceneArea* Current();
    // In screen pixels; false when it is under no canvas.
    bool ScreenRect(Rect& out) const;

    void OnEnable() override;
    void OnDisable() override;
};

namespace ui {
// The placement of a child of an element placed at `parent`. An object without a RectTransform
// fills its parent's rectangle.
void PlaceChild(const UiPlacement& parent, const GameObject& child, UiPlacement& out);
// The placement of any object: its root canvas covers the screen of its world; false when the
// object is under no enabled canvas.
bool PlaceObject(const GameObject& object, UiPlacement& out);
}  // namespace ui

}  // namespace eng
