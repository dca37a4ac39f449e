/*
 * Works out how many screen pixels one canvas unit covers, and how groups dim or block the objects
 * below them. A canvas takes its factor from an enabled scaler on its object, or else from its own
 * field; Size and SafeInsetsFor divide pixels by that factor. The scaler compares the screen with
 * a reference size and may then raise the result to a physical minimum. Group effects multiply
 * alphas and combine the flags along the parent chain, either one step down at a time or walking
 * up from an object.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/AnimationProperties.h"
#include "platform/content/Reflection.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace eng {

ENG_ENUM(CanvasScaler::ScaleMode, ConstantPixelSize, ScaleWithScreenSize)
ENG_ENUM(CanvasScaler::ScreenMatchMode, MatchWidthOrHeight, Expand, Shrink)

ENG_DEFINE_TYPE(Canvas, Component)
ENG_DEFINE_TYPE(CanvasScaler, Component)
ENG_DEFINE_TYPE(CanvasGroup, Component)

namespace {
// A factor of zero (or a broken reference size) would make the canvas infinitely large.
constexpr float kMinScale = 1e-4f;

// Zero, negative values and NaN become 1, while a tiny positive factor is raised: 0.00005 gives
// 0.0001.
float Sane(float f) { return std::isfinite(f) && f > kMinScale ? f : (f > 0.0f ? kMinScale : 1.0f); }

// The variable exists only so that the registration runs during static initialisation. The casts
// rely on the component being of the type registered by name.
[[maybe_unused]] const bool g_animated = [] {
    AnimationProperties::Register(
        "CanvasGroup", "alpha", 1, [](Component& c, const float* v) { static_cast<CanvasGroup&>(c).SetAlpha(v[0]); },
        [](const Component& c, float* v) { v[0] = static_cast<const CanvasGroup&>(c).Alpha(); });
    return true;
}();
}  // namespace

void Canvas::Reflect(TypeBuilder<Canvas>& t) {
    t.Field("m_sortingOrder", &Canvas::m_sortingOrder)
        .Field("m_overrideSorting", &Canvas::m_overrideSorting)
        .Field("m_scaleFactor", &Canvas::m_scaleFactor);
}

bool Canvas::IsRootCanvas() const {
    for (const GameObject* o = GetGameObject().Parent(); o; o = o->Parent())
        if (const Canvas* c = o->GetComponent<Canvas>(); c && c->Enabled()) return false;
    return true;
}

// Keeps overwriting the result on the way up, so the topmost enabled canvas wins; with none above,
// it is this one.
Canvas* Canvas::RootCanvas() {
    Canvas* root = this;
    for (const GameObject* o = GetGameObject().Parent(); o; o = o->Parent())
        if (Canvas* c = o->GetComponent<Canvas>(); c && c->Enabled()) root = c;
    return root;
}

float Canvas::ScaleFactorFor(int screenWidth, int screenHeight) const {
    if (const CanvasScaler* s = GetComponent<CanvasScaler>(); s && s->Enabled())
        return s->ScaleFactorFor(screenWidth, screenHeight);
    return Sane(m_scaleFactor);
}

float Canvas::ScaleFactor() const {
    const World* world = GetWorld();
    // A 0x0 screen makes a scaler that compares sizes fall back to 1.
    if (!world) return ScaleFactorFor(0, 0);
    return ScaleFactorFor(world->Input().screenWidth, world->Input().screenHeight);
}

SafeInsets Canvas::SafeInsetsFor(int screenWidth, int screenHeight) const {
    const World* world = GetWorld() ? GetWorld() : World::Current();
    if (!world) return {};
    const Rect safe = Screen::SafeAreaFor(screenWidth, screenHeight, world->Input().safeInsets);
    // Turns pixels into canvas units. On a 1000x2000 screen with a safe rect at y 100 of height
    // 1840 and a factor of 2, the gap beyond the rect is 60 pixels or 30 units, and the one before
    // it 50 units.
    const float k = 1.0f / ScaleFactorFor(screenWidth, screenHeight);
    return {(static_cast<float>(screenHeight) - safe.y - safe.height) * k,
            (static_cast<float>(screenWidth) - safe.x - safe.width) * k, safe.y * k, safe.x * k};
}

Vector2 Canvas::Size() const {
    const World* world = GetWorld();
    if (!world) return {0.0f, 0.0f};
    const int w = world->Input().screenWidth, h = world->Input().screenHeight;
    return Vector2(static_cast<float>(w), static_cast<float>(h)) / ScaleFactorFor(w, h);
}

void CanvasScaler::Reflect(TypeBuilder<CanvasScaler>& t) {
    t.Field("m_uiScaleMode", &CanvasScaler::m_uiScaleMode)
        .Field("m_referenceResolution", &CanvasScaler::m_referenceResolution)
        .Field("m_screenMatchMode", &CanvasScaler::m_screenMatchMode)
        .Field("m_matchWidthOrHeight", &CanvasScaler::m_matchWidthOrHeight)
        .Field("m_minUnitMillimetres", &CanvasScaler::m_minUnitMillimetres)
        .Field("m_scaleFactor", &CanvasScaler::m_scaleFactor);
}

float CanvasScaler::ScaleFactorFor(int screenWidth, int screenHeight) const {
    const World* world = GetWorld() ? GetWorld() : World::Current();
    return ScaleFactorFor(screenWidth, screenHeight, world ? world->Input().dpi : 0.0f);
}

float CanvasScaler::ScaleFactorFor(int screenWidth, int screenHeight, float dpi) const {
    float f = m_uiScaleMode == ScaleMode::ConstantPixelSize
                  ? Sane(m_scaleFactor)
                  : ComputeScaleFactor({static_cast<float>(screenWidth), static_cast<float>(screenHeight)},
                                       m_referenceResolution, m_screenMatchMode, m_matchWidthOrHeight);
    // A floor under either scale mode, skipped when the dpi is unknown. At 254 dpi a millimetre is
    // 10 pixels, so a minimum of 0.2 mm raises a factor of 1.5 to 2.
    if (std::isfinite(dpi) && dpi > 0.0f && std::isfinite(m_minUnitMillimetres) && m_minUnitMillimetres > 0.0f)
        f = std::max(f, Sane(dpi / 25.4f * m_minUnitMillimetres));
    return f;
}

float CanvasScaler::ComputeScaleFactor(Vector2 screen, Vector2 reference, ScreenMatchMode mode, float match) {
    // Written as a negated test so that NaN sizes also end here, before any division.
    if (!(screen.x > 0 && screen.y > 0 && reference.x > 0 && reference.y > 0)) return 1.0f;
    switch (mode) {
        // For a 1000x1000 screen and a 500x250 reference the ratios are 2 and 4. Expand takes 2, a
        // 500x500 canvas that holds the whole reference; Shrink takes 4, a 250x250 canvas that
        // stays within it.
        case ScreenMatchMode::Expand: return Sane(std::min(screen.x / reference.x, screen.y / reference.y));
        case ScreenMatchMode::Shrink: return Sane(std::max(screen.x / reference.x, screen.y / reference.y));
        case ScreenMatchMode::MatchWidthOrHeight: break;
    }
    return ComputeScaleFactor(screen, reference, match);
}

float CanvasScaler::ComputeScaleFactor(Vector2 screen, Vector2 reference, float match) {
    if (!(screen.x > 0 && screen.y > 0 && reference.x > 0 && reference.y > 0)) return 1.0f;
    const float logWidth = std::log2(screen.x / reference.x);
    const float logHeight = std::log2(screen.y / reference.y);
    // Blending logarithms makes doubling and halving cancel out: ratios 2 and 0.5 at match 0.5
    // give 1, where a plain average gives 1.25. Match 0 follows the width alone, 1 the height
    // alone.
    const float blended = logWidth + (logHeight - logWidth) * Mathf::Clamp01(match);
    return Sane(std::exp2(blended));
}

void CanvasGroup::Reflect(TypeBuilder<CanvasGroup>& t) {
    t.Field("m_alpha", &CanvasGroup::m_alpha)
        .Field("m_interactable", &CanvasGroup::m_interactable)
        .Field("m_blocksRaycasts", &CanvasGroup::m_blocksRaycasts)
        .Field("m_ignoreParentGroups", &CanvasGroup::m_ignoreParentGroups);
}

// One step downwards: alpha 0.5 above and 0.4 here give 0.2. A group that ignores its parents
// drops what came from above but still applies its own values. Enabled() is not looked at here, so
// that is up to the caller.
CanvasGroup::Effect CanvasGroup::Apply(const Effect& above, const CanvasGroup& group) {
    Effect e = group.m_ignoreParentGroups ? Effect{} : above;
    e.alpha *= Mathf::Clamp01(group.m_alpha);
    e.interactable = e.interactable && group.m_interactable;
    e.blocksRaycasts = e.blocksRaycasts && group.m_blocksRaycasts;
    return e;
}

CanvasGroup::Effect CanvasGroup::Combined(const GameObject& object) {
    // Nearest group first: the first that ignores its parents ends the walk.
    Effect e;
    for (const GameObject* o = &object; o; o = o->Parent()) {
        const CanvasGroup* g = o->GetComponent<CanvasGroup>();
        // A disabled group is passed over whole, so its m_ignoreParentGroups does not end the walk
        // either.
        if (!g || !g->Enabled()) continue;
        e.alpha *= Mathf::Clamp01(g->m_alpha);
        e.interactable = e.interactable && g->m_interactable;
        e.blocksRaycasts = e.blocksRaycasts && g->m_blocksRaycasts;
        // Comes after the group's own values are taken in, since only those above it are ignored.
        if (g->m_ignoreParentGroups) break;
    }
    return e;
}

}  // namespace eng
