#pragma once
// The screen shown while the player soaps and washes: the level's name and one bar that grows
// from its left end with the soaping time, then, once washing begins, shrinks toward its right
// end as the suds go. When the object is clean it plays "GameScreenOut" and stays until the
// level flow replaces it with the level-complete screen.
#include "platform/content/Reflection.h"
#include "ui/ScreenManager.h"

namespace eng {
class Text;
class UIImage;
}  // namespace eng

class GameScreen : public UI::Screen {
    ENG_OBJECT_TYPE(GameScreen)
public:
    static constexpr const char* ANIM_OUT = "GameScreenOut";

    static void Reflect(eng::TypeBuilder<GameScreen>& t);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnObjectFullyCleaned();
    void UpdateProgressBar();

    eng::Ref<eng::UIImage> m_progressBar;
    eng::Ref<eng::Text> m_levelDisplayText;
    bool m_subscribed = false;
};
