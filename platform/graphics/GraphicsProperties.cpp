// The rendering components' colours as animatable properties ("material.color" of a mesh
// renderer animates its own material copy, as recolouring does).
#include "platform/graphics/Camera.h"
#include "platform/graphics/Light.h"
#include "platform/graphics/LineRenderer.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/SpriteRenderer.h"

#include "platform/anim/AnimationProperties.h"

namespace eng {

void RegisterGraphicsAnimationProperties() {
    // The static's initialiser runs once, so the start-up call below and any later call register
    // the properties a single time.
    static const bool done = [] {
        // Both helpers fix the layout of a colour property as four floats in the order r, g, b, a,
        // which is why the colour registrations pass 4. The callbacks capture them by value
        // because they are used after this initialiser has returned and its locals are gone.
        auto toColor = [](const float* v) { return Color(v[0], v[1], v[2], v[3]); };
        auto fromColor = [](const Color& c, float* v) {
            v[0] = c.r;
            v[1] = c.g;
            v[2] = c.b;
            v[3] = c.a;
        };
        // Writing goes to the renderer's own copy, so other renderers sharing the material keep
        // their colour. The cast is unchecked and relies on the type name given at registration
        // matching the component.
        auto meshSet = [toColor](Component& c, const float* v) {
            if (MaterialAsset* m = static_cast<MeshRenderer&>(c).GetMaterial()) m->SetColor(toColor(v));
        };
        // Reads the shared material, so sampling does not ask for a copy. A renderer without a
        // material reads as white, while a write to it is dropped.
        auto meshGet = [fromColor](const Component& c, float* v) {
            const MaterialAsset* m = static_cast<const MeshRenderer&>(c).SharedMaterial();
            fromColor(m ? m->GetColor() : Color::White(), v);
        };
        AnimationProperties::Register("MeshRenderer", "material.color", 4, meshSet, meshGet);
        AnimationProperties::Register(
            "SpriteRenderer", "color", 4,
            [toColor](Component& c, const float* v) { static_cast<SpriteRenderer&>(c).SetColor(toColor(v)); },
            [fromColor](const Component& c, float* v) {
                fromColor(static_cast<const SpriteRenderer&>(c).GetColor(), v);
            });
        // Writes both ends but reads only the start: a line from red to blue reads as red, and
        // writing that value back makes the whole line red.
        AnimationProperties::Register(
            "LineRenderer", "color", 4,
            [toColor](Component& c, const float* v) {
                auto& l = static_cast<LineRenderer&>(c);
                l.SetStartColor(toColor(v));
                l.SetEndColor(toColor(v));
            },
            [fromColor](const Component& c, float* v) {
                fromColor(static_cast<const LineRenderer&>(c).StartColor(), v);
            });
        AnimationProperties::Register(
            "LineRenderer", "startColor", 4,
            [toColor](Component& c, const float* v) { static_cast<LineRenderer&>(c).SetStartColor(toColor(v)); },
            [fromColor](const Component& c, float* v) {
                fromColor(static_cast<const LineRenderer&>(c).StartColor(), v);
            });
        // Drives one end only, so a gradient survives; a later write to "color" replaces both
        // ends.
        AnimationProperties::Register(
            "LineRenderer", "endColor", 4,
            [toColor](Component& c, const float* v) { static_cast<LineRenderer&>(c).SetEndColor(toColor(v)); },
            [fromColor](const Component& c, float* v) {
                fromColor(static_cast<const LineRenderer&>(c).EndColor(), v);
            });
        AnimationProperties::Register(
            "Camera", "backgroundColor", 4,
            [toColor](Component& c, const float* v) { static_cast<Camera&>(c).SetBackgroundColor(toColor(v)); },
            [fromColor](const Component& c, float* v) {
                fromColor(static_cast<const Camera&>(c).BackgroundColor(), v);
            });
        // A single number, so only v[0] may be touched.
        AnimationProperties::Register(
            "Light", "intensity", 1, [](Component& c, const float* v) { static_cast<Light&>(c).SetIntensity(v[0]); },
            [](const Component& c, float* v) { v[0] = static_cast<const Light&>(c).Intensity(); });
        return true;
    }();
    (void)done;
}

namespace {
// Registered at start-up too, so clips bind before any render system exists.
[[maybe_unused]] const bool g_registered = (RegisterGraphicsAnimationProperties(), true);
}  // namespace

}  // namespace eng
