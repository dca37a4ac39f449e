/*
 * Evaluates a chain of cubic Bezier curves kept as one flat list, where points 0, 3, 6 and so on
 * are anchors, the points between them are handles, and neighbouring curves share an anchor.
 * Points are stored in local space; m_isInWorldSpace makes GetPoint and GetVelocity convert on the
 * way out and SetControlPoint on the way in. Edits of single points end in EnforceMode, which
 * keeps the handles around an anchor in line with its mode. CalculateDistribution measures the
 * curves, and GetPointInternal uses the resulting tables to give longer curves a larger part of
 * the 0 to 1 range.
 */
#include "toolkit/Spline.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"

ENG_DEFINE_TYPE(PLGameplay::Spline, eng::Component)

namespace PLGameplay {

using eng::Vector3;

void Spline::Reflect(eng::TypeBuilder<Spline>& t) {
    t.Field("m_points", &Spline::m_points)
        .Field("m_modes", &Spline::m_modes)
        .Field("m_loop", &Spline::m_loop)
        .Field("m_distributedEvaluation", &Spline::m_distributedEvaluation)
        .Field("m_isInWorldSpace", &Spline::m_isInWorldSpace)
        .Field("m_showDirection", &Spline::m_showDirection)
        .Field("m_directionColour", &Spline::m_directionColour)
        .Field("m_stepsPerCurve", &Spline::m_stepsPerCurve)
        .Field("m_directionScale", &Spline::m_directionScale)
        .Field("m_renderWhenNotSelected", &Spline::m_renderWhenNotSelected);
}

void Spline::Awake() {
    // Default points come first, so that an empty spline is filled before Normalise would report
    // it; the tables are measured last, from the final points.
    InitSpline();
    Normalise(true);
    CalculateDistribution();
}

bool Spline::Normalise(bool report) {
    const size_t count = m_points.size();
    // Valid counts are 4, 7, 10 and so on, since each further curve adds two handles and an
    // anchor.
    const bool whole = count >= 4 && (count - 1) % 3 == 0;
    if (!whole && report)
        eng::Log::Error(GetGameObject().Path() + ": Spline: m_points: " + std::to_string(count) +
                        " points; a spline needs 3n + 1 of them (at least 4)");
    const size_t anchors = count >= 4 ? static_cast<size_t>(CurveCount()) + 1 : 0;
    if (anchors && m_modes.size() != anchors) {
        if (report)
            eng::Log::Error(GetGameObject().Path() + ": Spline: m_modes: " + std::to_string(m_modes.size()) +
                            " entries for " + std::to_string(anchors) + " anchors; missing ones are Free");
        // Surplus entries are cut as well. EnforceMode takes the last entry as the last anchor, so
        // the size must match.
        m_modes.resize(anchors, BezierControlPointMode::Free);
    }
    // True also for a count such as 5, which has a usable first curve and a point left over.
    return count >= 4;
}

void Spline::SetPoints(std::vector<Vector3> points) {
    m_points = std::move(points);
    Normalise(false);
    CalculateDistribution();
}

void Spline::InitSpline() {
    if (m_points.empty()) Reset();
}

void Spline::Reset() {
    m_points = {Vector3(1, 0, 0), Vector3(2, 0, 0), Vector3(3, 0, 0), Vector3(4, 0, 0)};
    m_modes = {BezierControlPointMode::Free, BezierControlPointMode::Free};
    CalculateDistribution();
}

// The result is the stored local point, even when m_isInWorldSpace is set.
Vector3 Spline::GetControlPoint(int index) const {
    if (index < 0 || index >= ControlPointCount()) {
        eng::Log::Error("Spline::GetControlPoint: index " + std::to_string(index) + " outside 0.." +
                        std::to_string(ControlPointCount() - 1));
        return Vector3(0);
    }
    return m_points[static_cast<size_t>(index)];
}

void Spline::SetControlPoint(int index, const Vector3& point) {
    if (index < 0 || index >= ControlPointCount()) {
        eng::Log::Error("Spline::SetControlPoint: index " + std::to_string(index) + " outside 0.." +
                        std::to_string(ControlPointCount() - 1));
        return;
    }
    SetControlPointLocal(index, m_isInWorldSpace ? GetTransform().InverseTransformPoint(point) : point);
}

// Moving an anchor carries its handles along by the same amount, which keeps the bend around it.
// In a loop the first and last points are one place: with 7 points, moving point 0 shifts handles
// 1 and 5 and sets point 6 to the same position.
void Spline::SetControlPointLocal(int index, const Vector3& point) {
    const int count = ControlPointCount();
    auto at = [this](int i) -> Vector3& { return m_points[static_cast<size_t>(i)]; };
    if (index % 3 == 0 && count >= 4) {
        // Taken before the anchor is written; afterwards the difference would be zero.
        const Vector3 delta = point - at(index);
        if (m_loop) {
            if (index == 0) {
                at(1) += delta;
                at(count - 2) += delta;
                at(count - 1) = point;
            } else if (index == count - 1) {
                at(0) = point;
                at(1) += delta;
                at(index - 1) += delta;
            } else {
                at(index - 1) += delta;
                at(index + 1) += delta;
            }
        } else {
            if (index > 0) at(index - 1) += delta;
            if (index + 1 < count) at(index + 1) += delta;
        }
    }
    at(index) = point;
    EnforceMode(index);
}

Spline::BezierControlPointMode Spline::GetControlPointMode(int index) const {
    // Maps a point to its anchor: 0 and 1 give 0, while 2, 3 and 4 give 1. Index -1 would also
    // give 0, so negatives are tested separately.
    const size_t m = static_cast<size_t>((index + 1) / 3);
    if (index < 0 || m >= m_modes.size()) {
        eng::Log::Error("Spline::GetControlPointMode: index " + std::to_string(index) + " has no anchor");
        return BezierControlPointMode::Free;
    }
    return m_modes[m];
}

void Spline::SetControlPointMode(int index, BezierControlPointMode mode) {
    const size_t m = static_cast<size_t>((index + 1) / 3);
    if (index < 0 || index >= ControlPointCount() || m >= m_modes.size()) {
        eng::Log::Error("Spline::SetControlPointMode: index " + std::to_string(index) + " has no anchor");
        return;
    }
    m_modes[m] = mode;
    // The two ends of a loop are the same anchor and must share one mode.
    if (m_loop) {
        if (m == 0) m_modes.back() = mode;
        else if (m == m_modes.size() - 1) m_modes.front() = mode;
    }
    EnforceMode(index);
}

// Writing point 0 back to itself shifts no handle, but it copies the point onto the last one and
// enforces the mode there. Switching the loop off changes only the flag.
void Spline::SetLoop(bool value) {
    m_loop = value;
    if (!value || m_points.size() < 4 || m_modes.empty()) return;
    m_modes.back() = m_modes.front();
    // The stored point is local: closing the loop must not pass it through the world-space
    // conversion SetControlPoint applies.
    SetControlPointLocal(0, m_points[0]);
}

// Holds one handle still and moves the opposite one through the anchor. Free anchors are left
// alone.
void Spline::EnforceMode(int index) {
    const int count = ControlPointCount();
    const int m = (index + 1) / 3;
    if (count < 4 || m < 0 || static_cast<size_t>(m) >= m_modes.size()) return;
    const BezierControlPointMode mode = m_modes[static_cast<size_t>(m)];
    if (mode == BezierControlPointMode::Free) return;
    // The end anchors of an open spline have a handle on one side only, so there is nothing to
    // match.
    if (!m_loop && (m == 0 || static_cast<size_t>(m) == m_modes.size() - 1)) return;
    const int middle = m * 3;
    int fixed, enforced;
    // The handle just edited is the one held still: index 4 keeps 4 and moves 2, index 2 keeps 2
    // and moves 4. For the anchor itself, index 3, the handle before it is kept.
    if (index > middle) {
        // Past either end the index wraps to the handle on the other side of the joint, skipping
        // the doubled anchor: with 7 points, 7 becomes 1 and -1 becomes 5.
        fixed = middle + 1 >= count ? 1 : middle + 1;
        enforced = middle - 1 < 0 ? count - 2 : middle - 1;
    } else {
        fixed = middle - 1 < 0 ? count - 2 : middle - 1;
        enforced = middle + 1 >= count ? 1 : middle + 1;
    }
    auto at = [this](int i) -> Vector3& { return m_points[static_cast<size_t>(i)]; };
    // With the anchor at x 3 and the fixed handle at 4, the other lands at 2. Aligned keeps that
    // direction but the moved handle's own distance, so one that was 2.5 away goes to 0.5.
    Vector3 tangent = at(middle) - at(fixed);
    if (mode == BezierControlPointMode::Aligned)
        tangent = eng::Vec3::Normalized(tangent) * glm::distance(at(middle), at(enforced));
    at(enforced) = at(middle) + tangent;
}

// Splits a curve counted from 1, whose end anchor is p; a number outside the spline changes
// nothing. The new anchor lies midway between the two old anchors, not on the curve, so the shape
// changes.
void Spline::AddPointAtIndex(int point) {
    const int count = ControlPointCount();
    const int p = 3 * point;
    if (point < 1 || p > count - 1) return;
    const Vector3 mid = (m_points[static_cast<size_t>(p - 3)] + m_points[static_cast<size_t>(p)]) * 0.5f;
    const Vector3 x(1, 0, 0);
    // Inserting before the curve's second handle leaves each old handle beside its own anchor: for
    // p 3 the order becomes 0, 1, three new points, 2, 3.
    m_points.insert(m_points.begin() + (p - 1), {mid - x, mid, mid + x});
    m_modes.push_back(m_modes.empty() ? BezierControlPointMode::Free : m_modes.back());
    EnforceMode(ControlPointCount() - 4);
    if (m_loop) {
        m_points.back() = m_points.front();
        m_modes.back() = m_modes.front();
        EnforceMode(0);
    }
    // The table has one entry per segment; a stale one would be read past its end.
    CalculateDistribution();
}

// The four weights add up to 1; at t 0.5 they are 1/8, 3/8, 3/8 and 1/8. Clamping keeps the result
// from running past the end points.
Vector3 Spline::GetPoint(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    const float u = 1.0f - t;
    return u * u * u * p0 + 3.0f * u * u * t * p1 + 3.0f * u * t * t * p2 + t * t * t * p3;
}

// At t 0 this is three times p1 - p0, so a handle lying on its anchor gives zero there.
Vector3 Spline::GetFirstDerivative(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3,
                                   float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    const float u = 1.0f - t;
    return 3.0f * u * u * (p1 - p0) + 6.0f * u * t * (p2 - p1) + 3.0f * t * t * (p3 - p2);
}

Vector3 Spline::GetPointInternal(float t, bool distributedEvaluation) const {
    if (!Evaluable()) return m_points.empty() ? Vector3(0) : m_points.front();
    const int n = CurveCount();
    size_t i;
    float s;
    // Handled apart so the end is exactly the last point and no curve beyond the last is indexed.
    if (t >= 1.0f) {
        i = static_cast<size_t>(3 * (n - 1));
        s = 1.0f;
    } else {
        // NaN would pass through the clamp, and converting it to an int is undefined.
        if (!(t == t)) t = 0.0f;  // NaN
        float tp = t;
        const size_t tableSize = m_segmentDistribution.size();
        // Without one entry per curve the tables are ignored and every curve gets an equal part of
        // the range.
        if (distributedEvaluation && tableSize == static_cast<size_t>(n)) {
            // Each curve covers w of the plain parameter but d[k] of the length. Shares 0.25 and
            // 0.75 with t 0.5 pick k 1, a third of the way in, so tp is about 0.667. Only the
            // split between curves follows length; inside a curve the speed still varies.
            const float w = 1.0f / static_cast<float>(n);
            const float* d = m_segmentDistribution.data();
            if (n == 1) {
                tp = t;
            } else if (t <= d[0]) {
                tp = d[0] > 0.0f ? w * (t / d[0]) : 0.0f;
            } else {
                // The first k whose running sum reaches t (the last segment at most).
                const float* sums = m_distributionSums.data();
                // The search starts at the second sum because the first curve was dealt with
                // above. Rounding can leave the last sum below t, and the minimum then keeps k on
                // the last curve.
                const size_t k = std::min<size_t>(static_cast<size_t>(std::lower_bound(sums + 1, sums + n, t) - sums),
                                                  static_cast<size_t>(n - 1));
                const float prev = sums[k - 1];
                const float local = d[k] > 0.0f ? (t - prev) / d[k] : 0.0f;
                tp = w * static_cast<float>(k) + w * local;
            }
        }
        tp = std::clamp(tp, 0.0f, 1.0f);
        const float x = tp * static_cast<float>(n);
        const float whole = std::floor(x);
        // tp can still be 1 here, which would name curve n; the minimum gives the last curve with
        // s at 1.
        const int seg = std::min(static_cast<int>(whole), n - 1);
        i = static_cast<size_t>(3 * seg);
        s = x - static_cast<float>(seg);
    }
    return GetPoint(m_points[i], m_points[i + 1], m_points[i + 2], m_points[i + 3], s);
}

Vector3 Spline::GetPoint(float t) const {
    const Vector3 local = GetPointInternal(t, m_distributedEvaluation);
    return m_isInWorldSpace ? GetTransform().TransformPoint(local) : local;
}

// The derivative is taken over the single curve's own 0 to 1, not over the whole spline, so its
// size does not grow with the number of curves.
Vector3 Spline::GetVelocity(float t) const {
    if (!Evaluable()) return Vector3(0);
    const int n = CurveCount();
    size_t i;
    float s;
    if (t >= 1.0f) {
        i = static_cast<size_t>(3 * (n - 1));
        s = 1.0f;
    } else {
        if (!(t == t)) t = 0.0f;
        const float x = std::clamp(t, 0.0f, 1.0f) * static_cast<float>(n);
        const int seg = std::min(static_cast<int>(std::floor(x)), n - 1);
        i = static_cast<size_t>(3 * seg);
        s = x - static_cast<float>(seg);
    }
    const Vector3 local = GetFirstDerivative(m_points[i], m_points[i + 1], m_points[i + 2], m_points[i + 3], s);
    // Converted as a vector, because the object's position must not be added to a velocity.
    return m_isInWorldSpace ? GetTransform().TransformVector(local) : local;
}

// The number of steps wanted becomes a step size: 100 gives 0.01. Zero, negative and NaN give the
// coarsest step, 0.2, and values above 1000 stop at 0.001.
float Spline::AccuracyToStepSize(float accuracy) {
    if (!(accuracy > 0.0f)) return 0.2f;
    return std::clamp(1.0f / accuracy, 0.001f, 0.2f);
}

// Adds up straight chords, so a bend comes out slightly short. It reads the plain parameter
// because CalculateDistribution builds the tables from these lengths. The ends may come in either
// order.
float Spline::GetLengthApproximately(float startNormalizedT, float endNormalizedT, float accuracy) const {
    const float step = AccuracyToStepSize(accuracy);
    const float a = std::max(std::min(startNormalizedT, endNormalizedT), 0.0f);
    const float b = std::min(std::max(startNormalizedT, endNormalizedT), 1.0f);
    const float dt = (b - a) * step;
    Vector3 prev = GetPointInternal(a, false);
    float sum = 0.0f;
    for (float t = a + dt; t < b; t += dt) {
        const Vector3 p = GetPointInternal(t, false);
        sum += glm::distance(p, prev);
        prev = p;
        if (t + dt <= t) break;  // a range too small for float steps would never end
    }
    return sum + glm::distance(prev, GetPointInternal(b, false));
}

// Returns the best of the sampled points without refining between them, so accuracy sets how close
// it gets. Squared distances are enough for comparing, and of equal ones the first is kept.
// normalizedT stays -1 if no distance is below infinity, as with a NaN position.
Vector3 Spline::FindClosestPoint(const Vector3& worldPos, float& normalizedT, float accuracy) const {
    normalizedT = -1.0f;
    Vector3 result(0);
    float best = std::numeric_limits<float>::infinity();
    const float step = AccuracyToStepSize(accuracy);
    float t = 0.0f;
    do {
        const Vector3 p = GetPoint(t);
        const Vector3 d = worldPos - p;
        const float dist = glm::dot(d, d);
        if (dist < best) {
            best = dist;
            normalizedT = t;
            result = p;
        }
        t += step;
    } while (t < 1.0f);
    return result;
}

void Spline::CalculateDistribution() {
    m_segmentDistribution.clear();
    m_distributionSums.clear();
    // Empty tables make GetPointInternal fall back to the plain parameter.
    if (!Evaluable()) return;
    const int n = CurveCount();
    m_segmentDistribution.resize(static_cast<size_t>(n));
    // Curves of length 2 and 6 get shares 0.25 and 0.75. The whole is measured in coarser steps
    // than its parts, so the shares may not add up to exactly 1.
    const float total = GetLengthApproximately(0.0f, 1.0f, 100.0f);
    for (int i = 0; i < n; ++i) {
        const float a = static_cast<float>(i) / static_cast<float>(n);
        const float b = static_cast<float>(i + 1) / static_cast<float>(n);
        // A curve of no length has no shares; spread the parameter evenly instead of dividing by 0.
        m_segmentDistribution[static_cast<size_t>(i)] =
            total > 0.0f ? GetLengthApproximately(a, b, 100.0f) / total : 1.0f / static_cast<float>(n);
    }
    // Running sums, here 0.25 and 1, rise along the spline, which the binary search in
    // GetPointInternal depends on.
    m_distributionSums.resize(static_cast<size_t>(n));
    float acc = 0.0f;
    for (int i = 0; i < n; ++i) {
        acc += m_segmentDistribution[static_cast<size_t>(i)];
        m_distributionSums[static_cast<size_t>(i)] = acc;
    }
}

}  // namespace PLGameplay
