/*
 * Places UI elements by combining anchors, pivot, scale and rotation down from a root canvas.
 * PlaceObject recurses up the parents until it meets an enabled root canvas, then applies
 * PlaceChild at each level on the way back, so a query walks the parent chain again instead of
 * reading a stored result. The resulting UiPlacement pairs a rectangle with a matrix, and the
 * conversions to and from screen pixels work from that pair alone. A shared list of enabled scene
 * areas is kept in the order of enabling.
 */
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/anim/AnimationProperties.h"
#include "platform/content/Reflection.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/ui/Canvas.h"

namespace eng {

ENG_DEFINE_TYPE(RectTransform, Component)
ENG_DEFINE_TYPE(SafeArea, Component)

void SafeArea::Reflect(TypeBuilder<SafeArea>& t) { t.Field("m_bleed", &SafeArea::m_bleed); }

ENG_DEFINE_TYPE(SceneArea, Component)

namespace {
std::vector<Ref<SceneArea>>& SceneAreas() {
    static std::vector<Ref<SceneArea>> areas;
    return areas;
}
}  // namespace

// Dead references are dropped only while they sit at the back of the list; one further down waits
// until it reaches the back or until some area is disabled.
SceneArea* SceneArea::Current() {
    auto& areas = SceneAreas();
    while (!areas.empty() && !areas.back().Get()) areas.pop_back();
    return areas.empty() ? nullptr : areas.back().Get();
}

bool SceneArea::ScreenRect(Rect& out) const {
    UiPlacement placement;
    if (!ui::PlaceObject(GetGameObject(), placement)) return false;
    out = placement.ScreenBounds();
    return true;
}

void SceneArea::OnEnable() { SceneAreas().emplace_back(this); }

void SceneArea::OnDisable() {
    auto& areas = SceneAreas();
    // Searches the whole list because areas can be disabled in any order. Enabling an area again
    // appends it, which makes it the current one.
    areas.erase(std::remove_if(areas.begin(), areas.end(),
                               [this](const Ref<SceneArea>& a) { return !a.Get() || a.Get() == this; }),
                areas.end());
}

Rect SafeArea::Compute(const Rect& parent, const SafeInsets& insets, const RectTransform& rt) const {
    // Caps the insets so the safe rectangle does not start beyond the parent: in a parent 40 wide
    // with a left inset of 50, left becomes 40 and the safe width 0.
    const float left = std::min(insets.left, parent.width), bottom = std::min(insets.bottom, parent.height);
    const Rect safe{parent.x + left, parent.y + bottom, std::max(0.0f, parent.width - left - insets.right),
                    std::max(0.0f, parent.height - bottom - insets.top)};
    Rect r =
        RectTransform::Compute(safe, rt.AnchorMin(), rt.AnchorMax(), rt.Pivot(), rt.SizeDelta(), rt.AnchoredPosition());
    if (!m_bleed) return r;
    // Half a unit: what was authored to touch the border, give or take rounding.
    constexpr float kTouch = 0.5f;
    float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    // With a parent from x 0 to 400 and a left inset of 40, an edge at 40.3 moves to 0 while one
    // at 60 stays. Taking the minimum, and the maximum for the far edges, lets an edge move only
    // outwards: with no inset, an edge at -0.3 is kept, not pulled in to 0.
    if (std::abs(x0 - safe.x) < kTouch) x0 = std::min(x0, parent.x);
    if (std::abs(y0 - safe.y) < kTouch) y0 = std::min(y0, parent.y);
    if (std::abs(x1 - (safe.x + safe.width)) < kTouch) x1 = std::max(x1, parent.x + parent.width);
    if (std::abs(y1 - (safe.y + safe.height)) < kTouch) y1 = std::max(y1, parent.y + parent.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

void RectTransform::Reflect(TypeBuilder<RectTransform>& t) {
    t.Field("m_anchorMin", &RectTransform::m_anchorMin)
        .Field("m_anchorMax", &RectTransform::m_anchorMax)
        .Field("m_pivot", &RectTransform::m_pivot)
        .Field("m_sizeDelta", &RectTransform::m_sizeDelta)
        .Field("m_anchoredPosition", &RectTransform::m_anchoredPosition);
}

namespace {
// The casts to RectTransform are unchecked, so these accessors must be called only with a
// RectTransform. The member pointers are captured by value, since the lambdas are used after this
// function has returned.
void AddVector2(const char* name, void (RectTransform::*set)(Vector2), Vector2 (RectTransform::*get)() const) {
    AnimationProperties::Register(
        "RectTransform", name, 2,
        [set](Component& c, const float* v) {
            (static_cast<RectTransform&>(c).*set)({v[0], v[1]});
        },
        [get](const Component& c, float* v) {
            Vector2 value = (static_cast<const RectTransform&>(c).*get)();
            v[0] = value.x;
            v[1] = value.y;
        });
}
// The variable exists for its initializer, which registers the properties during static
// initialization.
[[maybe_unused]] const bool g_animated = [] {
    AddVector2("anchoredPosition", &RectTransform::SetAnchoredPosition, &RectTransform::AnchoredPosition);
    AddVector2("sizeDelta", &RectTransform::SetSizeDelta, &RectTransform::SizeDelta);
    return true;
}();
}  // namespace

Vector2 UiPlacement::ToCanvas(Vector2 local) const {
    // The third coordinate of 1 makes the matrix's translation column count.
    glm::vec3 p = toCanvas * glm::vec3(local, 1.0f);
    return {p.x, p.y};
}

bool UiPlacement::FromScreen(Vector2 screen, Vector2& local) const {
    if (scaleFactor <= 0.0f) return false;
    // The bottom row of the matrix is 0, 0, 1, so these four entries give the full determinant. It
    // reaches zero when an axis is scaled to 0 or the element is turned edge-on, and the inverse
    // below would then divide by zero.
    const float det = toCanvas[0][0] * toCanvas[1][1] - toCanvas[1][0] * toCanvas[0][1];
    if (std::abs(det) < 1e-12f) return false;
    glm::vec3 p = glm::inverse(toCanvas) * glm::vec3(screen / scaleFactor, 1.0f);
    local = {p.x, p.y};
    return true;
}

// The point is taken back into local space, so a rotated element is tested by its real shape and
// not by its wider screen bounds.
bool UiPlacement::ContainsScreenPoint(Vector2 screen) const {
    Vector2 local;
    if (!FromScreen(screen, local)) return false;
    // Inclusive on every edge, so a press on a button's border line counts.
    return local.x >= rect.x && local.x <= rect.x + rect.width && local.y >= rect.y && local.y <= rect.y + rect.height;
}

void UiPlacement::ScreenCorners(Vector2 out[4]) const {
    out[0] = ToScreen({rect.x, rect.y});
    out[1] = ToScreen({rect.x, rect.y + rect.height});
    out[2] = ToScreen({rect.x + rect.width, rect.y + rect.height});
    out[3] = ToScreen({rect.x + rect.width, rect.y});
}

Rect UiPlacement::ScreenBounds() const {
    Vector2 c[4];
    ScreenCorners(c);
    Vector2 lo = c[0], hi = c[0];
    // All four corners count, because rotation can make any of them the extreme one: a 100-pixel
    // square turned by 45 degrees has bounds about 141 wide.
    for (int i = 1; i < 4; ++i) {
        lo = glm::min(lo, c[i]);
        hi = glm::max(hi, c[i]);
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Rect RectTransform::Compute(const Rect& parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 sizeDelta,
                            Vector2 anchoredPosition) {
    const Vector2 origin{parent.x, parent.y};
    const Vector2 size{parent.width, parent.height};
    const Vector2 lo = origin + anchorMin * size;
    const Vector2 hi = origin + anchorMax * size;
    // In a parent 400 wide, anchors 0 and 1 with a size delta of -20 and pivot 0.5 give a width of
    // 380 starting at 10. With both anchors at 0.5 and a size delta of 100, the anchor span is 0,
    // so the width is 100 and the start 150.
    const Vector2 own = (hi - lo) + sizeDelta;
    const Vector2 pivotPoint = lo + (hi - lo) * pivot + anchoredPosition;
    const Vector2 min = pivotPoint - own * pivot;
    return {min.x, min.y, own.x, own.y};
}

Rect RectTransform::GetRect() const {
    UiPlacement p;
    if (!ui::PlaceObject(GetGameObject(), p)) return {};
    // Only the size is taken from the placement, so the element's own and its parents' scale and
    // rotation do not show here.
    return {-m_pivot.x * p.rect.width, -m_pivot.y * p.rect.height, p.rect.width, p.rect.height};
}

void RectTransform::GetWorldCorners(Vector3 out[4]) const {
    UiPlacement p;
    if (!ui::PlaceObject(GetGameObject(), p)) {
        for (int i = 0; i < 4; ++i) out[i] = Vector3(0.0f);
        return;
    }
    Vector2 c[4];
    p.ScreenCorners(c);
    for (int i = 0; i < 4; ++i) out[i] = Vector3(c[i], 0.0f);
}

namespace ui {

void PlaceChild(const UiPlacement& parent, const GameObject& child, UiPlacement& out) {
    out.scaleFactor = parent.scaleFactor;
    out.safeInsets = parent.safeInsets;
    const RectTransform* rt = child.GetComponent<RectTransform>();
    // Without a RectTransform the object's Transform is ignored too: its children are laid out as
    // if they hung directly from the parent.
    if (!rt) {
        out.rect = parent.rect;
        out.toCanvas = parent.toCanvas;
        return;
    }
    const Transform& t = child.GetTransform();
    const SafeArea* safe = child.GetComponent<SafeArea>();
    Rect r = safe && safe->Enabled() ? safe->Compute(parent.rect, parent.safeInsets, *rt)
                                     : RectTransform::Compute(parent.rect, rt->AnchorMin(), rt->AnchorMax(),
                                                              rt->Pivot(), rt->SizeDelta(), rt->AnchoredPosition());
    // Added before the pivot is worked out, so scale and rotation turn about the moved pivot.
    r.x += t.LocalPosition().x;
    r.y += t.LocalPosition().y;
    out.rect = r;

    // Scale and rotation about the pivot; a rotation out of the screen plane foreshortens.
    const Vector2 pivot{r.x + r.width * rt->Pivot().x, r.y + r.height * rt->Pivot().y};
    const Vector3 s = t.LocalScale();
    const Quaternion& q = t.LocalRotation();
    // The images of the local x and y axes. Dropping their z below is what foreshortens: a turn of
    // 60 degrees about y leaves ax.x at half the scale.
    const Vector3 ax = q * Vector3(s.x, 0.0f, 0.0f);
    const Vector3 ay = q * Vector3(0.0f, s.y, 0.0f);
    glm::mat3 local(1.0f);
    local[0] = glm::vec3(ax.x, ax.y, 0.0f);
    local[1] = glm::vec3(ay.x, ay.y, 0.0f);
    // The translation that holds the pivot still. With the pivot at x 200 and a scale of 2 it is
    // 200 - 400 = -200, so 200 maps to 200 and 250 to 300.
    const Vector2 moved = pivot - (Vector2(ax.x, ax.y) * pivot.x + Vector2(ay.x, ay.y) * pivot.y);
    local[2] = glm::vec3(moved, 1.0f);
    // The child's own transform comes first and the parent's map second, since the child's
    // rectangle was laid out in the parent's local coordinates.
    out.toCanvas = parent.toCanvas * local;
}

bool PlaceObject(const GameObject& object, UiPlacement& out) {
    const Canvas* canvas = object.GetComponent<Canvas>();
    // A disabled or nested canvas does not end the climb; it is placed like any other child of its
    // parent.
    if (canvas && canvas->Enabled() && canvas->IsRootCanvas()) {
        const World* world = object.GetWorld() ? object.GetWorld() : World::Current();
        if (!world) return false;
        const int w = world->Input().screenWidth, h = world->Input().screenHeight;
        out.scaleFactor = canvas->ScaleFactorFor(w, h);
        out.safeInsets = canvas->SafeInsetsFor(w, h);
        out.toCanvas = glm::mat3(1.0f);
        // Pixels divided by the scale factor give canvas units: a screen 1080 wide at a factor of
        // 2 is 540 units wide.
        out.rect = {0.0f, 0.0f, static_cast<float>(w) / out.scaleFactor, static_cast<float>(h) / out.scaleFactor};
        return true;
    }
    const GameObject* parent = object.Parent();
    if (!parent) return false;
    UiPlacement above;
    // A failure further up is passed straight down, and `out` is left as the caller had it.
    if (!PlaceObject(*parent, above)) return false;
    PlaceChild(above, object, out);
    return true;
}

}  // namespace ui
}  // namespace eng
