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
    void SetLookAt(eng::Transform* target) { m_lookAt = target; }

    void LateUpdate() override;

private:
    eng::Ref<eng::Transform> m_lookAt;
    eng::Ref<eng::Camera> m_camera;
};
