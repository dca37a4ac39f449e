#pragma once
// The gallery pages' drivers: they play the part of a game around the kit's widgets, giving
// points, values and messages so each widget has something to show. Buttons on the pages call
// their methods; none of them writes the player's stored progress.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "ui/kit/TimerWidget.h"

namespace eng {
class GameObject;
class Text;
template <class C>
class TypeBuilder;
}  // namespace eng

namespace PLGameplay {
class CoinWidget;
class ResourcesWidget;
class RankedPlayer;
class TextWriter;
}  // namespace PLGameplay

// Shows its target for m_duration seconds when told to (a banner, a flash).
class KitFlash : public eng::Component {
    ENG_OBJECT_TYPE(KitFlash)
public:
    static void Reflect(eng::TypeBuilder<KitFlash>& t);
    void Show();

private:
    eng::Routine HideLater();

    eng::Ref<eng::GameObject> m_target;
    float m_duration = 1.2f;
    eng::RoutineHandle m_hide;
};

// Gives experience (the scene's experience manager) and announces each level reached.
class KitExperienceDemo : public eng::Component {
    ENG_OBJECT_TYPE(KitExperienceDemo)
public:
    static void Reflect(eng::TypeBuilder<KitExperienceDemo>& t);
    void Awake() override;
    void OnDestroy() override;
    void GiveXP(int xp);

private:
    void HandleLevelUp(int level, int reward);

    eng::Ref<eng::Text> m_levelUpText;
    eng::Ref<KitFlash> m_levelUpFlash;
    bool m_subscribed = false;
};

// Sends the four counters new values: money and gems straight to their counters, points to
// the experience manager and the score manager.
class KitCounterDemo : public eng::Component {
    ENG_OBJECT_TYPE(KitCounterDemo)
public:
    static void Reflect(eng::TypeBuilder<KitCounterDemo>& t);
    void Awake() override;
    void NewValues();

private:
    eng::Ref<PLGameplay::CoinWidget> m_coins;
    eng::Ref<PLGameplay::ResourcesWidget> m_resources;
    std::string m_resourceId = "gems";
    int m_xpPerPress = 35;
};

// Computer entrants with generated names and the local player: every m_interval seconds each
// entrant scores a few points, and the local player runs hot and cold in turns, so it climbs
// through the rows and falls below them again.
class KitRankingDemo : public eng::Component {
    ENG_OBJECT_TYPE(KitRankingDemo)
public:
    static void Reflect(eng::TypeBuilder<KitRankingDemo>& t);
    void Awake() override;
    void Start() override;

private:
    eng::Routine Play();

    int m_entrants = 8;
    int m_seed = 7;
    float m_interval = 1.0f;
    std::string m_playerName = "YOU";
    std::vector<eng::Ref<PLGameplay::RankedPlayer>> m_players;
    eng::Ref<PLGameplay::RankedPlayer> m_local;
};

// Counts a timer down from m_seconds with the page's time actions, starts again m_restartDelay
// seconds after it reached zero, and runs a second timer counting up.
class KitTimerDemo : public eng::Component {
    ENG_OBJECT_TYPE(KitTimerDemo)
public:
    static void Reflect(eng::TypeBuilder<KitTimerDemo>& t);
    void Start() override;
    void Restart();

private:
    eng::Routine RestartLater();

    eng::Ref<PLGameplay::TimerWidget> m_countDown;
    eng::Ref<PLGameplay::TimerWidget> m_countUp;
    std::vector<PLGameplay::TimerWidget::TimeAction> m_actions;
    float m_seconds = 5.0f;
    PLGameplay::TimerWidget::Format m_countDownFormat = PLGameplay::TimerWidget::Format::SECONDS;
    float m_restartDelay = 2.0f;
    eng::Ref<eng::Text> m_finishedText;
    eng::Ref<KitFlash> m_finishedFlash;  // shown when a count-down ends
    int m_finished = 0;
};

// Types its messages one after the other, pausing between them.
class KitTypewriterDemo : public eng::Component {
    ENG_OBJECT_TYPE(KitTypewriterDemo)
public:
    static void Reflect(eng::TypeBuilder<KitTypewriterDemo>& t);
    void Start() override;
    // From the first message again.
    void Restart();
    void NextMessage();

private:
    void Written();
    eng::Routine NextLater();

    eng::Ref<PLGameplay::TextWriter> m_writer;
    std::vector<std::string> m_messages;
    float m_pause = 1.5f;
    size_t m_next = 0;
};
