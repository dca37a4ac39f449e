/*
 * Turns a camera description into matrices and converts points between world, viewport and screen
 * space. The pixel viewport comes first: it gives the aspect, the aspect gives the projection, and
 * the point conversions build on both. Screen conversions go through viewport coordinates, and
 * rays are made from unprojected points. Nothing is cached, so a changed camera field takes effect
 * on the next call.
 */
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/Frame.h"

namespace eng {

glm::mat4 CameraData::LookAt(const glm::vec3& eye, const glm::vec3& target, const glm::vec3& up) {
    return glm::lookAt(eye, target, up);
}

glm::mat4 CameraData::FromTransform(const glm::vec3& position, const glm::quat& rotation) {
    // The engine's cameras look along their +Z; GL view space looks down -Z.
    glm::mat4 world = glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation) *
                      glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f));
    // The Z mirror gives this view a negative determinant, which the renderer reads to choose the
    // front-face winding.
    return glm::inverse(world);
}

glm::vec3 CameraData::Position() const { return glm::vec3(glm::inverse(view)[3]); }

glm::vec3 CameraData::Forward() const {
    return glm::normalize(glm::vec3(glm::inverse(view) * glm::vec4(0.0f, 0.0f, -1.0f, 0.0f)));
}

// Rounds the edges rather than the size, so neighbouring viewports meet without a gap. On a 101
// pixel screen, halves become 0 to 51 and 51 to 101.
Rect CameraData::PixelRect(int w, int h) const {
    float x0 = std::clamp(viewport.x, 0.0f, 1.0f), y0 = std::clamp(viewport.y, 0.0f, 1.0f);
    float x1 = std::clamp(viewport.x + viewport.width, 0.0f, 1.0f),
          y1 = std::clamp(viewport.y + viewport.height, 0.0f, 1.0f);
    float px0 = std::round(x0 * w), py0 = std::round(y0 * h);
    return {px0, py0, std::max(0.0f, std::round(x1 * w) - px0), std::max(0.0f, std::round(y1 * h) - py0)};
}

float CameraData::AspectFor(int w, int h) const {
    if (aspect > 0.0f) return aspect;
    Rect r = PixelRect(w, h);
    return r.height > 0.0f ? r.width / r.height : 1.0f;
}

glm::mat4 CameraData::Projection(int w, int h) const {
    float a = AspectFor(w, h);
    const glm::mat4 projection = orthographic ? glm::ortho(-orthographicSize * a, orthographicSize * a,
                                                           -orthographicSize, orthographicSize, nearClip, farClip)
                                              : glm::perspective(glm::radians(fieldOfView), a, nearClip, farClip);
    if (lensShift == glm::vec2(0.0f)) return projection;
    // Applied after projection, the offset is scaled by clip w and survives the divide: a shift of
    // 0.25 moves NDC by 0.5, a quarter of the viewport.
    return glm::translate(glm::mat4(1.0f), glm::vec3(lensShift * 2.0f, 0.0f)) * projection;
}

glm::vec3 CameraData::WorldToViewportPoint(const glm::vec3& world, int w, int h) const {
    glm::vec4 viewPos = view * glm::vec4(world, 1.0f);
    glm::vec4 clip = Projection(w, h) * viewPos;
    // A point in the camera's own plane has no projection, so it reports the viewport centre
    // instead of dividing by zero.
    glm::vec2 ndc = std::abs(clip.w) > 1e-12f ? glm::vec2(clip) / clip.w : glm::vec2(0.0f);
    return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, -viewPos.z};
}

glm::vec3 CameraData::ViewportToWorldPoint(const glm::vec3& vp, int w, int h) const {
    float a = AspectFor(w, h);
    // Takes the lens shift off first, since the formulas below assume a centred projection.
    glm::vec2 ndc = glm::vec2(vp.x * 2.0f - 1.0f, vp.y * 2.0f - 1.0f) - lensShift * 2.0f;
    glm::vec3 viewPos;
    if (orthographic) {
        viewPos = {ndc.x * orthographicSize * a, ndc.y * orthographicSize, -vp.z};
    } else {
        float t = std::tan(glm::radians(fieldOfView) * 0.5f);
        viewPos = {ndc.x * vp.z * t * a, ndc.y * vp.z * t, -vp.z};
    }
    return glm::vec3(glm::inverse(view) * glm::vec4(viewPos, 1.0f));
}

glm::vec3 CameraData::WorldToScreenPoint(const glm::vec3& world, int w, int h) const {
    Rect r = PixelRect(w, h);
    glm::vec3 vp = WorldToViewportPoint(world, w, h);
    return {r.x + vp.x * r.width, r.y + vp.y * r.height, vp.z};
}

glm::vec3 CameraData::ScreenToWorldPoint(const glm::vec3& screen, int w, int h) const {
    Rect r = PixelRect(w, h);
    // The floor of one pixel avoids dividing by zero when the viewport is empty.
    glm::vec3 vp((screen.x - r.x) / std::max(r.width, 1.0f), (screen.y - r.y) / std::max(r.height, 1.0f), screen.z);
    return ViewportToWorldPoint(vp, w, h);
}

Ray CameraData::ScreenPointToRay(const glm::vec2& screen, int w, int h) const {
    glm::vec3 nearPoint = ScreenToWorldPoint({screen, nearClip}, w, h);
    if (orthographic) return {nearPoint, Forward()};
    // Two points on one pixel at different depths lie on the same line through the eye, so their
    // difference is the ray direction.
    glm::vec3 farPoint = ScreenToWorldPoint({screen, nearClip + 1.0f}, w, h);
    return {nearPoint, glm::normalize(farPoint - nearPoint)};
}

}  // namespace eng
