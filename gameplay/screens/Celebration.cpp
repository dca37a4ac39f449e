/*
 * Plays the reward effects from one pool of pieces made in Start. Events and screen changes claim
 * free pieces through Burst and FlyCoins, which only fill in a path and a start time; Update then
 * ages each live piece, works out its position and hands it to Place, which converts pixels to
 * canvas units. A piece returns to the pool when its life runs out. Button pulses take no pieces:
 * WatchUpgrades scales the buttons themselves, and Update calls it each frame once the pool
 * exists.
 */
#include "gameplay/screens/Celebration.h"

#include <cmath>

#include "core/events/GameplayEvents.h"
#include "economy/UpgradeManager.h"
#include "economy/widgets/UpgradeButton.h"
#include "gameplay/screens/LevelCompleteScreen.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "ui/ScreenManager.h"

ENG_DEFINE_TYPE(Celebration, eng::Component)

namespace {

UI::Screen* CurrentScreen() {
    UI::ScreenManager* screens = UI::ScreenManager::Instance();
    return screens ? screens->GetCurrentScreen() : nullptr;
}

// The middle of a UI object on the screen, in pixels from the bottom left.
bool CentreOf(const eng::Transform* t, eng::Vector2& out) {
    const eng::RectTransform* rect = t ? t->GetGameObject().GetComponent<eng::RectTransform>() : nullptr;
    if (!rect) return false;
    eng::Vector3 c[4];
    rect->GetWorldCorners(c);
    // Corners 0 and 2 are diagonally opposite, so their mean is the centre.
    out = {(c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f};
    return true;
}

}  // namespace

void Celebration::Reflect(eng::TypeBuilder<Celebration>& t) {
    t.Field("m_pieceTemplate", &Celebration::m_pieceTemplate)
        .Field("m_coinColor", &Celebration::m_coinColor)
        .Field("m_sparkColor", &Celebration::m_sparkColor);
}

void Celebration::Awake() {
    // Both events keep this object as a listener, so OnDestroy has to undo both or they would call
    // into a destroyed component.
    GameplayEvents::LevelComplete.Subscribe<&Celebration::OnLevelComplete>(this);
    PLGameplay::UpgradeManager::UpgradeUpgraded.Subscribe<&Celebration::OnUpgraded>(this);
    m_subscribed = true;
}

void Celebration::OnDestroy() {
    if (!m_subscribed) return;
    GameplayEvents::LevelComplete.Unsubscribe<&Celebration::OnLevelComplete>(this);
    PLGameplay::UpgradeManager::UpgradeUpgraded.Unsubscribe<&Celebration::OnUpgraded>(this);
    m_subscribed = false;
}

void Celebration::Start() {
    const eng::Prefab* piece = m_pieceTemplate.Get();
    if (!piece) {
        eng::Log::Error(GetGameObject().Path() + ": Celebration: m_pieceTemplate names no template");
        return;
    }
    // The pool is sized once, so pointers from FreePiece stay valid. A piece whose object could
    // not be made keeps an empty rect, and FreePiece passes over it.
    m_pieces.resize(PIECES);
    for (Piece& p : m_pieces) {
        eng::GameObject* object = eng::Instantiate(*piece, &GetTransform());
        if (!object) continue;
        p.rect = object->GetComponent<eng::RectTransform>();
        p.text = object->GetComponentInChildren<eng::Text>();
        object->SetActive(false);
    }
}

int Celebration::ActivePieces() const {
    int n = 0;
    for (const Piece& p : m_pieces) n += p.live;
    return n;
}

// Only sets a flag, because the burst needs the reward's position on the level-complete screen;
// Update fires it once that screen is current.
void Celebration::OnLevelComplete() { m_burstPending = true; }

void Celebration::OnUpgraded(const std::string& upgradeName) {
    UI::Screen* screen = CurrentScreen();
    if (!screen) return;
    std::vector<PLGameplay::UpgradeButton*> buttons;
    screen->GetGameObject().GetComponentsInChildren(buttons);
    for (PLGameplay::UpgradeButton* button : buttons) {
        eng::Vector2 at;
        if (button->Type() == upgradeName && CentreOf(&button->GetTransform(), at)) Burst(at, 14, m_coinColor);
    }
}

Celebration::Piece* Celebration::FreePiece() {
    for (Piece& p : m_pieces)
        if (!p.live && p.rect) return &p;
    return nullptr;
}

void Celebration::Burst(eng::Vector2 at, int count, const eng::Color& color) {
    ++m_burstsStarted;
    // Spark speeds are set for a screen 960 pixels high; at 1920 they double.
    const float scale = eng::Screen::Height() / 960.0f;
    for (int i = 0; i < count; ++i) {
        Piece* p = FreePiece();
        // When the pool runs dry the burst is cut short; pieces in flight are not taken over.
        if (!p) return;
        // With 18 sparks the directions lie 20 degrees apart, each turned further by up to 12, so
        // the burst looks uneven yet still covers the full circle.
        const float angle = 6.2831853f * (static_cast<float>(i) + eng::Random::Range(0.0f, 0.6f)) / count;
        const float speed = eng::Random::Range(220.0f, 420.0f) * scale;
        *p = Piece{p->rect, p->text, Kind::Spark,  true, at, at, eng::Vector2(std::cos(angle), std::sin(angle)) * speed,
                   0.0f,    0.0f,    BURST_SECONDS};
        if (eng::Text* text = p->text.Get()) text->SetColor(color);
    }
}

// Coins leave 0.04 seconds apart: of ten, the last sets off after 0.36 seconds and lands after
// about 0.91.
void Celebration::FlyCoins(eng::Vector2 from, eng::Vector2 to, int count) {
    for (int i = 0; i < count; ++i) {
        Piece* p = FreePiece();
        if (!p) return;
        const eng::Vector2 jitter(eng::Random::Range(-40.0f, 40.0f), eng::Random::Range(-20.0f, 20.0f));
        *p = Piece{p->rect, p->text,   Kind::Coin, true, from + jitter, to, eng::Vector2(0.0f),
                   0.0f,    0.04f * i, FLY_SECONDS};
        if (eng::Text* text = p->text.Get()) text->SetColor(m_coinColor);
    }
}

void Celebration::Place(Piece& piece, eng::Vector2 screen, float alpha, float scale) {
    eng::RectTransform* rect = piece.rect.Get();
    if (!rect) return;
    const eng::Canvas* canvas = GetGameObject().GetComponent<eng::Canvas>();
    const float factor = canvas && canvas->ScaleFactor() > 0.0f ? canvas->ScaleFactor() : 1.0f;
    // Anchoring to the bottom left makes the position count from the same corner as the screen
    // pixels. At a scale factor of 2, pixel 400 becomes 200 canvas units.
    rect->SetAnchorMin({0.0f, 0.0f});
    rect->SetAnchorMax({0.0f, 0.0f});
    rect->SetAnchoredPosition(screen / factor);
    rect->GetTransform().SetLocalScale(eng::Vector3(scale));
    if (eng::Text* text = piece.text.Get()) {
        eng::Color c = text->GetColor();
        c.a = alpha;
        text->SetColor(c);
    }
    rect->GetGameObject().SetActive(alpha > 0.0f);
}

void Celebration::Update() {
    if (m_pieces.empty()) return;
    // Unscaled time keeps the effects moving while game time is slowed or stopped.
    const float dt = eng::Time::UnscaledDeltaTime();
    UI::Screen* screen = CurrentScreen();
    if (auto* complete = dynamic_cast<LevelCompleteScreen*>(screen)) {
        eng::Vector2 reward, counter;
        const bool hasReward = CentreOf(complete->GetTransform().Find("Panel/MoneyEarned"), reward);
        // The flag stays set until the reward is found, so the event may come before the screen
        // does.
        if (m_burstPending && hasReward) {
            m_burstPending = false;
            Burst(reward, 18, m_sparkColor);
        }
        // HasCollected can stay true for many frames; remembering the screen lets the coins fly
        // once for it.
        if (complete->HasCollected() && m_collectSeenOn.Get() != complete && hasReward &&
            CentreOf(complete->GetTransform().Find("CoinCounterAnchor"), counter)) {
            m_collectSeenOn = complete;
            FlyCoins(reward, counter, 10);
        }
    }
    WatchUpgrades(dt);

    for (Piece& p : m_pieces) {
        if (!p.live) continue;
        p.age += dt;
        // Negative while a delayed coin waits, which keeps it hidden; 1 or more once its life is
        // over.
        const float t = (p.age - p.delay) / p.life;
        if (t < 0.0f) {
            Place(p, p.from, 0.0f, 1.0f);
            continue;
        }
        if (t >= 1.0f) {
            p.live = false;
            if (p.kind == Kind::Coin) ++m_coinsArrived;
            Place(p, p.to, 0.0f, 1.0f);
            continue;
        }
        if (p.kind == Kind::Coin) {
            // An arc up and over into the counter, quick at the end.
            const float e = t * t * (3.0f - 2.0f * t);
            // Control point of a quadratic curve, 120 pixels left of the halfway point and 40
            // above it. The three mixes trace the curve, which at e = 0.5 passes 60 pixels left of
            // and 20 above that halfway point.
            const eng::Vector2 mid = (p.from + p.to) * 0.5f + eng::Vector2(-120.0f, 40.0f);
            const eng::Vector2 a = glm::mix(p.from, mid, e), b = glm::mix(mid, p.to, e);
            Place(p, glm::mix(a, b, e), 1.0f, 1.0f - 0.4f * t);
        } else {
            // Straight flight plus a fall that grows with the square of time: 125 pixels after
            // half a second.
            const float s = p.age - p.delay;
            const eng::Vector2 at = p.from + p.velocity * s + eng::Vector2(0.0f, -500.0f) * (s * s);
            Place(p, at, 1.0f - t * t, 1.2f - 0.6f * t);
        }
    }
}

void Celebration::WatchUpgrades(float dt) {
    UI::Screen* screen = CurrentScreen();
    if (screen) {
        // Kept across frames: a settled frame allocates nothing.
        m_buttons.clear();
        screen->GetGameObject().GetComponentsInChildren(m_buttons);
        for (PLGameplay::UpgradeButton* upgrade : m_buttons) {
            const eng::Button* button = upgrade->GetGameObject().GetComponentInChildren<eng::Button>();
            if (!button || !upgrade->IsActiveAndEnabled()) continue;
            // The button's interactable state stands for being able to afford the upgrade.
            const bool affordable = button->IsInteractable();
            auto it = m_affordable.find(upgrade->Type());
            const bool first = it == m_affordable.end();
            if (first) it = m_affordable.emplace(upgrade->Type(), affordable).first;
            // Pulses only on a change from unaffordable to affordable; the first sighting just
            // records the state. The map outlives the screen, so an upgrade last seen unaffordable
            // pulses when its button next appears affordable.
            if (!first && affordable && !it->second) {
                m_pulses.push_back({&upgrade->GetTransform(), 0.0f});
                ++m_pulsesStarted;
            }
            it->second = affordable;
        }
    }
    // Erasing moves the next pulse into slot i, so the index advances only when nothing was
    // erased. This runs without a current screen too, letting pulses already started finish.
    for (size_t i = 0; i < m_pulses.size();) {
        Pulse& pulse = m_pulses[i];
        pulse.age += dt;
        eng::Transform* target = pulse.target.Get();
        // A finished pulse sets the scale to exactly 1, so the button is not left slightly
        // swollen; a pulse whose button is gone is simply dropped.
        const bool done = !target || pulse.age >= PULSE_SECONDS;
        // Three beats that swell to 1.12 and settle back.
        if (target)
            target->SetLocalScale(eng::Vector3(
                done ? 1.0f : 1.0f + 0.12f * std::abs(std::sin(3.1415927f * 3.0f * pulse.age / PULSE_SECONDS))));
        if (done) {
            m_pulses.erase(m_pulses.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
}
