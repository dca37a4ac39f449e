// The one place that sees both the camera component's plain view and the renderer's camera
// record: conversions go through the renderer's own maths so picking matches the picture.
#include "platform/graphics/CameraView.h"
#include "platform/render/Frame.h"

namespace eng {
namespace {
CameraData ToRender(const CameraView& v) {
    CameraData c;
    c.view = CameraData::FromTransform(v.position, v.rotation);
    c.fieldOfView = v.fieldOfView;
    c.nearClip = v.nearClip;
    c.farClip = v.farClip;
    c.orthographic = v.orthographic;
    c.orthographicSize = v.orthographicSize;
    c.viewport = v.viewport;
    return c;
}
}  // namespace

namespace cameramath {
Vector3 WorldToScreenPoint(const CameraView& v, const Vector3& world, int w, int h) {
    return ToRender(v).WorldToScreenPoint(world, w, h);
}
Vector3 ScreenToWorldPoint(const CameraView& v, const Vector3& screen, int w, int h) {
    return ToRender(v).ScreenToWorldPoint(screen, w, h);
}
Ray ScreenPointToRay(const CameraView& v, const Vector2& screen, int w, int h) {
    return ToRender(v).ScreenPointToRay(screen, w, h);
}
Vector3 WorldToViewportPoint(const CameraView& v, const Vector3& world, int w, int h) {
    return ToRender(v).WorldToViewportPoint(world, w, h);
}
Vector3 ViewportToWorldPoint(const CameraView& v, const Vector3& viewport, int w, int h) {
    return ToRender(v).ViewportToWorldPoint(viewport, w, h);
}
Rect PixelRect(const CameraView& v, int w, int h) { return ToRender(v).PixelRect(w, h); }
}  // namespace cameramath

}  // namespace eng
