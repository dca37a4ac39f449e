#pragma once
// The experience bar: its fill shows the progress towards the next level, rising in eased steps
// (see CountUp.h) as points are given, and two optional labels name the current and the next
// level (prefix + " " + number + " " + suffix, levels counted from 1). A level reached sets
// labels and bar afresh without easing.
#include <string>

#include "economy/widgets/CountUp.h"

namespace eng {
class Text;
class UIImage;
template <class C>
class TypeBuilder;
}  // namespace eng

namespace PLGameplay {

class ExperienceWidget : public CounterWidget {
    ENG_OBJECT_TYPE(ExperienceWidget)
public:
    static void Reflect(eng::TypeBuilder<ExperienceWidget>& t);

    void SetValue(float newValue, bool animate);
    float Value() const { return m_count.value; }
    float FollowValue() const { return m_count.follow; }

    // Reads the manager's level and progress into the labels and the bar.
    void Init();

    void Awake() override;
    void OnDestroy() override;

    // Wiring from code (tests); templates set the same fields.
    void SetProgressImage(eng::UIImage* image);
    void SetLevelTexts(eng::Text* level, eng::Text* nextLevel);
    void SetAffixes(std::string prefix, std::string suffix);
    void SetStepValue(float step) { m_stepValue = step; }

protected:
    void TickCounter() override;

private:
    void HandleXPChanged(float value);
    void HandleLevelUp(int level, int reward);

    eng::Ref<eng::Text> m_levelText;
    eng::Ref<eng::Text> m_nextLevelText;
    eng::Ref<eng::UIImage> m_progressImage;
    std::string m_prefix;
    std::string m_suffix;
    float m_stepValue = 0.02f;
    FillCountUp m_count;
    bool m_subscribed = false;
};

}  // namespace PLGameplay
