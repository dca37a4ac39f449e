/*
 * Keeps the enabled cameras in one process-wide set and turns each into a plain CameraView, from
 * which both frame collection and the point conversions work. Enabling a camera stamps it with a
 * rising number and puts it in the set; disabling takes it out. Queries walk that set, filter by
 * world, and either pick one camera or order them by depth. Conversions build a new view and read
 * the screen size on each call, so changed fields count at once.
 */
#include "platform/graphics/Camera.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/graphics/ActiveSet.h"

namespace eng {

ENG_DEFINE_TYPE(Camera, Component)
namespace {
// A function-local static is built on first use, so it does not depend on initialisation order
// across source files.
ActiveSet<Camera>& Cameras() {
    static ActiveSet<Camera> set;
    return set;
}
uint64_t g_enableCounter = 0;

// A null world means no filter. The stable sort leaves cameras of equal depth in the set's order.
std::vector<Camera*> SortedCameras(const World* world) {
    std::vector<Camera*> out;
    for (Camera* c : Cameras().Items())
        if (!world || c->GetWorld() == world) out.push_back(c);
    std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->Depth() < b->Depth(); });
    return out;
}
}  // namespace

void Camera::Reflect(TypeBuilder<Camera>& t) {
    t.Field("fieldOfView", &Camera::m_fieldOfView)
        .Field("nearClipPlane", &Camera::m_nearClip)
        .Field("farClipPlane", &Camera::m_farClip)
        .Field("orthographic", &Camera::m_orthographic)
        .Field("orthographicSize", &Camera::m_orthographicSize)
        .Field("backgroundColor", &Camera::m_backgroundColor)
        .Field("clearFlags", &Camera::m_clearFlags)
        .Field("rect", &Camera::m_rect)
        .Field("depth", &Camera::m_depth)
        .Field("cullingMask", &Camera::m_cullingMask);
}

void Camera::OnEnable() {
    m_enableOrder = ++g_enableCounter;
    Cameras().Add(this, m_activeSlot);
}
void Camera::OnDisable() { Cameras().Remove(m_activeSlot); }

Camera* Camera::Main() {
    const World* world = World::Current();
    Camera* best = nullptr;
    // The whole set is scanned for the lowest stamp, so the result does not hang on the set's
    // order. With tagged cameras stamped 1 and 2, disabling and re-enabling the first restamps it
    // 3, and the second becomes main.
    for (Camera* c : Cameras().Items())
        if ((!world || c->GetWorld() == world) && c->CompareTag("MainCamera") &&
            (!best || c->m_enableOrder < best->m_enableOrder))
            best = c;
    return best;
}

std::vector<Camera*> Camera::AllCameras() { return SortedCameras(World::Current()); }

CameraView Camera::View() const {
    CameraView v;
    const Transform& t = GetTransform();
    v.position = t.Position();
    v.rotation = t.Rotation();
    v.fieldOfView = m_fieldOfView;
    v.nearClip = m_nearClip;
    v.farClip = m_farClip;
    v.orthographic = m_orthographic;
    v.orthographicSize = m_orthographicSize;
    v.backgroundColor = m_backgroundColor;
    v.clearFlags = m_clearFlags;
    v.viewport = m_rect;
    v.depth = m_depth;
    v.cullingMask = m_cullingMask;
    // Borrowed pointer: a stored view must not be used after its game object is gone.
    v.object = &GetGameObject();
    return v;
}

void CollectCameraViews(const World& world, std::vector<CameraView>& out) {
    out.clear();
    // Sorted in place by insertion (a handful of cameras): no scratch allocation per frame.
    for (Camera* c : Cameras().Items()) {
        if (c->GetWorld() != &world) continue;
        CameraView v = c->View();
        // Walks back past strictly greater depths only, so ties keep the set's order: a new 0
        // going into 0, 1, 1 lands second.
        auto at = out.end();
        while (at != out.begin() && ((at - 1)->depth > v.depth)) --at;
        out.insert(at, v);
    }
}

Rect Camera::PixelRect() const { return cameramath::PixelRect(View(), Screen::Width(), Screen::Height()); }

float Camera::Aspect() const {
    Rect r = PixelRect();
    // A viewport without height yields 1 instead of dividing by zero; 960 by 1080 pixels gives
    // about 0.89.
    return r.height > 0 ? r.width / r.height : 1.0f;
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    return cameramath::WorldToScreenPoint(View(), world, Screen::Width(), Screen::Height());
}
Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    return cameramath::ScreenToWorldPoint(View(), screen, Screen::Width(), Screen::Height());
}
Ray Camera::ScreenPointToRay(const Vector3& screen) const {
    // Only x and y choose the ray; z is dropped.
    return cameramath::ScreenPointToRay(View(), Vector2(screen.x, screen.y), Screen::Width(), Screen::Height());
}
Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    return cameramath::WorldToViewportPoint(View(), world, Screen::Width(), Screen::Height());
}
Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
    return cameramath::ViewportToWorldPoint(View(), viewport, Screen::Width(), Screen::Height());
}

}  // namespace eng
