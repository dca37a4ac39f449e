/*
 * Sets the camera's field of view and lens shift so that the active object fits in, and is centred
 * on, the part of the screen kept free for it. On each late update RestView gathers what the
 * picture depends on into a Key, and Frame runs only when that key or the object differs from the
 * last framed one. Its result is a scale in tangents per pixel and the pixel where the view's axis
 * shows. Apply blends towards that result and writes it to the camera, whose transform is only
 * read.
 */
#include "gameplay/flow/SceneFraming.h"

#include <algorithm>
#include <cmath>

#include "gameplay/cleaning/CleaningTarget.h"
#include "gameplay/flow/LevelManager.h"
#include "gameplay/flow/VirtualCamera.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

ENG_DEFINE_TYPE(SceneFraming, eng::Component)

namespace {
// Rejects NaN, infinity, zero and negatives, so a value that passes can serve as a divisor.
bool Sane(float v) { return std::isfinite(v) && v > 0.0f; }

// The slack of a hundredth of a pixel keeps rounding noise from counting as a new area and
// restarting the ease.
bool SameRect(const eng::Rect& a, const eng::Rect& b) {
    return std::abs(a.x - b.x) < 0.01f && std::abs(a.y - b.y) < 0.01f && std::abs(a.width - b.width) < 0.01f &&
           std::abs(a.height - b.height) < 0.01f;
}

// The union of the world bounds of the object's parts (its meshes tagged "Target"; the suds are
// not the object).
bool ObjectBounds(const eng::GameObject& root, std::vector<eng::MeshRenderer*>& scratch, eng::Bounds& out) {
    bool any = false;
    eng::Vector3 lo(0.0f), hi(0.0f);
    scratch.clear();
    root.GetComponentsInChildren(scratch);
    for (const eng::MeshRenderer* r : scratch) {
        if (!r->IsActiveAndEnabled() || !r->GetGameObject().CompareTag("Target")) continue;
        const eng::Bounds b = r->Bounds();
        // The first part seeds the box; growing it from the zero vector would pull the world
        // origin in. Parts spanning x 2 to 3 and 5 to 6 give a centre of 4 and an extent of 2.
        lo = any ? glm::min(lo, b.Min()) : b.Min();
        hi = any ? glm::max(hi, b.Max()) : b.Max();
        any = true;
    }
    // With no matching part this is an empty box at the origin, and the false result tells the
    // caller not to use it.
    out.center = (lo + hi) * 0.5f;
    out.extents = (hi - lo) * 0.5f;
    return any;
}
}  // namespace

void SceneFraming::Reflect(eng::TypeBuilder<SceneFraming>& t) {
    t.Field("m_camera", &SceneFraming::m_camera)
        .Field("m_canvas", &SceneFraming::m_canvas)
        .Field("m_virtualCamera", &SceneFraming::m_virtualCamera)
        .Field("m_topBand", &SceneFraming::m_topBand)
        .Field("m_bottomBand", &SceneFraming::m_bottomBand)
        .Field("m_fill", &SceneFraming::m_fill)
        .Field("m_referenceFieldOfView", &SceneFraming::m_referenceFieldOfView)
        .Field("m_transitionSeconds", &SceneFraming::m_transitionSeconds);
}

void SceneFraming::Awake() {
    if (!m_camera.Get()) m_camera = GetComponent<eng::Camera>();
    // The camera's own field of view has to be read here, before Apply starts to overwrite it.
    if (eng::Camera* camera = m_camera.Get(); camera && !Sane(m_referenceFieldOfView))
        m_referenceFieldOfView = camera->FieldOfView();
}

void SceneFraming::LateUpdate() { Apply(); }

