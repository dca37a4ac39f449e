#pragma once
// Canvases (screen-space overlays), their scalers and canvas groups.
#include "platform/core/Component.h"
#include "platform/core/Input.h"
#include "platform/core/Math.h"

namespace eng {

template <class C>
class TypeBuilder;
class CanvasScaler;

// A screen-space overlay. A root canvas (one with no enabled canvas above it) covers the whole
// screen; its size in canvas units is the screen size divided by its scale factor. A nested
// canvas is laid out like any other element and draws with its parent unless it overrides the
// sorting, in which case it draws in its own sorting order among all canvases.
class Canvas final : public Component {
    ENG_OBJECT_TYPE(Canvas)
public:
    static void Reflect(TypeBuilder<Canvas>& t);

    // Higher orders draw on top and take presses first; equal orders go by scene order.
    int SortingOrder() const { return m_sortingOrder; }
    void SetSortingOrder(int order) { m_sortingOrder = order; }
    bool OverrideSorting() const { return m_overrideSorting; }
    void SetOverrideSorting(bool v) { m_overrideSorting = v; }

    bool IsRootCanvas() const;
    Canvas* RootCanvas();
    // Canvas units to pixels: the scaler's factor when there is an enabled scaler on this
    // object, else the canvas's own factor (1 by default).
    float ScaleFactor() const;
    void SetScaleFactor(float f) { m_scaleFactor = f; }
    // Pixels per canvas unit for a screen of the given size.
    float ScaleFactorFor(int screenWidth, int screenHeight) const;
    // A root canvas's size in canvas units: the screen's size over the scale factor.
    Vector2 Size() const;
    // The screen's safe-area insets in this canvas's units.
    SafeInsets SafeInsetsFor(int screenWidth, int screenHeight) const;

private:
    int m_sortingOrder = 0;
    bool m_overrideSorting = false;
    float m_scaleFactor = 1.0f;
};

class CanvasScaler final : public Component {
    ENG_OBJECT_TYPE(CanvasScaler)
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
    // How the width and height ratios (screen over reference) make the factor: blended by the
    // match in log space; the smaller (the reference fits inside the canvas, so what fits at the
    // reference fits at every shape); the larger (the canvas fits inside the reference).
    enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };
    static void Reflect(TypeBuilder<CanvasScaler>& t);

    ScaleMode UiScaleMode() const { return m_uiScaleMode; }
    void SetUiScaleMode(ScaleMode m) { m_uiScaleMode = m; }
    Vector2 ReferenceResolution() const { return m_referenceResolution; }
    void SetReferenceResolution(Vector2 r) { m_referenceResolution = r; }
    ScreenMatchMode GetScreenMatchMode() const { return m_screenMatchMode; }
    void SetScreenMatchMode(ScreenMatchMode m) { m_screenMatchMode = m; }
    // Where the display's density is known, one canvas unit is never drawn smaller than this
    // (millimetres; 0: no floor), so texts and touch targets keep a physical size.
    float MinUnitMillimetres() const { return m_minUnitMillimetres; }
    void SetMinUnitMillimetres(float mm) { m_minUnitMillimetres = mm; }
    float MatchWidthOrHeight() const { return m_matchWidthOrHeight; }
    void SetMatchWidthOrHeight(float m) { m_matchWidthOrHeight = m; }
    float ScaleFactor() const { return m_scaleFactor; }
    void SetScaleFactor(float f) { m_scaleFactor = f; }

    // The factor for a screen of this size on the current world's display (its density).
    float ScaleFactorFor(int screenWidth, int screenHeight) const;
    float ScaleFactorFor(int screenWidth, int screenHeight, float dpi) const;
    static float ComputeScaleFactor(Vector2 screen, Vector2 reference, ScreenMatchMode mode, float match);
    // Scale-with-screen-size: the width and height ratios blended in log space (0 = width,
    // 1 = height), so a match of 0.5 gives their geometric mean.
    static float ComputeScaleFactor(Vector2 screen, Vector2 reference, float match);

private:
    ScaleMode m_uiScaleMode = ScaleMode::ConstantPixelSize;
    ScreenMatchMode m_screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float m_minUnitMillimetres = 0.0f;
    Vector2 m_referenceResolution{800.0f, 600.0f};
    float m_matchWidthOrHeight = 0.0f;
    float m_scaleFactor = 1.0f;
};

// Fades a subtree and switches its presses: alpha multiplies every graphic below, interactable
// false makes the controls below non-interactable, blocksRaycasts false lets presses pass
// through the graphics below. Groups multiply down the hierarchy unless ignoreParentGroups.
class CanvasGroup final : public Component {
    ENG_OBJECT_TYPE(CanvasGroup)
public:
    static void Reflect(TypeBuilder<CanvasGroup>& t);

    float Alpha() const { return m_alpha; }
    void SetAlpha(float a) { m_alpha = a; }
    bool Interactable() const { return m_interactable; }
    void SetInteractable(bool v) { m_interactable = v; }
    bool BlocksRaycasts() const { return m_blocksRaycasts; }
    void SetBlocksRaycasts(bool v) { m_blocksRaycasts = v; }
    bool IgnoreParentGroups() const { return m_ignoreParentGroups; }
    void SetIgnoreParentGroups(bool v) { m_ignoreParentGroups = v; }

    // The combined effect of the enabled groups on `object` and above it.
    struct Effect {
        float alpha = 1.0f;
        bool interactable = true;
        bool blocksRaycasts = true;
    };
    static Effect Combined(const GameObject& object);
    // `above` (the groups over this one) with this group added.
    static Effect Apply(const Effect& above, const CanvasGroup& group);

private:
    float m_alpha = 1.0f;
    bool m_interactable = true;
    bool m_blocksRaycasts = true;
    bool m_ignoreParentGroups = false;
};

}  // namespace eng
