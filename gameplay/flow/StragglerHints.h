#pragma once
// Makes the last suds findable: once only a few are left to wash before the object counts as
// clean, a pulsing ring stands on each of the fullest suds still on it (up to m_maxRings), facing
// the camera. It changes nothing of the washing; it only watches the level's target.
#include <vector>

#include "platform/content/Prefab.h"
#include "platform/content/Reflection.h"
#include "platform/core/Component.h"

class StragglerHints : public eng::Component {
    ENG_OBJECT_TYPE(StragglerHints)
public:
    static void Reflect(eng::TypeBuilder<StragglerHints>& t);

    void Start() override;
    void LateUpdate() override;

    int RingsShown() const { return m_shown; }
    // The ring on the i-th shown sud.
    const eng::Transform* Ring(int i) const;

private:
    eng::Ref<eng::Prefab> m_ringTemplate;
    int m_showWhenLeft = 6;
    int m_maxRings = 4;
    float m_pulseSeconds = 0.8f;

    std::vector<eng::Ref<eng::Transform>> m_rings;
    std::vector<const class Sud*> m_suds;  // reused: a settled frame allocates nothing
    int m_shown = 0;
    float m_time = 0.0f;
};
