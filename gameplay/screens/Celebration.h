#pragma once
// Rewards that feel like rewards, drawn on the overlay canvas above the screens: a burst of
// sparks round the reward when a level is complete; on COLLECT, coins that fly from the reward
// into the money counter while it counts up; a pulse on an upgrade button that has just become
// affordable; a burst on a button whose upgrade was just bought. It only watches the screens,
// the gameplay events and the upgrade events; it never takes a press.
#include <map>
#include <string>
#include <vector>

#include "platform/content/Prefab.h"
#include "platform/content/Reflection.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace eng {
class RectTransform;
class Text;
}  // namespace eng

namespace PLGameplay {
class UpgradeButton;
}

class Celebration : public eng::Component {
    ENG_OBJECT_TYPE(Celebration)
public:
    static constexpr int PIECES = 48;
    static constexpr float FLY_SECONDS = 0.55f;
    static constexpr float BURST_SECONDS = 0.7f;
    static constexpr float PULSE_SECONDS = 1.2f;

    static void Reflect(eng::TypeBuilder<Celebration>& t);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Pieces in flight, and the coins among them that reached the counter, since the start.
    int ActivePieces() const;
    int CoinsArrived() const { return m_coinsArrived; }
    int PulsesStarted() const { return m_pulsesStarted; }
    int BurstsStarted() const { return m_burstsStarted; }

private:
    enum class Kind { Coin, Spark };
    struct Piece {
        eng::Ref<eng::RectTransform> rect;
        eng::Ref<eng::Text> text;
        Kind kind = Kind::Spark;
        bool live = false;
        eng::Vector2 from{0.0f}, to{0.0f}, velocity{0.0f};
        float age = 0.0f, delay = 0.0f, life = 1.0f;
    };
    struct Pulse {
        eng::Ref<eng::Transform> target;
        float age = 0.0f;
    };

    void OnLevelComplete();
    void OnUpgraded(const std::string& upgradeName);
    void Burst(eng::Vector2 at, int count, const eng::Color& color);
    void FlyCoins(eng::Vector2 from, eng::Vector2 to, int count);
    Piece* FreePiece();
    void Place(Piece& piece, eng::Vector2 screen, float alpha, float scale);
    void WatchUpgrades(float dt);

    eng::Ref<eng::Prefab> m_pieceTemplate;
    eng::Color m_coinColor{1.0f, 0.80f, 0.15f, 1.0f};
    eng::Color m_sparkColor{1.0f, 0.95f, 0.55f, 1.0f};

    std::vector<Piece> m_pieces;
    std::vector<Pulse> m_pulses;
    std::map<std::string, bool, std::less<>> m_affordable;
    std::vector<PLGameplay::UpgradeButton*> m_buttons;
    eng::Ref<eng::Component> m_collectSeenOn;
    bool m_burstPending = false;
    int m_coinsArrived = 0;
    int m_pulsesStarted = 0;
    int m_burstsStarted = 0;
    bool m_subscribed = false;
};
