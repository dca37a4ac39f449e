/*
 * Stacks the children of a group from top to bottom inside a given rectangle. Apply first collects
 * a minimum, preferred and flexible size per axis for each child that takes part, then settles
 * widths child by child, and finally shares out the height among all of them. Results are written
 * straight into the children's RectTransforms. On an axis the group does not control, a child
 * keeps its own size and is only positioned within its slot.
 */
#include "platform/ui/Layout.h"

#include <algorithm>
#include <vector>

#include "platform/content/Reflection.h"
#include "platform/core/GameObject.h"
#include "platform/render/Font.h"
#include "platform/ui/RectTransform.h"

namespace eng {

ENG_DEFINE_TYPE(LayoutElement, Component)
ENG_DEFINE_TYPE(VerticalLayoutGroup, Component)

void LayoutElement::Reflect(TypeBuilder<LayoutElement>& t) {
    t.Field("m_ignoreLayout", &LayoutElement::m_ignoreLayout)
        .Field("m_minWidth", &LayoutElement::m_minWidth)
        .Field("m_minHeight", &LayoutElement::m_minHeight)
        .Field("m_preferredWidth", &LayoutElement::m_preferredWidth)
        .Field("m_preferredHeight", &LayoutElement::m_preferredHeight)
        .Field("m_flexibleWidth", &LayoutElement::m_flexibleWidth)
        .Field("m_flexibleHeight", &LayoutElement::m_flexibleHeight);
}

void VerticalLayoutGroup::Reflect(TypeBuilder<VerticalLayoutGroup>& t) {
    t.Field("m_padding", &VerticalLayoutGroup::m_padding)
        .Field("m_spacing", &VerticalLayoutGroup::m_spacing)
        .Field("m_childAlignment", &VerticalLayoutGroup::m_childAlignment)
        .Field("m_childControlWidth", &VerticalLayoutGroup::m_childControlWidth)
        .Field("m_childControlHeight", &VerticalLayoutGroup::m_childControlHeight)
        .Field("m_childForceExpandWidth", &VerticalLayoutGroup::m_childForceExpandWidth)
        .Field("m_childForceExpandHeight", &VerticalLayoutGroup::m_childForceExpandHeight);
}

namespace {

struct Sizes {
    float min = 0, preferred = 0, flexible = 0;
};

struct Child {
    // Borrowed from the child object and used only during one Apply call; axis 0 is width and 1 is
    // height.
    RectTransform* rt;
    Sizes axis[2];
};

// What the object's own graphics ask for: a sprite's size in pixels, a text's unwrapped extent.
float ContentPreferred(const GameObject& object, int axis) {
    float preferred = 0.0f;
    if (const UIImage* image = object.GetComponent<UIImage>(); image && image->Enabled() && image->Sprite()) {
        const Texture2D* sprite = image->Sprite();
        preferred = std::max(preferred, static_cast<float>(axis == 0 ? sprite->Width() : sprite->Height()));
    }
    if (const Text* text = object.GetComponent<Text>(); text && text->Enabled() && !text->GetText().empty()) {
        if (const std::shared_ptr<Font> font = Font::Default()) {
            // Measured at the unscaled font size, so the result is in canvas units like the other
            // sizes.
            const glm::vec2 size = font->Measure(text->GetText(), static_cast<float>(std::max(text->FontSize(), 1)),
                                                 text->SupportRichText());
            preferred = std::max(preferred, size[axis]);
        }
    }
    return preferred;
}

Sizes SizesOf(const RectTransform& rt, const LayoutElement* le, int axis, bool control, bool forceExpand) {
    Sizes s;
    if (!control) {
        // Minimum equals preferred, so an uncontrolled child's slot never shrinks below its
        // present size, though forced expansion can still enlarge the slot.
        s.min = s.preferred = rt.SizeDelta()[axis];
    } else {
        // A layout element's values win where it gives them (not negative).
        const float min = le ? (axis == 0 ? le->MinWidth() : le->MinHeight()) : -1.0f;
        // The -1 stands for "not given": a missing preferred size falls back to the content's,
        // while missing minimum and flexible sizes become 0.
        const float preferred = le ? (axis == 0 ? le->PreferredWidth() : le->PreferredHeight()) : -1.0f;
        const float flexible = le ? (axis == 0 ? le->FlexibleWidth() : le->FlexibleHeight()) : -1.0f;
        s.min = std::max(min, 0.0f);
        // Preferred is kept at or above the minimum; the width clamp and the height interpolation
        // in Apply rely on that order.
        s.preferred = std::max(s.min, preferred >= 0.0f ? preferred : ContentPreferred(rt.GetGameObject(), axis));
        s.flexible = std::max(flexible, 0.0f);
    }
    if (forceExpand) s.flexible = std::max(s.flexible, 1.0f);
    return s;
}

// Places a child along one axis at `pos` from the group's left (x) or top (y) edge.
void SetAlongAxis(RectTransform& rt, int axis, float pos, float size) {
    // With both anchors on the parent's top-left corner, sizeDelta is the child's actual size and
    // the position is measured from that corner.
    rt.SetAnchorMin({0.0f, 1.0f});
    rt.SetAnchorMax({0.0f, 1.0f});
    Vector2 sizeDelta = rt.SizeDelta();
    sizeDelta[axis] = size;
    rt.SetSizeDelta(sizeDelta);
    Vector2 p = rt.AnchoredPosition();
    // The anchored position refers to the pivot and y points up, so downward offsets are negative.
    // With pos 10, size 40 and a pivot of 0.5, x becomes 30 and y becomes -30.
    p[axis] = axis == 0 ? pos + size * rt.Pivot().x : -pos - size * (1.0f - rt.Pivot().y);
    rt.SetAnchoredPosition(p);
}

}  // namespace

void VerticalLayoutGroup::Apply(const Rect& rect) const {
    std::vector<Child> children;
    for (const auto& object : GetGameObject().Children()) {
        if (!object->ActiveSelf() || object->IsDestroyPending()) continue;
        RectTransform* rt = object->GetComponent<RectTransform>();
        if (!rt) continue;
        const LayoutElement* le = object->GetComponent<LayoutElement>();
        // A disabled layout element counts as absent: its sizes and its ignore flag are dropped,
        // but the child still takes part.
        if (le && !le->Enabled()) le = nullptr;
        if (le && le->IgnoreLayout()) continue;
        Child c{rt, {}};
        c.axis[0] = SizesOf(*rt, le, 0, m_childControlWidth, m_childForceExpandWidth);
        c.axis[1] = SizesOf(*rt, le, 1, m_childControlHeight, m_childForceExpandHeight);
        children.push_back(c);
    }
    // Besides saving work, this keeps children.size() - 1 below from wrapping round on an unsigned
    // zero.
    if (children.empty()) return;

    // Both factors are 0, 0.5 or 1, the share of spare room placed before the child. LowerCenter
    // is 7, which gives column 0.5 and row 1.
    const float column = static_cast<float>(static_cast<int>(m_childAlignment) % 3) * 0.5f;
    const float row = static_cast<float>(static_cast<int>(m_childAlignment) / 3) * 0.5f;

    // Across: each child takes the inner width (clamped to its sizes) and is aligned in it.
    const float innerWidth = rect.width - m_padding.left - m_padding.right;
    for (Child& c : children) {
        const Sizes& s = c.axis[0];
        // A flexible child may take the whole inner width, others stop at their preferred one. In
        // a 200 wide group with padding of 10 on each side, a fixed child preferring 120 gets 120
        // of 180; centred, it starts at 10 + 30 = 40.
        const float required =
            std::clamp(innerWidth, s.min, s.flexible > 0 ? std::max(rect.width, s.min) : s.preferred);
        const float start = m_padding.left + (innerWidth - required) * column;
        if (m_childControlWidth) {
            SetAlongAxis(*c.rt, 0, start, required);
        } else {
            // The child keeps its width, and the alignment is applied again to the difference
            // between slot and child.
            const float width = c.rt->SizeDelta().x;
            SetAlongAxis(*c.rt, 0, start + (required - width) * column, width);
        }
    }

    // Down: preferred sizes, shrunk towards minimum when short of room, grown by flexibility
    // when there is room to spare; without flexibility the block is aligned instead.
    const float gaps = m_spacing * static_cast<float>(children.size() - 1);
    float totalMin = gaps, totalPreferred = gaps, totalFlexible = 0;
    for (const Child& c : children) {
        totalMin += c.axis[1].min;
        totalPreferred += c.axis[1].preferred;
        totalFlexible += c.axis[1].flexible;
    }
    const float innerHeight = rect.height - m_padding.top - m_padding.bottom;
    float pos = m_padding.top;
    float perFlexible = 0;
    const float surplus = innerHeight - totalPreferred;
    if (surplus > 0) {
        // Spare height goes out in proportion to flexibility: a surplus of 60 over flexible values
        // 1 and 2 adds 20 and 40.
        if (totalFlexible > 0) perFlexible = surplus / totalFlexible;
        else pos += surplus * row;
    }
    float towardsPreferred = 1.0f;
    // The test avoids dividing by zero when nothing can shrink. Two children with minimum 20,
    // preferred 60 and spacing 10 total 50 and 130; an inner height of 90 gives 0.5, so each gets
    // 40 and 40 + 10 + 40 fills it. Below the total minimum the factor stays 0, and the children
    // run past the bottom.
    if (totalPreferred > totalMin)
        towardsPreferred = Mathf::Clamp01((innerHeight - totalMin) / (totalPreferred - totalMin));
    for (Child& c : children) {
        const Sizes& s = c.axis[1];
        const float size = Mathf::LerpUnclamped(s.min, s.preferred, towardsPreferred) + s.flexible * perFlexible;
        if (m_childControlHeight) {
            SetAlongAxis(*c.rt, 1, pos, size);
        } else {
            const float height = c.rt->SizeDelta().y;
            SetAlongAxis(*c.rt, 1, pos + (size - height) * row, height);
        }
        // Advances by the slot, not by the child's own height, so an uncontrolled child smaller or
        // larger than its slot does not shift the ones after it.
        pos += size + m_spacing;
    }
}

}  // namespace eng
