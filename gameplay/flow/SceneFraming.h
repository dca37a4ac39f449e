#pragma once
// Frames the level's object in the part of the screen the UI leaves free. Each screen template
// marks that part with a SceneArea (between its top bar and its bottom controls, inside the safe
// area); without one, the safe area less m_topBand and m_bottomBand. The camera keeps its place
// and its look: a lens shift puts the object's centre at the area's centre, and the field of
// view keeps the object the size it has at the canvas's reference resolution (the level's own
// framing), widened only as far as the whole object needs to fit. A change of screen eases into
// the new framing; a new object, a resize or new insets frame at once.
//
// The framing is worked out for the virtual camera's rest view (its rig untilted, looking at its
// target) and again only when the object, the screen, the area or that view changes: the washing
// tilt and the turntable move the object in a fixed frame instead of zooming it.
#include <vector>

#include "platform/content/Reflection.h"
#include "platform/core/Component.h"
#include "platform/core/Input.h"
#include "platform/core/Math.h"

namespace eng {
class Camera;
class Canvas;
class MeshRenderer;
}  // namespace eng
class CleaningTarget;
class VirtualCamera;

class SceneFraming : public eng::Component {
    ENG_OBJECT_TYPE(SceneFraming)
public:
    static void Reflect(eng::TypeBuilder<SceneFraming>& t);

    // The free area of the current screen, in pixels (y up from the bottom edge).
    eng::Rect FreeArea() const;

    void Awake() override;
    void LateUpdate() override;

private:
    struct Key {
        int width = 0, height = 0;
        eng::SafeInsets insets;
        float dpi = 0.0f;
        eng::Rect area;
        eng::Vector3 position{0.0f};
        eng::Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    struct Framing {
        float perPixel = 0.0f;    // view tangent per screen pixel
        eng::Vector2 axis{0.0f};  // where the view's axis shows, in pixels
    };
    void Apply();
    Key RestView(const eng::Camera& camera) const;
    bool Frame(const Key& key, CleaningTarget* target, Framing& out);

    eng::Ref<eng::Camera> m_camera;  // none: the camera on this object
    eng::Ref<eng::Canvas> m_canvas;
    eng::Ref<VirtualCamera> m_virtualCamera;
    float m_topBand = 190.0f;             // canvas units below the safe area's top edge
    float m_bottomBand = 360.0f;          // canvas units above the safe area's bottom edge
    float m_fill = 0.95f;                 // share of the free area the object may take
    float m_referenceFieldOfView = 0.0f;  // the authored field of view (0: the camera's at wake-up)
    float m_transitionSeconds = 0.3f;     // easing from one screen's framing to the next

    bool m_framed = false;
    Key m_framedFor;
    eng::Ref<CleaningTarget> m_framedTarget;
    Framing m_from, m_to, m_now;
    float m_elapsed = 0.0f;
    std::vector<eng::MeshRenderer*> m_renderers;  // reused: a steady frame allocates nothing
};
