/*
 * Keeps the enabled sprites in one shared list for drawing and works out a sprite's world box from
 * its transform and size.
 */
#include "platform/graphics/SpriteRenderer.h"

#include "platform/core/Transform.h"
#include "platform/graphics/ActiveSet.h"

namespace eng {

ENG_DEFINE_TYPE(SpriteRenderer, Component)
namespace {
ActiveSet<SpriteRenderer>& Sprites() {
    static ActiveSet<SpriteRenderer> set;
    return set;
}
}  // namespace

void SpriteRenderer::Reflect(TypeBuilder<SpriteRenderer>& t) {
    t.Field("sprite", &SpriteRenderer::m_sprite)
        .Field("color", &SpriteRenderer::m_color)
        .Field("size", &SpriteRenderer::m_size)
        .Field("material", &SpriteRenderer::m_material);
}

SpriteRenderer::~SpriteRenderer() { Sprites().Remove(m_activeSlot); }
void SpriteRenderer::OnEnable() { Sprites().Add(this, m_activeSlot); }
void SpriteRenderer::OnDisable() { Sprites().Remove(m_activeSlot); }
const std::vector<SpriteRenderer*>& SpriteRenderer::ActiveRenderers() { return Sprites().Items(); }

Bounds SpriteRenderer::Bounds() const {
    const Matrix4& m = GetTransform().LocalToWorldMatrix();
    const Vector3 half(m_size.x * 0.5f, m_size.y * 0.5f, 0.0f);
    // Each world half-extent sums the absolute shares of the local axes, so turning the quad
    // cannot cancel any of them: a 2 by 1 sprite turned 90 degrees about z has halves (1, 0.5) and
    // gets extents (0.5, 1, 0).
    Vector3 extents(0.0f);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) extents[row] += std::abs(m[col][row]) * half[col];
    return {Vector3(m[3]), extents};
}

}  // namespace eng
