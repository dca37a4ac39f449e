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

    // At most `shots` more suds from all the emitters together (negative: no limit). Emitters
    // firing in the same frame share it, so an authoring run stops at exactly the count asked
    // for.
    void SetShotLimit(int shots) { m_shotsLeft = shots; }
    int ShotsLeft() const { return m_shotsLeft; }
    bool CanFire() const { return m_shotsLeft != 0; }
    void CountShot() {
        if (m_shotsLeft > 0) --m_shotsLeft;
    }

private:
    std::vector<eng::Ref<DesignHose>> m_hoses;
    // Camera set-up of the arena scene; the switch itself does not use it.
    eng::Ref<eng::Transform> m_cameraRig;
    eng::Ref<eng::Camera> m_camera;
    eng::Ref<VirtualCamera> m_virtualCamera;
    eng::Vector3 m_delta{0.0f};
    eng::Vector3 m_lastPos{0.0f};
    int m_shotsLeft = -1;
};
