#pragma once
// A chain of cubic Bezier segments on a scene object: anchors at 3k, the outgoing handle of
// anchor k at 3k+1 and the incoming handle of anchor k+1 at 3k+2. Evaluates by parameter or,
// with the length table built at creation, by share of the length (distributed evaluation).
#include <vector>

#include "platform/content/Reflection.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace PLGameplay {

class Spline : public eng::Component {
    ENG_OBJECT_TYPE(Spline)
public:
    enum class BezierControlPointMode : int { Free = 0, Aligned = 1, Mirrored = 2 };

    static void Reflect(eng::TypeBuilder<Spline>& t);

    void Awake() override;

    int ControlPointCount() const { return static_cast<int>(m_points.size()); }
    int CurveCount() const { return m_points.empty() ? 0 : (ControlPointCount() - 1) / 3; }
    bool Loop() const { return m_loop; }
    void SetLoop(bool value);
    // The stored list itself. After changing how many points it holds, call InitSpline() or
    // one of the editing operations so the modes and length table follow.
    std::vector<eng::Vector3>& Points() { return m_points; }
    const std::vector<eng::Vector3>& Points() const { return m_points; }
    void SetPoints(std::vector<eng::Vector3> points);
    std::vector<BezierControlPointMode>& Modes() { return m_modes; }

    eng::Vector3 GetControlPoint(int index) const;
    void SetControlPoint(int index, const eng::Vector3& point);
    BezierControlPointMode GetControlPointMode(int index) const;
    void SetControlPointMode(int index, BezierControlPointMode mode);

    eng::Vector3 GetPoint(float t) const;
    eng::Vector3 GetPointInternal(float t, bool distributedEvaluation) const;
    // The tangent at raw parameter t, in the space GetPoint answers in.
    eng::Vector3 GetVelocity(float t) const;
    float GetLengthApproximately(float startNormalizedT, float endNormalizedT, float accuracy) const;
    eng::Vector3 FindClosestPoint(const eng::Vector3& worldPos, float& normalizedT, float accuracy) const;
    void AddPointAtIndex(int point);

    bool IsInWorldSpace() const { return m_isInWorldSpace; }
    void SetInWorldSpace(bool world) { m_isInWorldSpace = world; }
    bool DistributedEvaluation() const { return m_distributedEvaluation; }
    void SetDistributedEvaluation(bool on) { m_distributedEvaluation = on; }
    const std::vector<float>& SegmentDistribution() const { return m_segmentDistribution; }

    void InitSpline();
    void Reset();
    // Builds the length table again from the points as they are now.
    void RecalculateDistribution() { CalculateDistribution(); }

    bool ShowDirection() const { return m_showDirection; }
    bool RenderWhenNotSelected() const { return m_renderWhenNotSelected; }
    eng::Color GetDirectionColour() const { return m_directionColour; }
    float GetDirectionScale() const { return m_directionScale; }
    int GetDirectionStepSize() const { return m_stepsPerCurve; }

    static float AccuracyToStepSize(float accuracy);

private:
    void CalculateDistribution();
    void EnforceMode(int index);
    void SetControlPointLocal(int index, const eng::Vector3& point);
    // Makes the mode list one entry per anchor (missing ones Free); false when the points do
    // not make at least one whole segment.
    bool Normalise(bool report);
    bool Evaluable() const { return m_points.size() >= 4; }
    static eng::Vector3 GetPoint(const eng::Vector3& p0, const eng::Vector3& p1, const eng::Vector3& p2,
                                 const eng::Vector3& p3, float t);
    static eng::Vector3 GetFirstDerivative(const eng::Vector3& p0, const eng::Vector3& p1, const eng::Vector3& p2,
                                           const eng::Vector3& p3, float t);

    std::vector<eng::Vector3> m_points;
    std::vector<BezierControlPointMode> m_modes;
    bool m_loop = false;
    bool m_distributedEvaluation = false;
    bool m_isInWorldSpace = false;
    bool m_showDirection = false;
    eng::Color m_directionColour{0, 1, 0, 1};
    int m_stepsPerCurve = 10;
    float m_directionScale = 0.5f;
    bool m_renderWhenNotSelected = false;
    std::vector<float> m_segmentDistribution;
    std::vector<float> m_distributionSums;  // running sums of the table, for the length mapping
};

ENG_ENUM(Spline::BezierControlPointMode, Free, Aligned, Mirrored)

}  // namespace PLGameplay
