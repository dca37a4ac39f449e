/*
 * Polls mouse button 0 and relays it to the listed emitters by writing m_canUpdate, which each
 * emitter's own Update then reads.
 */
#include "gameplay/design/DesignController.h"

#include "gameplay/design/DesignHose.h"
#include "gameplay/flow/VirtualCamera.h"
#include "platform/core/Input.h"
#include "platform/graphics/Camera.h"

ENG_DEFINE_TYPE(DesignController, eng::Component)

void DesignController::Reflect(eng::TypeBuilder<DesignController>& t) {
    t.Field("m_hoses", &DesignController::m_hoses)
        .Field("m_cameraRig", &DesignController::m_cameraRig)
        .Field("m_camera", &DesignController::m_camera)
        .Field("m_virtualCamera", &DesignController::m_virtualCamera);
}

void DesignController::Update() {
    if (eng::Input::GetMouseButton(0)) {
        for (const auto& hose : m_hoses)
            if (DesignHose* h = hose.Get()) {
                h->m_canUpdate = true;
                // FireSud reaches the shared shot limit through this reference, so an emitter
                // switched on only by EnableHose fires unlimited.
                h->m_controller = this;
            }
    } else if (eng::Input::GetMouseButtonUp(0)) {
        // Runs only on the release frame, so an idle mouse leaves flags set by EnableHose alone.
        for (const auto& hose : m_hoses)
            if (DesignHose* h = hose.Get()) h->m_canUpdate = false;
    }
}
