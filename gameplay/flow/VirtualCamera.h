#pragma once
// The least of a virtual camera the game needs: an object whose transform a camera rig follows,
// turned each late update to look at its look-at target (when it has one). A rendering camera
// listed in m_camera is placed on it, so the rig's tilt and the framing reach the picture.
#include "platform/content/Reflection.h"
#include "platform/core/Component.h"

namespace eng {
class Camera;
}

class VirtualCamera : public eng::Component {
    ENG_OBJECT_TYPE(VirtualCamera)
public:
    static void Reflect(eng::TypeBuilder<VirtualCamera>& t);

    eng::Transform* LookAt() const { return m_lookAt.Get(); }
    // Takes effect at once (the rendering camera turns now, not at the next late update), so a
    // frame drawn before then already shows the new framing.
    void SetLookAt(eng::Transform* target);

    void LateUpdate() override;

private:
    void Apply();

    eng::Ref<eng::Transform> m_lookAt;
    eng::Ref<eng::Camera> m_camera;
};
