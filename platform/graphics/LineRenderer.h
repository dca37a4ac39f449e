#pragma once
// A polyline drawn as a camera-facing ribbon (the hose's rope). Width along the line is
// widthCurve(t) x widthMultiplier and colour runs from startColor to endColor, with t the
// fraction of the line's length up to each point.
#include <vector>

#include "platform/content/AnimationCurve.h"
#include "platform/content/Reflection.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/graphics/Assets.h"

namespace eng {

class LineRenderer final : public Component {
    ENG_OBJECT_TYPE(LineRenderer)
public:
    static void Reflect(TypeBuilder<LineRenderer>& t);
    ~LineRenderer() override;

    int PositionCount() const { return static_cast<int>(m_positions.size()); }
    // Grows with points at the origin or drops the last ones.
    void SetPositionCount(int count);
    Vector3 GetPosition(int index) const;
    // Ignored (logged) outside 0..PositionCount()-1.
    void SetPosition(int index, const Vector3& p);
    void SetPositions(const std::vector<Vector3>& points) { m_positions = points; }
    const std::vector<Vector3>& Positions() const { return m_positions; }
    // Points are in world space, or in the transform's space when false.
    bool UseWorldSpace() const { return m_useWorldSpace; }
    void SetUseWorldSpace(bool world) { m_useWorldSpace = world; }

    const AnimationCurve& WidthCurve() const { return m_widthCurve; }
    void SetWidthCurve(const AnimationCurve& curve) { m_widthCurve = curve; }
    float WidthMultiplier() const { return m_widthMultiplier; }
    void SetWidthMultiplier(float w) { m_widthMultiplier = w; }
    // Sets a constant width (a flat curve of 1 times `width`).
    void SetWidth(float width);
    Color StartColor() const { return m_startColor; }
    void SetStartColor(const Color& c) { m_startColor = c; }
    Color EndColor() const { return m_endColor; }
    void SetEndColor(const Color& c) { m_endColor = c; }
    MaterialAsset* SharedMaterial() const { return m_material.Get(); }
    void SetSharedMaterial(MaterialAsset* m) { m_material = m; }

    // The width at fraction t (0..1) of the line: the curve (1 when it has no keys) times the multiplier.
    float WidthAt(float t) const;
    // Fills world points, per-point widths and linear colours; reuses the vectors' memory.
    void BuildStrip(std::vector<Vector3>& points, std::vector<float>& widths, std::vector<Vector4>& colors) const;

    void OnEnable() override;
    void OnDisable() override;
    static const std::vector<LineRenderer*>& ActiveRenderers();

private:
    std::vector<Vector3> m_positions;
    bool m_useWorldSpace = true;
    AnimationCurve m_widthCurve;
    float m_widthMultiplier = 0.1f;
    Color m_startColor = Color::White();
    Color m_endColor = Color::White();
    Ref<MaterialAsset> m_material;
    int m_activeSlot = -1;
};

}  // namespace eng
