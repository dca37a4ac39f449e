#pragma once
// The design arena's switch: while the pointer is held every emitter fires; releasing the
// pointer stops them all.
#include <vector>

#include "platform/content/Reflection.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace eng {
class Camera;
}
class DesignHose;
class VirtualCamera;

class DesignController : public eng::Component {
    ENG_OBJECT_TYPE(DesignController)
public:
    static void Reflect(eng::TypeBuilder<DesignController>& t);

    void Update() override;

    const std::vector<eng::Ref<DesignHose>>& Hoses() const { return m_hoses; }

private:
    std::vector<eng::Ref<DesignHose>> m_hoses;
    // Camera set-up of the arena scene; the switch itself does not use it.
    eng::Ref<eng::Transform> m_cameraRig;
    eng::Ref<eng::Camera> m_camera;
    eng::Ref<VirtualCamera> m_virtualCamera;
    eng::Vector3 m_delta{0.0f};
    eng::Vector3 m_lastPos{0.0f};
};
