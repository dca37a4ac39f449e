/*
 * Keeps the gallery's widgets busy with made-up events, driven by button presses, timed routines
 * and completion callbacks. Subscribing to level-ups, registering the resource and creating the
 * ranked players happen in Awake, while the self-running loops begin in Start. The countdown and
 * typewriter loops close through a callback that starts a waiting routine, which then begins the
 * next run. Widgets and targets are looked up at each use, and a missing one skips its step.
 */
#include "app/gallery/KitDemos.h"

#include <algorithm>

#include "economy/Experience.h"
#include "economy/ResourcesManager.h"
#include "economy/ScoreManager.h"
#include "economy/widgets/CoinWidget.h"
#include "economy/widgets/ResourcesWidget.h"
#include "platform/content/Reflection.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/ui/Graphic.h"
#include "ui/kit/RandomAINameManager.h"
#include "ui/kit/Ranking.h"
#include "ui/kit/TextWriter.h"

ENG_DEFINE_TYPE(KitFlash, eng::Component)
ENG_DEFINE_TYPE(KitExperienceDemo, eng::Component)
ENG_DEFINE_TYPE(KitCounterDemo, eng::Component)
ENG_DEFINE_TYPE(KitRankingDemo, eng::Component)
ENG_DEFINE_TYPE(KitTimerDemo, eng::Component)
ENG_DEFINE_TYPE(KitTypewriterDemo, eng::Component)

// ---- KitFlash ----

void KitFlash::Reflect(eng::TypeBuilder<KitFlash>& t) {
    // The strings are the names by which authored pages set these fields and their buttons call
    // Show, so renaming one means changing the page data too.
    t.Field("m_target", &KitFlash::m_target).Field("m_duration", &KitFlash::m_duration).Method("Show", &KitFlash::Show);
}

// Calling again while the target is visible replaces the pending hide, so the full time counts
// from the last call. With 1.2 seconds, calls at 0 and 1.0 hide the target at 2.2; without the
// stop, the first routine would hide it at 1.2.
void KitFlash::Show() {
    eng::GameObject* target = m_target.Get();
    if (!target) return;
    target->SetActive(true);
    StopRoutine(m_hide);
    m_hide = StartRoutine(HideLater());
}

eng::Routine KitFlash::HideLater() {
    co_await eng::WaitForSeconds{m_duration};
    if (eng::GameObject* target = m_target.Get()) target->SetActive(false);
}

// ---- KitExperienceDemo ----

void KitExperienceDemo::Reflect(eng::TypeBuilder<KitExperienceDemo>& t) {
    t.Field("m_levelUpText", &KitExperienceDemo::m_levelUpText)
        .Field("m_levelUpFlash", &KitExperienceDemo::m_levelUpFlash)
        .Method("GiveXP", &KitExperienceDemo::GiveXP);
}

void KitExperienceDemo::Awake() {
    // LevelUp belongs to the class, not to one manager instance, so no manager has to exist yet.
    // The subscription holds this component's address and has to be removed in OnDestroy.
    PLGameplay::ExperienceManager::LevelUp.Subscribe<&KitExperienceDemo::HandleLevelUp>(this);
    m_subscribed = true;
}

void KitExperienceDemo::OnDestroy() {
    // The flag limits this to a component whose Awake has run, and clearing it keeps a second call
    // from unsubscribing twice.
    if (m_subscribed) PLGameplay::ExperienceManager::LevelUp.Unsubscribe<&KitExperienceDemo::HandleLevelUp>(this);
    m_subscribed = false;
}

void KitExperienceDemo::GiveXP(int xp) {
    if (PLGameplay::ExperienceManager* manager = PLGameplay::ExperienceManager::Instance()) manager->GiveXP(xp);
}

void KitExperienceDemo::HandleLevelUp(int level, int reward) {
    // The event's level is shown one higher: 0 reads LEVEL 1 and 4 reads LEVEL 5.
    if (eng::Text* text = m_levelUpText.Get())
        text->SetText("<b>LEVEL " + std::to_string(level + 1) + "!</b>  reward " + std::to_string(reward));
    if (KitFlash* flash = m_levelUpFlash.Get()) flash->Show();
}

