#include "ui/kit/TimerWidget.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "platform/core/Time.h"
#include "platform/ui/Graphic.h"

ENG_DEFINE_TYPE(PLGameplay::TimerWidget, eng::Component)

namespace PLGameplay {

int TimerWidget::s_actionTime = 0;

void TimerWidget::Reflect(eng::TypeBuilder<TimerWidget>& t) {
    t.Field("m_display", &TimerWidget::m_display)
        .Field("m_displayFormat", &TimerWidget::m_displayFormat)
        .Field("m_timeActions", &TimerWidget::m_timeActions)
        .Method("StartTimer", &TimerWidget::StartTimer)
        .Method("StartCountDown", &TimerWidget::StartCountDownFor)
        .Method("PauseTimer", &TimerWidget::PauseTimer)
        .Method("ResumeTimer", &TimerWidget::ResumeTimer)
        .Method("AddTime", &TimerWidget::AddTime)
        .Method("Reset", &TimerWidget::Reset);
}

void TimerWidget::SetDisplay(eng::Text* text) { m_display = text; }

void TimerWidget::Awake() { SortActions(); }

void TimerWidget::SetTimeActions(std::vector<TimeAction> actions) {
    m_timeActions = std::move(actions);
    SortActions();
}

void TimerWidget::SortActions() {
    // Update looks only at the front entry, so the largest time must stand there. The stable sort
    // keeps actions with equal times in the order given.
    std::stable_sort(m_timeActions.begin(), m_timeActions.end(),
                     [](const TimeAction& a, const TimeAction& b) { return a.time > b.time; });
}

void TimerWidget::StartTimer() {
    m_timer = 0.0f;
    m_running = true;
    m_countDown = false;
}

void TimerWidget::StartCountDown(float seconds, std::function<void()> callback) {
    // m_time keeps the start value for a later Reset, while m_timer runs down.
    m_time = m_timer = seconds;
    m_running = true;
    m_countDown = true;
    m_countDownFinishedCallback = std::move(callback);
}

void TimerWidget::Reset() { m_timer = m_countDown ? 0.0f : m_time; }

namespace {
// The largest whole number not above `seconds`, held in an int (a time that is not a number
// reads as 0).
int WholeSeconds(double seconds) {
    // Converting NaN or an out-of-range double to int is undefined, so these cases are settled
    // before the cast. Rounding is downwards: -0.5 gives -1.
    if (std::isnan(seconds)) return 0;
    const double whole = std::floor(seconds);
    if (whole >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (whole <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(whole);
}
}  // namespace

std::string TimerWidget::FormatTime(float seconds, Format format) {
    const int s = WholeSeconds(seconds);
    switch (format) {
        // Widened first, so the clamped maximum 2147483647 can still become 2147483648.
        case Format::SECONDS_PLUS_1: return std::to_string(static_cast<long long>(s) + 1);
        case Format::SECONDS: return std::to_string(s);
        case Format::MINUTES_SECONDS:
        default: {
            const int minutes = WholeSeconds(static_cast<double>(seconds) / 60.0);
            // The remainder is kept in 0 to 59 for negative times too: -5 seconds gives -5 + 60 =
            // 55 with minutes at -1, shown as "-1:55", which is -60 + 55.
            const int rest = ((s % 60) + 60) % 60;
            char text[32];
            std::snprintf(text, sizeof text, "%02d:%02d", minutes, rest);
            return text;
        }
    }
}

void TimerWidget::Update() {
    if (!m_running) return;
    const float dt = eng::Time::DeltaTime();
    if (m_countDown) {
        m_timer -= dt;
        if (m_timer <= 0.0f) {
            m_timer = 0.0f;
            m_running = false;
            if (m_countDownFinishedCallback) {
                // The callback may start the timer again; what follows reads the timer after it.
                auto callback = m_countDownFinishedCallback;
                callback();
            }
        }
    } else {
        m_timer += dt;
    }
    const int s = WholeSeconds(m_timer);
    if (eng::Text* display = m_display.Get()) display->SetText(FormatTime(m_timer, m_displayFormat));
    if (!m_countDown) {
        // Counting up, an action's time is passed once the whole second reaches it: the next one
        // is the smallest (last, sorted largest first), and every one passed fires, in order.
        for (int now = s; !m_countDown && !m_timeActions.empty() && m_timeActions.back().time <= now;
             now = WholeSeconds(m_timer)) {
            s_actionTime = now;
            TimeAction fired = std::move(m_timeActions.back());
            m_timeActions.pop_back();
            fired.action.Invoke();
        }
        m_lastSecond = s;
        return;
    }
    if (!m_timeActions.empty() && s != m_lastSecond) {
        if (m_timeActions.front().time >= s) {
            s_actionTime = s;
            // Taken out first: the action may add or clear actions of this timer.
            TimeAction fired = std::move(m_timeActions.front());
            m_timeActions.erase(m_timeActions.begin());
            fired.action.Invoke();
        }
        m_lastSecond = s;
    }
}

}  // namespace PLGameplay
