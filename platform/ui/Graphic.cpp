/*
 * Registers the graphic types with their content fields and animatable properties, and turns
 * images and texts into screen-space quads for the renderer. AppendQuads first drops what would be
 * invisible, then works from the placement's screen bounds in pixels and appends to the caller's
 * list, which may already hold other graphics' quads. An image becomes one quad, or a grid of up
 * to nine when sliced; a text goes through the default font's layout and is faded afterwards.
 * Colours are stored as sRGB and converted to linear here, on the way out.
 */
#include "platform/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/AnimationProperties.h"
#include "platform/render/Font.h"
#include "platform/render/Frame.h"
#include "platform/render/RenderTypes.h"

namespace eng {

ENG_DEFINE_TYPE(Graphic, Component)
// Content names the image type "Image", the engine's own name for it.
const TypeInfo& UIImage::StaticType() {
    static TypeInfo* const info = detail::MakeTypeInfo<UIImage, Graphic>("Image");
    return *info;
}
// The comma expression runs StaticType during static initialisation, so the type info is made even
// if no other code mentions the class. Nothing reads the flag itself.
[[maybe_unused]] static const bool g_imageRegistered = (UIImage::StaticType(), true);
ENG_DEFINE_TYPE(Text, Graphic)

namespace {

// The casts are unchecked, so typeName must be the name of G itself. The four floats are r, g, b,
// a of the graphic's own colour; the tint stays untouched, so an animation and a control's
// transition can act on the same graphic.
template <class G>
void AddColor(const char* typeName) {
    AnimationProperties::Register(
        typeName, "color", 4,
        [](Component& c, const float* v) {
            static_cast<G&>(c).SetColor({v[0], v[1], v[2], v[3]});
        },
        [](const Component& c, float* v) {
            const Color& k = static_cast<const G&>(c).GetColor();
            v[0] = k.r;
            v[1] = k.g;
            v[2] = k.b;
            v[3] = k.a;
        });
}
[[maybe_unused]] const bool g_animated = [] {
    AddColor<Graphic>("Graphic");
    AddColor<UIImage>("Image");
    AddColor<Text>("Text");
    // Going through the setter clamps the animated value, so a curve that overshoots to 1.2 still
    // stores 1.
    AnimationProperties::Register(
        "Image", "fillAmount", 1, [](Component& c, const float* v) { static_cast<UIImage&>(c).SetFillAmount(v[0]); },
        [](const Component& c, float* v) { v[0] = static_cast<const UIImage&>(c).FillAmount(); });
    return true;
}();

// Relies on TextAnchor being declared row by row, three to a row: the remainder is the column and,
// in Vertical, the quotient is the row. MiddleRight is 5, so 5 % 3 = 2 gives Right and 5 / 3 = 1
// gives Middle. Reordering the enum breaks both.
TextAlignH Horizontal(TextAnchor a) {
    switch (static_cast<int>(a) % 3) {
        case 0: return TextAlignH::Left;
        case 1: return TextAlignH::Center;
        default: return TextAlignH::Right;
    }
}

TextAlignV Vertical(TextAnchor a) {
    switch (static_cast<int>(a) / 3) {
        case 0: return TextAlignV::Top;
        case 1: return TextAlignV::Middle;
        default: return TextAlignV::Bottom;
    }
}

// Length of a column of the placement's linear part: pixels per local unit along that axis.
float AxisScale(const UiPlacement& p, int axis) {
    // Taking the length keeps the scale and drops the rotation: a column of (0, 2) at a scale
    // factor of 1.5 gives 3.
    return glm::length(glm::vec2(p.toCanvas[axis][0], p.toCanvas[axis][1])) * p.scaleFactor;
}

}  // namespace

void Graphic::Reflect(TypeBuilder<Graphic>& t) {
    t.Field("m_color", &Graphic::m_color).Field("m_raycastTarget", &Graphic::m_raycastTarget);
}

// Group alpha touches only the a channel. Texts do not use this, because their runs may carry
// colours of their own.
glm::vec4 Graphic::DrawColor(float alpha) const {
    Color c = m_color * m_tint;
    c.a *= alpha;
    return SrgbToLinear(c.ToVec4());
}

void UIImage::Reflect(TypeBuilder<UIImage>& t) {
    t.Field("m_sprite", &UIImage::m_sprite)
        .Field("m_type", &UIImage::m_type)
        .Field("m_fillMethod", &UIImage::m_fillMethod)
        .Field("m_fillOrigin", &UIImage::m_fillOrigin)
        .Field("m_fillAmount", &UIImage::m_fillAmount)
        .Field("m_preserveAspect", &UIImage::m_preserveAspect)
        .Field("m_pixelsPerUnitMultiplier", &UIImage::m_pixelsPerUnitMultiplier);
}

void UIImage::AppendQuads(const UiPlacement& placement, float alpha, std::vector<UiQuad>& out) const {
    const glm::vec4 color = DrawColor(alpha);
    if (color.a <= 0.0f) return;
    // Clamped again although the setter does so, because Reflect binds the field directly and a
    // loaded value need not have passed through the setter.
    const float fill = Mathf::Clamp01(m_fillAmount);
    if (m_type == Type::Filled && fill <= 0.0f) return;

    const Texture2D* sprite = m_sprite.Get();
    const std::shared_ptr<Texture> texture = sprite ? sprite->RenderTexture() : nullptr;
    // A sprite that names nothing drawable (a region of a missing sheet) draws plain.
    if (!texture) sprite = nullptr;
    // A copy, since the aspect step below narrows the rect while the transform must stay as given.
    UiPlacement p = placement;
    if (m_preserveAspect && sprite && sprite->Width() > 0 && sprite->Height() > 0 && p.rect.width > 0 &&
        p.rect.height > 0) {
        // Shrink the long side around the rect's centre so the sprite keeps its proportions.
        const float spriteAspect = static_cast<float>(sprite->Width()) / static_cast<float>(sprite->Height());
        const float rectAspect = p.rect.width / p.rect.height;
        const Vector2 center = p.rect.Center();
        // A 200x100 sprite (aspect 2) in a 100x100 rect at the origin gets height 50, and y
        // becomes 50 - 25 = 25. The centre has to be read before this line changes the rect.
        if (spriteAspect > rectAspect) p.rect.height = p.rect.width / spriteAspect;
        else p.rect.width = p.rect.height * spriteAspect;
        p.rect.x = center.x - p.rect.width * 0.5f;
        p.rect.y = center.y - p.rect.height * 0.5f;
    }
    // Quads are axis-aligned: a rotated element draws as its bounds.
    const Rect bounds = p.ScreenBounds();
    if (bounds.width <= 0.0f || bounds.height <= 0.0f) return;

    UiQuad q;
    q.min = {bounds.x, bounds.y};
    q.max = {bounds.x + bounds.width, bounds.y + bounds.height};
    q.color = color;
    if (sprite) {
        q.texture = texture;
        q.uvMin = sprite->UvMin();
        q.uvMax = sprite->UvMax();
    }
    // Without a drawable sprite there is no border to slice by, so a sliced image falls through to
    // the single plain quad.
    if (m_type == Type::Sliced && sprite) {
        AppendSliced(q, *sprite, AxisScale(p, 0), AxisScale(p, 1), out);
        return;
    }
    // The quad keeps its full rectangle and UVs; only the amount and direction are passed along.
    // The enums need full qualification because UIImage's own FillMethod and FillOrigin members
    // hide the renderer's names. An origin other than 1 counts as left or bottom.
    if (m_type == Type::Filled) {
        q.fill = m_fillMethod == FillMethod::Vertical ? ::eng::FillMethod::Vertical : ::eng::FillMethod::Horizontal;
        q.fillOrigin = m_fillOrigin == 1 ? ::eng::FillOrigin::RightOrTop : ::eng::FillOrigin::LeftOrBottom;
        q.fillAmount = fill;
    }
    out.push_back(std::move(q));
}

// Cuts the quad into a 3x3 grid: corners keep the border's size, edges stretch along one axis and
// the middle along both.
void UIImage::AppendSliced(const UiQuad& whole, const Texture2D& sprite, float pixelsPerUnitX, float pixelsPerUnitY,
                           std::vector<UiQuad>& out) const {
    const Vector4 border = sprite.Border();  // left, bottom, right, top in sprite pixels
    // A zero or negative multiplier counts as 1, which also avoids dividing by zero. A 12-pixel
    // border with a multiplier of 2 at 3 screen pixels per unit is 12 / 2 * 3 = 18 pixels wide.
    const float perUnit = m_pixelsPerUnitMultiplier > 0.0f ? m_pixelsPerUnitMultiplier : 1.0f;
    // The border on screen; where the rect is too small for both sides they shrink together.
    float left = border.x / perUnit * pixelsPerUnitX, right = border.z / perUnit * pixelsPerUnitX;
    float bottom = border.y / perUnit * pixelsPerUnitY, top = border.w / perUnit * pixelsPerUnitY;
    const glm::vec2 size = whole.max - whole.min;
    // Borders of 30 and 10 in a width of 20 give k = 0.5, so they become 15 and 5 and meet with no
    // middle left. Each axis shrinks on its own.
    if (left + right > size.x && left + right > 0.0f) {
        const float k = size.x / (left + right);
        left *= k;
        right *= k;
    }
    if (bottom + top > size.y && bottom + top > 0.0f) {
        const float k = size.y / (bottom + top);
        bottom *= k;
        top *= k;
    }
    const float w = static_cast<float>(sprite.Width()), h = static_cast<float>(sprite.Height());
    const glm::vec2 uvSize = whole.uvMax - whole.uvMin;
    const float xs[4] = {whole.min.x, whole.min.x + left, whole.max.x - right, whole.max.x};
    const float ys[4] = {whole.min.y, whole.min.y + bottom, whole.max.y - top, whole.max.y};
    // The UV cuts use the sprite's full border, not the shrunk one, so a squeezed corner still
    // shows its whole picture. They are fractions of the sprite's own UV span, which keeps them
    // right for a region of a sheet: a border of 16 in a width of 64 cuts a quarter of the way in.
    const float us[4] = {whole.uvMin.x, whole.uvMin.x + uvSize.x * (w > 0 ? border.x / w : 0),
                         whole.uvMax.x - uvSize.x * (w > 0 ? border.z / w : 0), whole.uvMax.x};
    const float vs[4] = {whole.uvMin.y, whole.uvMin.y + uvSize.y * (h > 0 ? border.y / h : 0),
                         whole.uvMax.y - uvSize.y * (h > 0 ? border.w / h : 0), whole.uvMax.y};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            // Skips empty cells, such as those of a zero border or a middle squeezed away. With no
            // border at all, only the centre cell remains and equals the whole quad.
            if (xs[col + 1] <= xs[col] || ys[row + 1] <= ys[row]) continue;
            UiQuad q = whole;
            q.min = {xs[col], ys[row]};
            q.max = {xs[col + 1], ys[row + 1]};
            q.uvMin = {us[col], vs[row]};
            q.uvMax = {us[col + 1], vs[row + 1]};
            out.push_back(std::move(q));
        }
}