// A marked area is used when more than one pixel of it, both ways, lies in the safe area;
// otherwise the two bands are cut from the safe area.
eng::Rect SceneFraming::FreeArea() const {
    const int w = eng::Screen::Width(), h = eng::Screen::Height();
    const eng::Rect safe = eng::Screen::SafeArea();
    eng::Rect area;
    if (const eng::SceneArea* marked = eng::SceneArea::Current(); marked && marked->ScreenRect(area)) {
        // Never outside the safe area, whatever the template says.
        const float x0 = std::max(area.x, safe.x), y0 = std::max(area.y, safe.y);
        const float x1 = std::min(area.x + area.width, safe.x + safe.width);
        const float y1 = std::min(area.y + area.height, safe.y + safe.height);
        if (x1 > x0 + 1.0f && y1 > y0 + 1.0f) return {x0, y0, x1 - x0, y1 - y0};
    }
    const eng::Canvas* canvas = m_canvas.Get();
    const float scale = canvas ? canvas->ScaleFactorFor(w, h) : 1.0f;
    // The bands are in canvas units: 200 at a scale of 1.5 takes 300 pixels.
    const float top = std::max(0.0f, m_topBand) * scale, bottom = std::max(0.0f, m_bottomBand) * scale;
    // Bands taller than the safe area still leave a height of one pixel, so Frame has something to
    // divide by.
    const float y0 = safe.y + bottom, y1 = std::max(y0 + 1.0f, safe.y + safe.height - top);
    return {safe.x, y0, safe.width, y1 - y0};
}

// Describes the view with the rotation of the virtual camera's parent undone, so tilting that
// parent during washing leaves the key unchanged and causes no new framing. Without a virtual
// camera the camera's own pose is used.
SceneFraming::Key SceneFraming::RestView(const eng::Camera& camera) const {
    Key key;
    key.width = eng::Screen::Width();
    key.height = eng::Screen::Height();
    key.insets = eng::Screen::SafeAreaInsets();
    key.dpi = eng::Screen::Dpi();
    key.area = FreeArea();
    key.position = camera.GetTransform().Position();
    key.rotation = camera.GetTransform().Rotation();
    const VirtualCamera* vcam = m_virtualCamera.Get();
    if (!vcam) return key;
    const eng::Transform& self = vcam->GetTransform();
    eng::Vector3 at = self.Position();
    // Turns the offset from the parent back: with the parent at the origin and turned 90 degrees
    // about y, a camera at (10, 0, 0) returns to (0, 0, 10).
    if (const eng::Transform* rig = self.Parent())
        at = rig->Position() + glm::inverse(rig->Rotation()) * (at - rig->Position());
    key.position = at;
    if (const eng::Transform* target = vcam->LookAt()) {
        // A target at the camera's own position gives no direction to look in, so the camera's
        // rotation is kept then.
        const eng::Vector3 forward = target->Position() - at;
        if (glm::dot(forward, forward) > 1e-12f) key.rotation = eng::Quat::LookRotation(forward);
    }
    return key;
}

// Leaves out untouched and returns false when a size is unusable.
bool SceneFraming::Frame(const Key& key, CleaningTarget* target, Framing& out) {
    const eng::Rect& free = key.area;
    const eng::Canvas* canvas = m_canvas.Get();
    const eng::CanvasScaler* scaler = canvas ? canvas->GetComponent<eng::CanvasScaler>() : nullptr;
    const float referenceHeight = scaler ? scaler->ReferenceResolution().y : static_cast<float>(key.height);
    const float scale = canvas ? canvas->ScaleFactorFor(key.width, key.height) : 1.0f;
    if (key.width <= 0 || key.height <= 0 || !Sane(referenceHeight) || !Sane(free.width) || !Sane(free.height))
        return false;
    // Tangents per pixel the level was authored with: its view over the reference height.
    const float authored = 2.0f * std::tan(glm::radians(m_referenceFieldOfView) * 0.5f) / (referenceHeight * scale);
    // Stands when there is no object to fit; the view's axis then shows at the centre of the free
    // area.
    out.perPixel = authored;
    eng::Vector2 centre(0.0f);  // the object's centre, in tangents off the view's axis
    eng::Bounds bounds;
    if (target && ObjectBounds(target->GetGameObject(), m_renderers, bounds)) {
        const eng::Quaternion toView = glm::inverse(key.rotation);
        eng::Vector2 lo(1e9f), hi(-1e9f);
        bool inFront = true;
        // The three low bits of i pick the minimum or maximum on x, y and z, which visits the
        // eight corners of the box.
        for (int i = 0; i < 8 && inFront; ++i) {
            const eng::Vector3 corner(i & 1 ? bounds.Max().x : bounds.Min().x, i & 2 ? bounds.Max().y : bounds.Min().y,
                                      i & 4 ? bounds.Max().z : bounds.Min().z);
            const eng::Vector3 c = toView * (corner - key.position);
            // Dividing by a depth near or below zero would give a meaningless projection, so one
            // such corner drops the whole fit and the authored scale stays.
            inFront = c.z > m_camera->NearClipPlane();
            const eng::Vector2 t(c.x / c.z, c.y / c.z);
            lo = glm::min(lo, t);
            hi = glm::max(hi, t);
        }
        if (inFront) {
            centre = (lo + hi) * 0.5f;
            const float fill = std::clamp(m_fill, 0.1f, 1.0f);
            // More tangents per pixel means a wider view, so the authored scale is the closest one
            // and a large object can only widen it. An object 0.8 tangents wide in 1000 free
            // pixels at a fill of 0.8 needs 0.8 / 800 = 0.001.
            out.perPixel =
                std::max({authored, (hi.x - lo.x) / (free.width * fill), (hi.y - lo.y) / (free.height * fill)});
        }
    }
    // Where the axis must show so that the object's centre lands on the area's centre.
    out.axis = free.Center() - centre / out.perPixel;
    return true;
}

