/*
 * Two listeners on the gameplay events that report on levels as they are played. LevelLog fills
 * one AutoplayLevel record step by step, from the start of the game through soaping, washing and
 * completion, and prints it only when the next object loads, because the reward has been paid by
 * then. WashFrameTimes uses the soaping and cleaning events to open and close a window, collects
 * frame times through the application's beforeFrame hook while it is open, and prints a summary
 * when it closes. Both subscribe in the constructor and unsubscribe in the destructor.
 */
#include "app/LevelLog.h"

#include <algorithm>
#include <cstdio>

#include "core/events/GameplayEvents.h"
#include "economy/SimpleBank.h"
#include "gameplay/cleaning/CleaningTarget.h"
#include "gameplay/flow/LevelManager.h"
#include "platform/backend/Application.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace game {
namespace {
double Now() {
    eng::World* world = eng::World::Current();
    return world ? world->Time().time : 0.0;
}
std::int64_t Money() {
    PLGameplay::SimpleBank* bank = PLGameplay::SimpleBank::Instance();
    return bank ? bank->Money() : 0;
}
}  // namespace

LevelLog::LevelLog() {
    GameplayEvents::GameStarted.Subscribe<&LevelLog::OnGameStarted>(this);
    GameplayEvents::FinisedSoapingEvent.Subscribe<&LevelLog::OnFinishedSoaping>(this);
    GameplayEvents::ObjectFullyCleanedEvent.Subscribe<&LevelLog::OnFullyCleaned>(this);
    GameplayEvents::LevelComplete.Subscribe<&LevelLog::OnLevelComplete>(this);
    GameplayEvents::ObjectLoadedEvent.Subscribe<&LevelLog::OnObjectLoaded>(this);
    onLevelLine = [](const std::string& line) {
        // Flushed line by line so that a reader on a pipe sees each level as it ends, not when the
        // buffer fills.
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };
}

// The subscriptions hold this object's address, so each one made in the constructor needs its
// match here; a new event must be added in both places.
LevelLog::~LevelLog() {
    GameplayEvents::GameStarted.Unsubscribe<&LevelLog::OnGameStarted>(this);
    GameplayEvents::FinisedSoapingEvent.Unsubscribe<&LevelLog::OnFinishedSoaping>(this);
    GameplayEvents::ObjectFullyCleanedEvent.Unsubscribe<&LevelLog::OnFullyCleaned>(this);
    GameplayEvents::LevelComplete.Unsubscribe<&LevelLog::OnLevelComplete>(this);
    GameplayEvents::ObjectLoadedEvent.Unsubscribe<&LevelLog::OnObjectLoaded>(this);
}

void LevelLog::OnGameStarted() {
    // A fresh record keeps figures of an earlier level from leaking into this one. The name is
    // read now because the level manager already names the next level when the line is printed.
    m_current = AutoplayLevel{};
    if (LevelManager* levels = LevelManager::Instance()) m_current.displayName = levels->GetCurrentLevelDisplayName();
    m_soapStart = Now();
    m_started = true;
    m_completed = false;
}

void LevelLog::OnFinishedSoaping() {
    m_current.soapSeconds = static_cast<float>(Now() - m_soapStart);
    eng::Log::Info("[LEVEL] soaped");
    m_washStart = Now();
}

void LevelLog::OnFullyCleaned() {
    m_current.washSeconds = static_cast<float>(Now() - m_washStart);
    // The count is fixed once soaping ends, after the soaping event's handlers.
    if (LevelManager* levels = LevelManager::Instance())
        if (CleaningTarget* target = levels->ActiveCleaningTarget()) m_current.suds = target->TotalSuds();
    eng::Log::Info("[LEVEL] clean");
}

void LevelLog::OnLevelComplete() {
    // A completion with no start seen would have no name or times to report, so it yields no line.
    if (!m_started) return;
    m_completed = true;
    m_current.reward = Money();  // the balance before collecting, for now
    eng::Log::Info("[LEVEL] complete");
}

// Collecting pays the reward, then loads the next object.
void LevelLog::OnObjectLoaded() {
    if (LevelManager* levels = LevelManager::Instance())
        eng::Log::Info("[LEVEL] loaded " + levels->GetCurrentLevelDisplayName() + "  balance $" +
                       Autoplay::GroupThousands(Money()));
    // An object that loads without a completed level before it, such as the first one, is only
    // logged.
    if (!m_completed) return;
    m_completed = m_started = false;
    m_current.balance = Money();
    // Until here the reward field held the balance from before collecting: with 100 then and 250
    // now, the reward becomes 150 and the balance 250.
    m_current.reward = m_current.balance - m_current.reward;
    ++m_lines;
    if (onLevelLine) onLevelLine(Autoplay::FormatLevel(m_current));
}

WashFrameTimes::WashFrameTimes() {
    GameplayEvents::FinisedSoapingEvent.Subscribe<&WashFrameTimes::OnFinishedSoaping>(this);
    GameplayEvents::ObjectFullyCleanedEvent.Subscribe<&WashFrameTimes::OnFullyCleaned>(this);
}

WashFrameTimes::~WashFrameTimes() {
    GameplayEvents::FinisedSoapingEvent.Unsubscribe<&WashFrameTimes::OnFinishedSoaping>(this);
    GameplayEvents::ObjectFullyCleanedEvent.Unsubscribe<&WashFrameTimes::OnFullyCleaned>(this);
}

void WashFrameTimes::Attach(eng::Application& app) {
    // The earlier hook is moved into the new one before the assignment takes place, so both run
    // each frame. The lambda keeps this object's address, so the object must outlive the hook's
    // use.
    app.beforeFrame = [this, earlier = std::move(app.beforeFrame)](eng::Application& a) {
        // The frame that just ran was a washing one if washing had begun before it.
        if (m_washing && a.LastStepSeconds() > 0) m_frames.push_back(a.LastStepSeconds());
        if (earlier) earlier(a);
    };
}

void WashFrameTimes::OnFullyCleaned() {
    m_washing = false;
    // Counted even when no frame was timed, so the numbers keep step with the levels cleaned since
    // this object was made.
    ++m_level;
    if (m_frames.empty()) return;
    std::vector<double> sorted = m_frames;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double f : sorted) sum += f;
    // Multiplying before the integer division keeps the index exact enough: 200 frames give index
    // 190, a single frame gives 0. The times must be sorted for the index to mean a percentile.
    const double p95 = sorted[std::min(sorted.size() - 1, sorted.size() * 95 / 100)];
    std::printf("LEVEL %d washing: %zu frames, engine frame %.2f ms mean, %.2f ms 95th percentile\n", m_level,
                sorted.size(), 1000.0 * sum / static_cast<double>(sorted.size()), 1000.0 * p95);
    std::fflush(stdout);
    // The next level starts from an empty list, so its mean and percentile cover its own washing
    // alone.
    m_frames.clear();
}

}  // namespace game