// ---- KitCounterDemo ----

void KitCounterDemo::Reflect(eng::TypeBuilder<KitCounterDemo>& t) {
    t.Field("m_coins", &KitCounterDemo::m_coins)
        .Field("m_resources", &KitCounterDemo::m_resources)
        .Field("m_resourceId", &KitCounterDemo::m_resourceId)
        .Field("m_xpPerPress", &KitCounterDemo::m_xpPerPress)
        .Method("NewValues", &KitCounterDemo::NewValues);
}

void KitCounterDemo::Awake() {
    // The resource counter on this page needs its resource registered before it wakes (this
    // component sits on the page's root, which wakes first). Registering only reads the store.
    if (PLGameplay::ResourcesManager* resources = PLGameplay::ResourcesManager::Instance()) {
        // GetResource serves as an existence test: out_of_range means the id is unknown, and only
        // then is it registered, so a resource registered earlier is left alone.
        try {
            resources->GetResource(m_resourceId);
        } catch (const std::out_of_range&) {
            resources->RegisterResource(m_resourceId);
        }
    }
}

void KitCounterDemo::NewValues() {
    // Money and gems grow from the widget's own value and are set on it directly: with 1000 shown,
    // a draw of 250 sets 1250.
    if (PLGameplay::CoinWidget* coins = m_coins.Get())
        coins->SetValue(coins->Value() + eng::Random::Range(250, 25000), true);
    if (PLGameplay::ResourcesWidget* gems = m_resources.Get())
        gems->SetValue(gems->Value() + eng::Random::Range(5, 400), true);
    if (PLGameplay::ExperienceManager* xp = PLGameplay::ExperienceManager::Instance()) xp->GiveXP(m_xpPerPress);
    if (PLGameplay::ScoreManager* score = PLGameplay::ScoreManager::Instance())
        score->AddScore(eng::Random::Range(10, 120));
}

// ---- KitRankingDemo ----

void KitRankingDemo::Reflect(eng::TypeBuilder<KitRankingDemo>& t) {
    t.Field("m_entrants", &KitRankingDemo::m_entrants)
        .Field("m_seed", &KitRankingDemo::m_seed)
        .Field("m_interval", &KitRankingDemo::m_interval)
        .Field("m_playerName", &KitRankingDemo::m_playerName);
}

void KitRankingDemo::Awake() {
    // Before the page's live list wakes, so its first fill already has everyone.
    eng::World* world = GetWorld();
    if (!world) return;
    PLGameplay::RandomAINameManager::ShuffleList(m_seed);
    const int entrants = std::clamp(m_entrants, 0, 64);
    // The loop runs once more than there are entrants, and the last pass makes the local player: 8
    // entrants give passes 0 to 8 and nine players. A negative setting is clamped to 0 and leaves
    // the local player alone.
    for (int i = 0; i <= entrants; ++i) {
        const bool local = i == entrants;
        eng::GameObject* o = world->CreateGameObject(local ? "LocalPlayer" : "Entrant", &GetTransform());
        auto* player = o->AddComponent<PLGameplay::RankedPlayer>();
        player->Init(local ? m_playerName : PLGameplay::RandomAINameManager::GetRandomNameRestricted(), local);
        player->SetPoints(local ? 0 : eng::Random::Range(20, 90));
        (local ? m_local : m_players.emplace_back()) = player;
    }
}

void KitRankingDemo::Start() { StartRoutine(Play()); }

eng::Routine KitRankingDemo::Play() {
    // The counter advances once per m_interval, whatever its length. Entrants draw between 4 and
    // 16 a turn, so a hot draw of at least 24 beats each of them and a cold one of at most 3
    // trails them all.
    for (int second = 0;; ++second) {
        co_await eng::WaitForSeconds{m_interval};
        for (const auto& ref : m_players)
            if (PLGameplay::RankedPlayer* p = ref.Get()) p->AddPoints(eng::Random::Range(4, 16));
        // Hot for six turns, cold for six: up through the rows, then down below them.
        if (PLGameplay::RankedPlayer* me = m_local.Get())
            me->AddPoints(second % 12 < 6 ? eng::Random::Range(24, 40) : eng::Random::Range(0, 3));
    }
}

