#pragma once
// The count-up the counters share. A counter has a target (the latest value announced) and the
// value it shows; a tick moves the shown value towards the target.
//
// Numbers (coins, resources): a tick closes 1/speed of the gap, truncated toward zero, at least
// one unit, and lands exactly on the target. A new target that arrives mid-count makes the
// shown number jump to the previous target and count on from there; the same target announced
// again leaves a count in progress alone.
//
// Fills (the experience bar, 0 to 1): a tick rises by 1/speed of the gap but at least `step`,
// snaps to the target once within `step`, and drops at once when the target falls. "The same
// target" means nearly equal (a relative difference below one millionth).
//
// CounterWidget runs the tick: every m_valueDelay seconds of game time, from when the face
// starts counting for as long as it lives (again after being re-enabled). A speed below 1 counts
// as 1 (a zero speed would divide by zero).
#include <cstdint>
#include <string>

#include "core/singletons/SceneSingleton.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"

namespace PLGameplay {

struct CountUp {
    std::int64_t value = 0;   // the target
    std::int64_t follow = 0;  // shown

    void Set(std::int64_t newValue, bool animate);
    // True when the shown number moved.
    bool Tick(int speed);
};

struct FillCountUp {
    float value = 0.0f;
    float follow = 0.0f;

    void Set(float newValue, bool animate);
    void Tick(int speed, float step);
};

class CounterWidget : public PLCore::BaseBehaviour {
    ENG_OBJECT_TYPE(CounterWidget)
public:
    int ValueInterpSpeed() const { return m_valueInterpSpeed; }
    float ValueDelay() const { return m_valueDelay; }
    void SetValueInterpSpeed(int speed) { m_valueInterpSpeed = speed; }
    void SetValueDelay(float seconds) { m_valueDelay = seconds; }

    // Faces that override these call them.
    void OnEnable() override;
    void OnDisable() override;

protected:
    // Starts the tick routine now and whenever the widget is enabled again.
    void StartCounting();
    // The same from Awake, where routines can't run yet: the OnEnable that follows starts it.
    void CountOnceEnabled();
    virtual void TickCounter() = 0;
    int Speed() const { return m_valueInterpSpeed < 1 ? 1 : m_valueInterpSpeed; }

    int m_valueInterpSpeed = 4;
    float m_valueDelay = 0.03f;

private:
    eng::Routine Tick();
    bool m_counting = false;  // counting was started
    bool m_ticking = false;   // the routine runs
};

}  // namespace PLGameplay

namespace eng {
class Text;
}

namespace PLGameplay {

// A counter that shows its number in a label: prefix + the number grouped by thousands
// ("12,345") + suffix. The coin and resource counters are this face under their own field names.
class NumberCounterWidget : public CounterWidget {
    ENG_OBJECT_TYPE(NumberCounterWidget)
public:
    void SetValue(std::int64_t newValue, bool animate);

    std::int64_t Value() const { return m_count.value; }
    std::int64_t FollowValue() const { return m_count.follow; }

    // Wiring from code (tests, tools); templates set the same fields.
    void SetLabel(eng::Text* label);
    void SetAffixes(std::string prefix, std::string suffix);

protected:
    void TickCounter() override;
    void WriteLabel();

    eng::Ref<eng::Text> m_label;
    std::string m_prefix;
    std::string m_suffix;
    CountUp m_count;
};

}  // namespace PLGameplay
