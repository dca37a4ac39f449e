/*
 * Holds a line's points, width and colours and turns them into per-point positions, widths and
 * linear colours. Enabled lines sit in a process-wide set that ActiveRenderers exposes without
 * filtering by world. BuildStrip places the points first, then gives each a fraction of the line's
 * length, from which WidthAt and the colour blend take their values.
 */
#include "platform/graphics/LineRenderer.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/graphics/ActiveSet.h"

namespace eng {

ENG_DEFINE_TYPE(LineRenderer, Component)
namespace {
ActiveSet<LineRenderer>& Lines() {
    static ActiveSet<LineRenderer> set;
    return set;
}
}  // namespace

void LineRenderer::Reflect(TypeBuilder<LineRenderer>& t) {
    t.Field("positions", &LineRenderer::m_positions)
        .Field("useWorldSpace", &LineRenderer::m_useWorldSpace)
        .Field("widthCurve", &LineRenderer::m_widthCurve)
        .Field("widthMultiplier", &LineRenderer::m_widthMultiplier)
        .Field("startColor", &LineRenderer::m_startColor)
        .Field("endColor", &LineRenderer::m_endColor)
        .Field("material", &LineRenderer::m_material);
}

// Removing here as well keeps the set from holding a pointer to a line destroyed without being
// disabled.
LineRenderer::~LineRenderer() { Lines().Remove(m_activeSlot); }
void LineRenderer::OnEnable() { Lines().Add(this, m_activeSlot); }
void LineRenderer::OnDisable() { Lines().Remove(m_activeSlot); }
const std::vector<LineRenderer*>& LineRenderer::ActiveRenderers() { return Lines().Items(); }

// A negative count empties the line; growing keeps the existing points and puts new ones at the
// origin.
void LineRenderer::SetPositionCount(int count) {
    m_positions.resize(static_cast<size_t>(std::max(0, count)), Vector3(0));
}

Vector3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= PositionCount()) return Vector3(0);
    return m_positions[static_cast<size_t>(index)];
}

void LineRenderer::SetPosition(int index, const Vector3& p) {
    if (index < 0 || index >= PositionCount()) {
        Log::Error("LineRenderer '" + Name() + "': SetPosition index " + std::to_string(index) + " outside 0.." +
                   std::to_string(PositionCount() - 1));
        return;
    }
    m_positions[static_cast<size_t>(index)] = p;
}

void LineRenderer::SetWidth(float width) {
    // An empty curve counts as 1 in WidthAt, so the multiplier alone sets the width along the
    // whole line.
    m_widthCurve = AnimationCurve();
    m_widthMultiplier = width;
}

float LineRenderer::WidthAt(float t) const {
    const float curve = m_widthCurve.Length() == 0 ? 1.0f : m_widthCurve.Evaluate(t);
    return std::max(0.0f, curve * m_widthMultiplier);
}

void LineRenderer::BuildStrip(std::vector<Vector3>& points, std::vector<float>& widths,
                              std::vector<Vector4>& colors) const {
    points.clear();
    widths.clear();
    colors.clear();
    const Matrix4* toWorld = m_useWorldSpace ? nullptr : &GetTransform().LocalToWorldMatrix();
    float total = 0.0f;
    // The full length must be known before any fraction can be computed, hence two passes. It is
    // measured after the transform, so the object's scale counts.
    for (size_t i = 0; i < m_positions.size(); ++i) {
        Vector3 p = toWorld ? Vector3(*toWorld * Vector4(m_positions[i], 1.0f)) : m_positions[i];
        if (i > 0) total += glm::length(p - points.back());
        points.push_back(p);
    }
    const glm::vec4 start = ToLinear(m_startColor), end = ToLinear(m_endColor);
    // Points at x = 0, 1 and 4 get t = 0, 0.25 and 1, so width and colour follow distance rather
    // than index.
    float along = 0.0f;
    for (size_t i = 0; i < points.size(); ++i) {
        if (i > 0) along += glm::length(points[i] - points[i - 1]);
        // Coincident points (a rope at rest) fall back to spacing by index.
        float t = total > 1e-6f
                      ? along / total
                      : (points.size() > 1 ? static_cast<float>(i) / static_cast<float>(points.size() - 1) : 0.0f);
        widths.push_back(WidthAt(t));
        colors.push_back(start + (end - start) * t);
    }
}

}  // namespace eng
