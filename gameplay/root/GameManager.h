#pragma once
// The game root: holds the tuning asset and the two upgrade definitions, registers the upgrades
// and shows the start screen when the game starts (not in the design arena).
#include "core/singletons/SceneSingleton.h"
#include "gameplay/root/LocalGameSettings.h"
#include "platform/content/Reflection.h"

namespace eng {
class Canvas;
}
namespace PLGameplay {
class UpgradeData;
}

class GameManager : public PLCore::SceneSingleton<GameManager> {
    ENG_OBJECT_TYPE(GameManager)
public:
    static void Reflect(eng::TypeBuilder<GameManager>& t);

    LocalGameSettings* GetLocalGameSettings() const { return m_localGameSettings.Get(); }

    // True in the level-authoring scene.
    bool DesignArena = false;

protected:
    void Init() override;

private:
    eng::Ref<eng::Canvas> m_canvas;
    eng::Ref<LocalGameSettings> m_localGameSettings;
    eng::Ref<PLGameplay::UpgradeData> m_sprayUpgrade;
    eng::Ref<PLGameplay::UpgradeData> m_coinUpgrade;
};
