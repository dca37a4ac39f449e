#pragma once
// Layout: a vertical group that stacks its active children in sibling order, and the per-child
// sizes it reads.
#include "platform/core/Component.h"
#include "platform/ui/Graphic.h"

namespace eng {

struct RectOffset {
    float left = 0, right = 0, top = 0, bottom = 0;
    static void Reflect(StructBuilder<RectOffset>& s) {
        s.Field("left", &RectOffset::left)
            .Field("right", &RectOffset::right)
            .Field("top", &RectOffset::top)
            .Field("bottom", &RectOffset::bottom);
    }
};

// Sizes a layout group uses for a child whose size it controls (negative: not given).
class LayoutElement final : public Component {
    ENG_OBJECT_TYPE(LayoutElement)
public:
    static void Reflect(TypeBuilder<LayoutElement>& t);

    bool IgnoreLayout() const { return m_ignoreLayout; }
    void SetIgnoreLayout(bool v) { m_ignoreLayout = v; }
    float MinWidth() const { return m_minWidth; }
    float MinHeight() const { return m_minHeight; }
    float PreferredWidth() const { return m_preferredWidth; }
    float PreferredHeight() const { return m_preferredHeight; }
    float FlexibleWidth() const { return m_flexibleWidth; }
    float FlexibleHeight() const { return m_flexibleHeight; }
    void SetMinWidth(float v) { m_minWidth = v; }
    void SetMinHeight(float v) { m_minHeight = v; }
    void SetPreferredWidth(float v) { m_preferredWidth = v; }
    void SetPreferredHeight(float v) { m_preferredHeight = v; }
    void SetFlexibleWidth(float v) { m_flexibleWidth = v; }
    void SetFlexibleHeight(float v) { m_flexibleHeight = v; }

private:
    bool m_ignoreLayout = false;
    float m_minWidth = -1, m_minHeight = -1;
    float m_preferredWidth = -1, m_preferredHeight = -1;
    float m_flexibleWidth = -1, m_flexibleHeight = -1;
};

// Stacks the active children (with a RectTransform, not ignoring layout) top to bottom inside
// the padding, `spacing` apart. A controlled size comes from the child's LayoutElement (min,
// preferred, flexible) where it gives one, else from its content (an image's sprite size, a
// text's unwrapped extent; otherwise 0); an uncontrolled one is the child's current size. Force-expand makes every child flexible on that axis. Space left over is shared by
// flexibility, else the block is placed by the child alignment; too little space shrinks
// controlled heights from preferred towards minimum. The group sets the children's anchors to
// its top-left corner and their size delta and anchored position; it runs as the UI lays out
// (each frame before hit-testing and again before drawing), parents before children.
class VerticalLayoutGroup final : public Component {
    ENG_OBJECT_TYPE(VerticalLayoutGroup)
public:
    static void Reflect(TypeBuilder<VerticalLayoutGroup>& t);

    const RectOffset& Padding() const { return m_padding; }
    void SetPadding(const RectOffset& p) { m_padding = p; }
    float Spacing() const { return m_spacing; }
    void SetSpacing(float s) { m_spacing = s; }
    TextAnchor ChildAlignment() const { return m_childAlignment; }
    void SetChildAlignment(TextAnchor a) { m_childAlignment = a; }
    bool ChildControlWidth() const { return m_childControlWidth; }
    bool ChildControlHeight() const { return m_childControlHeight; }
    bool ChildForceExpandWidth() const { return m_childForceExpandWidth; }
    bool ChildForceExpandHeight() const { return m_childForceExpandHeight; }
    void SetChildControlWidth(bool v) { m_childControlWidth = v; }
    void SetChildControlHeight(bool v) { m_childControlHeight = v; }
    void SetChildForceExpandWidth(bool v) { m_childForceExpandWidth = v; }
    void SetChildForceExpandHeight(bool v) { m_childForceExpandHeight = v; }

    // Places the children inside `rect`, this object's own rectangle in canvas units.
    void Apply(const Rect& rect) const;

private:
    RectOffset m_padding;
    float m_spacing = 0.0f;
    TextAnchor m_childAlignment = TextAnchor::UpperLeft;
    bool m_childControlWidth = true;
    bool m_childControlHeight = true;
    bool m_childForceExpandWidth = true;
    bool m_childForceExpandHeight = true;
};

}  // namespace eng
