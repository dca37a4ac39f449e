/*
 * Evaluates a keyframed curve by bringing the time into the key range, finding the two keys around
 * it and blending them with a cubic Hermite polynomial. The binary searches in AddKey and Evaluate
 * rely on m_keys being sorted by time, which the constructor establishes and AddKey preserves.
 */
#include "platform/content/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace eng {

// The stable sort leaves keys with equal times in the order given, and the last of them decides
// the value at that time.
AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : m_keys(std::move(keys)) {
    std::stable_sort(m_keys.begin(), m_keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    // Both tangents equal the line's slope, which makes the cubic straight: from (0, 0) to (2, 10)
    // the slope is 5 and the value at 1 is 5. Equal times would divide by zero, so they get slope
    // 0.
    float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

int AnimationCurve::AddKey(const Keyframe& key) {
    // upper_bound puts a new key after existing ones of the same time, matching the constructor's
    // order.
    auto it =
        std::upper_bound(m_keys.begin(), m_keys.end(), key.time, [](float t, const Keyframe& k) { return t < k.time; });
    it = m_keys.insert(it, key);
    return static_cast<int>(it - m_keys.begin());
}

namespace {
float Wrap(float t, float start, float end, WrapMode mode) {
    float length = end - start;
    if (length <= 0) return start;
    switch (mode) {
        case WrapMode::Clamp: return std::clamp(t, start, end);
        case WrapMode::Loop: {
            float r = std::fmod(t - start, length);
            // fmod keeps the sign of its first argument, so times before the start need one more
            // length. Over 0 to 2, -0.5 becomes 1.5.
            if (r < 0) r += length;
            return start + r;
        }
        case WrapMode::PingPong: {
            // A full cycle is there and back, twice the length. Over 0 to 2, time 3 folds back to
            // 4 - 3 = 1.
            float r = std::fmod(t - start, 2 * length);
            if (r < 0) r += 2 * length;
            return start + (r <= length ? r : 2 * length - r);
        }
    }
    return t;
}
}  // namespace

float AnimationCurve::Evaluate(float time) const {
    if (m_keys.empty()) return 0;
    if (m_keys.size() == 1) return m_keys[0].value;
    const float start = m_keys.front().time, end = m_keys.back().time;
    // Only times strictly outside are wrapped, so a looping curve still gives its last key's value
    // exactly at the end.
    if (time < start) time = Wrap(time, start, end, preWrapMode);
    else if (time > end) time = Wrap(time, start, end, postWrapMode);
    auto it =
        std::upper_bound(m_keys.begin(), m_keys.end(), time, [](float t, const Keyframe& k) { return t < k.time; });
    if (it == m_keys.begin()) return m_keys.front().value;
    if (it == m_keys.end()) return m_keys.back().value;
    const Keyframe& k0 = *(it - 1);
    const Keyframe& k1 = *it;
    float dt = k1.time - k0.time;
    if (dt <= 0) return k1.value;
    // An infinite tangent on either side makes the segment a step, as curve editors author them.
    if (std::isinf(k0.outTangent) || std::isinf(k1.inTangent)) return k0.value;
    float s = (time - k0.time) / dt;
    float s2 = s * s, s3 = s2 * s;
    // The Hermite weights for start value, start tangent, end value and end tangent; halfway they
    // are 0.5, 0.125, 0.5 and -0.125. Tangents are slopes per unit of time, so they are scaled by
    // dt to fit s, which runs from 0 to 1.
    float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

}  // namespace eng
