/*
 * Aims its own transform at the target, then copies position and rotation to the rendering camera.
 * SetLookAt and LateUpdate share Apply for this.
 */
#include "gameplay/flow/VirtualCamera.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/graphics/Camera.h"

ENG_DEFINE_TYPE(VirtualCamera, eng::Component)

void VirtualCamera::Reflect(eng::TypeBuilder<VirtualCamera>& t) {
    t.Field("m_lookAt", &VirtualCamera::m_lookAt).Field("m_camera", &VirtualCamera::m_camera);
}

void VirtualCamera::SetLookAt(eng::Transform* target) {
    m_lookAt = target;
    Apply();
}

void VirtualCamera::LateUpdate() { Apply(); }

void VirtualCamera::Apply() {
    eng::Transform& self = GetTransform();
    if (eng::Transform* target = m_lookAt.Get()) {
        // The squared distance is compared, so 1e-12 stands for a distance of 1e-6.
        const eng::Vector3 toTarget = target->Position() - self.Position();
        // A target at the camera's own position gives no direction: keep the last one.
        if (glm::dot(toTarget, toTarget) > 1e-12f) self.LookAt(*target);
    }
    // Must follow the turn above, or the camera would show the previous rotation.
    if (eng::Camera* camera = m_camera.Get())
        camera->GetTransform().SetPositionAndRotation(self.Position(), self.Rotation());
}
