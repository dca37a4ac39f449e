/*
 * Steps a shown value towards a target. Set only changes the value/follow pair; a routine in the
 * widget then calls TickCounter once per delay, and the subclass moves its pair and redraws. Two
 * flags steer that routine: m_counting remembers that counting was asked for and outlives a
 * disable, while m_ticking tells whether a loop runs, so that enabling never adds a second one.
 */
#include "economy/widgets/CountUp.h"

#include "core/format/Format.h"
#include "platform/content/Reflection.h"
#include "platform/core/Math.h"
#include "platform/ui/Graphic.h"

ENG_DEFINE_TYPE(PLGameplay::CounterWidget, PLCore::BaseBehaviour)

namespace PLGameplay {

void CountUp::Set(std::int64_t newValue, bool animate) {
    if (animate && newValue == value) {
        // A count in progress carries on.
    } else if (animate) {
        // With 40 shown on the way to 100, a new target of 250 makes 100 the shown number, and
        // counting goes on from there.
        follow = value;
    } else {
        follow = newValue;
    }
    value = newValue;
}

bool CountUp::Tick(int speed) {
    if (value == follow) return false;
    // The gap of two 64-bit values can overflow; the unsigned difference cannot.
    const std::uint64_t gap = value > follow ? static_cast<std::uint64_t>(value) - static_cast<std::uint64_t>(follow)
                                             : static_cast<std::uint64_t>(follow) - static_cast<std::uint64_t>(value);
    std::uint64_t step = gap / static_cast<std::uint64_t>(speed < 1 ? 1 : speed);
    // A gap smaller than the speed divides to 0, and the count would stall short of its target.
    // From 0 to 100 at speed 4 the shown number goes 25, 43, 57 and ends in single units.
    if (step == 0) step = 1;
    follow = value > follow ? static_cast<std::int64_t>(static_cast<std::uint64_t>(follow) + step)
                            : static_cast<std::int64_t>(static_cast<std::uint64_t>(follow) - step);
    return true;
}

void FillCountUp::Set(float newValue, bool animate) {
    if (animate && eng::Mathf::Approximately(newValue, value)) {
        // A rise in progress carries on.
    } else if (animate) {
        follow = value;
    } else {
        follow = newValue;
    }
    value = newValue;
}

void FillCountUp::Tick(int speed, float step) {
    // The difference is signed: a target below the shown value makes it negative, hence less than
    // a positive step, and the fill drops in one tick.
    if (eng::Mathf::Approximately(follow, value) || value - follow < step) {
        follow = value;
        return;
    }
    float rise = (value - follow) / static_cast<float>(speed < 1 ? 1 : speed);
    if (rise < step) rise = step;
    follow += rise;
}

void CounterWidget::StartCounting() {
    m_counting = true;
    // A repeated call must not start a second loop, which would double the pace.
    if (!m_ticking) {
        m_ticking = true;
        StartRoutine(Tick());
    }
}

void CounterWidget::CountOnceEnabled() { m_counting = true; }

void CounterWidget::OnEnable() {
    // Routines end when their component is disabled; a counter shown again must count again.
    if (m_counting) StartCounting();
}

void CounterWidget::OnDisable() { m_ticking = false; }

eng::Routine CounterWidget::Tick() {
    for (;;) {
        TickCounter();
        co_await eng::WaitForSeconds{m_valueDelay};
    }
}

}  // namespace PLGameplay

ENG_DEFINE_TYPE(PLGameplay::NumberCounterWidget, PLGameplay::CounterWidget)

namespace PLGameplay {

void NumberCounterWidget::SetLabel(eng::Text* label) { m_label = label; }

void NumberCounterWidget::SetAffixes(std::string prefix, std::string suffix) {
    m_prefix = std::move(prefix);
    m_suffix = std::move(suffix);
}

void NumberCounterWidget::SetValue(std::int64_t newValue, bool animate) {
    m_count.Set(newValue, animate);
    // Written even when animating, because Set may just have moved the shown number to the
    // previous target.
    WriteLabel();
}

void NumberCounterWidget::TickCounter() {
    if (m_count.Tick(Speed())) WriteLabel();
}

void NumberCounterWidget::WriteLabel() {
    if (eng::Text* label = m_label.Get()) label->SetText(m_prefix + Format("{0:n0}", m_count.follow) + m_suffix);
}

}  // namespace PLGameplay
