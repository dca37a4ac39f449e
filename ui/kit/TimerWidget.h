#pragma once
// A timer in game time: counting up from 0, or down from a start value to 0 (then it stops and
// calls back). Each frame it writes the time into its display in one of three formats and fires
// its time actions. Counting down, when the whole second changes, at most one: the first
// (largest) action whose time is at or above the current whole second; actions are sorted
// largest first at creation, so a count-down fires each on the first frame at or below its
// second. Counting up, every action whose time the whole second has reached, smallest first,
// each once.
//
//   MINUTES_SECONDS  "01:15" (75.3 s)      SECONDS  "75"      SECONDS_PLUS_1  "76"
#include <functional>
#include <vector>

#include "platform/content/Event.h"
#include "platform/content/Reflection.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace eng {
class Text;
}

namespace PLGameplay {

class TimerWidget : public eng::Component {
    ENG_OBJECT_TYPE(TimerWidget)
public:
    enum class Format { MINUTES_SECONDS = 0, SECONDS = 1, SECONDS_PLUS_1 = 2 };

    struct TimeAction {
        int time = 0;  // whole seconds
        eng::Event action;
        static void Reflect(eng::StructBuilder<TimeAction>& s) {
            s.Field("time", &TimeAction::time).Field("action", &TimeAction::action);
        }
    };

    static void Reflect(eng::TypeBuilder<TimerWidget>& t);

    void Awake() override;
    void Update() override;

    void StartTimer();
    void StartCountDown(float seconds, std::function<void()> callback);
    void PauseTimer() { m_running = false; }
    void ResumeTimer() { m_running = true; }
    void AddTime(float seconds) { m_timer += seconds; }
    // A count-down's timer becomes 0 (it ends on the next update); a count-up's becomes the
    // start value of the last count-down.
    void Reset();
    bool IsRunning() const { return m_running; }
    float GetTime() const { return m_timer; }
    void SetDisplay(eng::Text* text);
    void SetDisplayFormat(Format format) { m_displayFormat = format; }
    // Replaces the actions (sorted largest first, as at creation); the next change of second
    // may fire the first.
    void SetTimeActions(std::vector<TimeAction> actions);
    const std::vector<TimeAction>& TimeActions() const { return m_timeActions; }

    // The whole second at which the last time action fired (of any timer).
    static int ActionTime() { return s_actionTime; }
    static void ResetActionTimeForTests() { s_actionTime = 0; }

    // The text the display shows for a time (a time outside what an int holds is clamped).
    static std::string FormatTime(float seconds, Format format);

private:
    void SortActions();
    // Content binding: StartCountDown with no callback.
    void StartCountDownFor(float seconds) { StartCountDown(seconds, nullptr); }

    eng::Ref<eng::Text> m_display;
    Format m_displayFormat = Format::MINUTES_SECONDS;
    std::vector<TimeAction> m_timeActions;
    float m_timer = 0.0f;
    bool m_running = false;
    bool m_countDown = false;
    float m_time = 0.0f;
    int m_lastSecond = -1;
    std::function<void()> m_countDownFinishedCallback;
    static int s_actionTime;
};
ENG_ENUM(TimerWidget::Format, MINUTES_SECONDS, SECONDS, SECONDS_PLUS_1)

}  // namespace PLGameplay
