#pragma once
// Spins the turntable that carries the cleaning target, and plays its end-of-level spin with a
// particle burst.
#include <functional>
#include <string>

#include "platform/content/Reflection.h"
#include "platform/core/Component.h"

namespace PLCore {
class UIAnimator;
}

class Rotator : public eng::Component {
    ENG_OBJECT_TYPE(Rotator)
public:
    static constexpr const char* ANIM_CLEAN_SPIN = "CleanSpin";

    static void Reflect(eng::TypeBuilder<Rotator>& t);

    void Start() override;
    void Update() override;

    // Plays "CleanSpin" (from its start, without checking whether it already plays), calls
    // `callback` when it has finished, and switches the particle object on.
    void PlayEndSequenceAnim(std::function<void()> callback);

    float RotationSpeed() const { return m_rotationSpeed; }
    bool CanRotate() const { return m_canRotate; }

private:
    float m_rotationSpeed = 0.0f;
    eng::Ref<PLCore::UIAnimator> m_uiAnimator;
    eng::Ref<eng::GameObject> m_particleObject;
    bool m_canRotate = false;
};
