#pragma once
// A two-state switch that turns music and sound effects on and off together; m_on is shown
// while music is on, m_off while it is off. The press is bound to OnMusicTooglePressed.
#include "core/singletons/SceneSingleton.h"
#include "platform/core/Object.h"

namespace eng {
class GameObject;
template <class C>
class TypeBuilder;
}  // namespace eng

class SoundToggleWidget : public PLCore::BaseBehaviour {
    ENG_OBJECT_TYPE(SoundToggleWidget)
public:
    static void Reflect(eng::TypeBuilder<SoundToggleWidget>& t);

    // Both switches become the opposite of the music switch.
    void OnMusicTooglePressed();
    void UpdateVisuals();

    void SetVisuals(eng::GameObject* on, eng::GameObject* off);

    void Start() override;

private:
    eng::Ref<eng::GameObject> m_on;
    eng::Ref<eng::GameObject> m_off;
};