// ---- KitTimerDemo ----

void KitTimerDemo::Reflect(eng::TypeBuilder<KitTimerDemo>& t) {
    t.Field("m_countDown", &KitTimerDemo::m_countDown)
        .Field("m_countUp", &KitTimerDemo::m_countUp)
        .Field("m_actions", &KitTimerDemo::m_actions)
        .Field("m_seconds", &KitTimerDemo::m_seconds)
        .Field("m_countDownFormat", &KitTimerDemo::m_countDownFormat)
        .Field("m_restartDelay", &KitTimerDemo::m_restartDelay)
        .Field("m_finishedText", &KitTimerDemo::m_finishedText)
        .Field("m_finishedFlash", &KitTimerDemo::m_finishedFlash)
        .Method("Restart", &KitTimerDemo::Restart);
}

void KitTimerDemo::Start() {
    if (PLGameplay::TimerWidget* down = m_countDown.Get()) down->SetDisplayFormat(m_countDownFormat);
    if (PLGameplay::TimerWidget* up = m_countUp.Get()) up->StartTimer();
    Restart();
}

void KitTimerDemo::Restart() {
    PLGameplay::TimerWidget* timer = m_countDown.Get();
    if (!timer) return;
    // Actions are used up as they fire: each run gets the page's set afresh.
    timer->SetTimeActions(m_actions);
    // The callback holds a reference instead of this, since the timer may outlive the demo; the
    // null check then ends the callback early.
    const eng::Ref<KitTimerDemo> self(this);
    timer->StartCountDown(m_seconds, [self] {
        KitTimerDemo* demo = self.Get();
        if (!demo) return;
        ++demo->m_finished;
        if (eng::Text* text = demo->m_finishedText.Get())
            text->SetText("count-downs finished: " + std::to_string(demo->m_finished));
        if (KitFlash* flash = demo->m_finishedFlash.Get()) flash->Show();
        // Waiting in a routine leaves the finished count-down on screen for m_restartDelay before
        // Restart sets the timer running again.
        demo->StartRoutine(demo->RestartLater());
    });
}

eng::Routine KitTimerDemo::RestartLater() {
    co_await eng::WaitForSeconds{m_restartDelay};
    Restart();
}

// ---- KitTypewriterDemo ----

void KitTypewriterDemo::Reflect(eng::TypeBuilder<KitTypewriterDemo>& t) {
    t.Field("m_writer", &KitTypewriterDemo::m_writer)
        .Field("m_messages", &KitTypewriterDemo::m_messages)
        .Field("m_pause", &KitTypewriterDemo::m_pause)
        .Method("Restart", &KitTypewriterDemo::Restart)
        .Method("NextMessage", &KitTypewriterDemo::NextMessage);
}

void KitTypewriterDemo::Start() { NextMessage(); }

void KitTypewriterDemo::Restart() {
    m_next = 0;
    NextMessage();
}

void KitTypewriterDemo::NextMessage() {
    PLGameplay::TextWriter* writer = m_writer.Get();
    if (!writer || m_messages.empty()) return;
    // Drops a NextLater still waiting from the previous message; otherwise a button press during
    // the pause would be followed by an extra advance when that wait ran out.
    StopAllRoutines();
    const std::string& message = m_messages[m_next % m_messages.size()];
    // Wraps around, so three messages play as 0, 1, 2, 0. It moves on before typing starts, so
    // m_next already names the following message when the writer reports back.
    m_next = (m_next + 1) % m_messages.size();
    const eng::Ref<KitTypewriterDemo> self(this);
    writer->SetText(message, [self] {
        if (KitTypewriterDemo* demo = self.Get()) demo->Written();
    });
}

void KitTypewriterDemo::Written() { StartRoutine(NextLater()); }

eng::Routine KitTypewriterDemo::NextLater() {
    co_await eng::WaitForSeconds{m_pause};
    NextMessage();
}
