#pragma once
// Visible UI elements: the Graphic base (colour, raycast target), images and texts. Colours are
// authored as seen (sRGB) and handed to the renderer linear, as the rendering components do.
#include <memory>
#include <string>
#include <vector>

#include "platform/content/Reflection.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/graphics/Assets.h"
#include "platform/ui/RectTransform.h"

namespace eng {

// The renderer's records, kept out of this header: its Frame.h has a camera record of the same
// name as the camera component, and game code includes both this and the camera component.
struct UiQuad;
struct TextLayout;

// Nine anchors of a box, used by text alignment and layout child alignment.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
ENG_ENUM(TextAnchor, UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter,
         LowerRight)

class Graphic : public Component {
    ENG_OBJECT_TYPE(Graphic)
public:
    static void Reflect(TypeBuilder<Graphic>& t);

    const Color& GetColor() const { return m_color; }
    void SetColor(const Color& c) { m_color = c; }
    bool RaycastTarget() const { return m_raycastTarget; }
    void SetRaycastTarget(bool v) { m_raycastTarget = v; }
    // Multiplies the colour when drawn; set by controls' colour transitions, not saved.
    const Color& Tint() const { return m_tint; }
    void SetTint(const Color& c) { m_tint = c; }

    // Appends this graphic's quads (linear colours) for its placement, faded by `alpha` (canvas groups).
    virtual void AppendQuads(const UiPlacement& placement, float alpha, std::vector<UiQuad>& out) const = 0;

protected:
    glm::vec4 DrawColor(float alpha) const;

    Color m_color = Color::White();
    bool m_raycastTarget = true;
    Color m_tint = Color::White();
};

// A rectangle of colour or of a sprite (a texture by resource path: "UI/Bar" is
// Resources/UI/Bar.png, or a region of a sheet; none draws white), optionally filled part-way
// (progress bars) or sliced: the sprite's border keeps its size (`m_pixelsPerUnitMultiplier`
// sprite pixels per canvas unit) while the middle stretches, so one rounded sprite fits any
// button. (Named UIImage because eng::Image is the renderer's picture type.)
class UIImage final : public Graphic {
    ENG_OBJECT_TYPE(UIImage)
public:
    enum class Type { Simple, Filled, Sliced };
    enum class FillMethod { Horizontal, Vertical };
    static void Reflect(TypeBuilder<UIImage>& t);

    Texture2D* Sprite() const { return m_sprite.Get(); }
    void SetSprite(Texture2D* s) { m_sprite = s; }
    Type ImageType() const { return m_type; }
    void SetImageType(Type t) { m_type = t; }
    FillMethod GetFillMethod() const { return m_fillMethod; }
    void SetFillMethod(FillMethod m) { m_fillMethod = m; }
    // 0: from the left (horizontal) or bottom (vertical); 1: from the right or top.
    int FillOrigin() const { return m_fillOrigin; }
    void SetFillOrigin(int origin) { m_fillOrigin = origin; }
    float FillAmount() const { return m_fillAmount; }
    void SetFillAmount(float amount) { m_fillAmount = Mathf::Clamp01(amount); }
    bool PreserveAspect() const { return m_preserveAspect; }
    void SetPreserveAspect(bool v) { m_preserveAspect = v; }
    float PixelsPerUnitMultiplier() const { return m_pixelsPerUnitMultiplier; }
    void SetPixelsPerUnitMultiplier(float v) { m_pixelsPerUnitMultiplier = v; }

    void AppendQuads(const UiPlacement& placement, float alpha, std::vector<UiQuad>& out) const override;

private:
    void AppendSliced(const UiQuad& whole, const Texture2D& sprite, float pixelsPerUnitX, float pixelsPerUnitY,
                      std::vector<UiQuad>& out) const;
    Ref<Texture2D> m_sprite;
    Type m_type = Type::Simple;
    FillMethod m_fillMethod = FillMethod::Horizontal;
    int m_fillOrigin = 0;
    float m_fillAmount = 1.0f;
    bool m_preserveAspect = false;
    float m_pixelsPerUnitMultiplier = 1.0f;
};
ENG_ENUM(UIImage::Type, Simple, Filled, Sliced)
ENG_ENUM(UIImage::FillMethod, Horizontal, Vertical)

// A label in DejaVu Sans (regular and bold), with rich text and best fit. Sizes are canvas units.
class Text final : public Graphic {
    ENG_OBJECT_TYPE(Text)
public:
    static void Reflect(TypeBuilder<Text>& t);

    const std::string& GetText() const { return m_text; }
    void SetText(std::string text) { m_text = std::move(text); }
    int FontSize() const { return m_fontSize; }
    void SetFontSize(int size) { m_fontSize = size; }
    TextAnchor Alignment() const { return m_alignment; }
    void SetAlignment(TextAnchor a) { m_alignment = a; }
    bool ResizeTextForBestFit() const { return m_bestFit; }
    void SetResizeTextForBestFit(bool v) { m_bestFit = v; }
    int ResizeTextMinSize() const { return m_minSize; }
    void SetResizeTextMinSize(int v) { m_minSize = v; }
    int ResizeTextMaxSize() const { return m_maxSize; }
    void SetResizeTextMaxSize(int v) { m_maxSize = v; }
    bool SupportRichText() const { return m_richText; }
    void SetSupportRichText(bool v) { m_richText = v; }
    bool Wrap() const { return m_wrap; }
    void SetWrap(bool v) { m_wrap = v; }
    float LineSpacing() const { return m_lineSpacing; }
    void SetLineSpacing(float v) { m_lineSpacing = v; }

    // Lays the text out in a rectangle of screen pixels at `pixelsPerUnit` pixels per canvas
    // unit and appends its glyph quads. The returned layout's font size is in pixels. With no
    // font installed nothing is appended and the layout is empty. (Include
    // platform/render/Font.h to use the result.)
    TextLayout LayoutInRect(const Rect& pixelRect, float pixelsPerUnit, float alpha, std::vector<UiQuad>& out) const;
    void AppendQuads(const UiPlacement& placement, float alpha, std::vector<UiQuad>& out) const override;

private:
    std::string m_text;
    int m_fontSize = 14;
    TextAnchor m_alignment = TextAnchor::UpperLeft;
    bool m_bestFit = false;
    int m_minSize = 10;
    int m_maxSize = 40;
    bool m_richText = true;
    bool m_wrap = true;
    float m_lineSpacing = 1.0f;
};

}  // namespace eng