void Text::Reflect(TypeBuilder<Text>& t) {
    t.Field("m_text", &Text::m_text)
        .Field("m_fontSize", &Text::m_fontSize)
        .Field("m_alignment", &Text::m_alignment)
        .Field("m_bestFit", &Text::m_bestFit)
        .Field("m_minSize", &Text::m_minSize)
        .Field("m_maxSize", &Text::m_maxSize)
        .Field("m_richText", &Text::m_richText)
        .Field("m_wrap", &Text::m_wrap)
        .Field("m_lineSpacing", &Text::m_lineSpacing)
        .Method("SetText", &Text::SetText);
}

TextLayout Text::LayoutInRect(const Rect& pixelRect, float pixelsPerUnit, float alpha, std::vector<UiQuad>& out) const {
    if (m_text.empty()) return {};
    const std::shared_ptr<Font> font = Font::Default();
    if (!font) return {};
    TextStyle style;
    // Sizes are canvas units until here: 14 at 1.5 pixels per unit is laid out at 21 pixels. A
    // size below 1 counts as 1.
    style.fontSize = static_cast<float>(std::max(m_fontSize, 1)) * pixelsPerUnit;
    style.color = SrgbToLinear(m_color.ToVec4());
    style.horizontal = Horizontal(m_alignment);
    style.vertical = Vertical(m_alignment);
    style.bestFit = m_bestFit;
    style.minSize = static_cast<float>(std::max(m_minSize, 1)) * pixelsPerUnit;
    style.maxSize = static_cast<float>(std::max(m_maxSize, m_minSize)) * pixelsPerUnit;
    style.richText = m_richText;
    style.wrap = m_wrap;
    style.lineSpacing = m_lineSpacing;
    // Marks where this text's quads begin, so the fade below leaves earlier graphics' quads alone.
    const size_t first = out.size();
    TextLayout layout = font->Layout(m_text, pixelRect, style, out);
    // Rich-text colours replace the base colour per run; tint and group alpha still apply to all.
    glm::vec4 fade = SrgbToLinear(m_tint.ToVec4());
    fade.a *= alpha;
    for (size_t i = first; i < out.size(); ++i) out[i].color *= fade;
    return layout;
}

void Text::AppendQuads(const UiPlacement& placement, float alpha, std::vector<UiQuad>& out) const {
    // Tests the base colour, so a text whose own alpha is 0 draws nothing, rich-text colours
    // included.
    if ((m_color * m_tint).a * alpha <= 0.0f) return;
    const Rect bounds = placement.ScreenBounds();
    if (bounds.width <= 0.0f || bounds.height <= 0.0f) return;
    // The vertical scale sets the glyph size; stretching an element sideways widens the room for
    // its lines, not the letters.
    LayoutInRect(bounds, AxisScale(placement, 1), alpha, out);
}

}  // namespace eng