void SceneFraming::Apply() {
    eng::Camera* camera = m_camera.Get();
    if (!camera || camera->Orthographic() || !Sane(m_referenceFieldOfView)) return;
    LevelManager* levels = LevelManager::ExistingInstance();
    CleaningTarget* target = levels ? levels->ActiveCleaningTarget() : nullptr;
    // An inactive object counts as none, which brings back the authored view.
    if (target && !target->GetGameObject().ActiveInHierarchy()) target = nullptr;
    const Key key = RestView(*camera);
    const Key& was = m_framedFor;
    const bool sameScreen = m_framed && key.width == was.width && key.height == was.height &&
                            key.insets == was.insets && key.dpi == was.dpi;
    // A reference, not an address: a new object where a freed one lay is a new object.
    const bool sameObject = m_framedTarget.Get() == target && glm::length(key.position - was.position) < 1e-4f &&
                            std::abs(glm::dot(key.rotation, was.rotation)) > 1.0f - 1e-7f;
    // The rotations were compared by the absolute dot product because a quaternion and its
    // negative are the same rotation.
    if (!(sameScreen && sameObject && SameRect(key.area, was.area))) {
        Framing next;
        // Leaving before m_framedFor is written means the next frame tries again.
        if (!Frame(key, target, next)) return;
        // Only another screen's area eases in; anything else is a new picture.
        const bool ease = sameScreen && sameObject && m_transitionSeconds > 0.0f;
        // An ease starts from the view shown last, so a change in the middle of another ease does
        // not jump.
        m_from = ease ? m_now : next;
        m_to = next;
        m_elapsed = ease ? 0.0f : m_transitionSeconds;
        m_framed = true;
        m_framedFor = key;
        m_framedTarget = target;
    }
    // Unscaled time lets the ease finish while the game's time is slowed or stopped.
    m_elapsed += eng::Time::UnscaledDeltaTime();
    const float t = m_transitionSeconds > 0.0f ? std::clamp(m_elapsed / m_transitionSeconds, 0.0f, 1.0f) : 1.0f;
    // Smooths both ends of the ease: a quarter of the time covers about 0.16 of the way.
    const float s = t * t * (3.0f - 2.0f * t);
    m_now.perPixel = m_from.perPixel + (m_to.perPixel - m_from.perPixel) * s;
    m_now.axis = m_from.axis + (m_to.axis - m_from.axis) * s;

    const float w = static_cast<float>(key.width), h = static_cast<float>(key.height);
    // Half the screen height times the scale is the tangent of half the angle: 0.001 on 2000
    // pixels gives 1, hence 90 degrees.
    const float fov = glm::degrees(2.0f * std::atan(m_now.perPixel * h * 0.5f));
    camera->SetFieldOfView(std::clamp(fov, 1.0f, 170.0f));
    // The shift is a share of the screen measured from its centre: an axis at y 1200 on a height
    // of 2000 gives 0.1.
    camera->SetLensShift({(m_now.axis.x - w * 0.5f) / w, (m_now.axis.y - h * 0.5f) / h});
}
