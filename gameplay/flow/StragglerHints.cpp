/*
 * Builds a fixed pool of hidden rings in Start; each LateUpdate then picks the suds to mark and
 * moves rings onto them. The choice is made afresh from the level's current target, so no ring
 * belongs to a particular sud and one may jump when the size order changes. m_shown ties the two
 * lists together: a ring below that index is active and marks the sorted m_suds entry of the same
 * index, and the rest are switched off.
 */
#include "gameplay/flow/StragglerHints.h"

#include <algorithm>
#include <cmath>

#include "gameplay/cleaning/CleaningTarget.h"
#include "gameplay/cleaning/Sud.h"
#include "gameplay/flow/LevelManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/graphics/Camera.h"

ENG_DEFINE_TYPE(StragglerHints, eng::Component)

void StragglerHints::Reflect(eng::TypeBuilder<StragglerHints>& t) {
    t.Field("m_ringTemplate", &StragglerHints::m_ringTemplate)
        .Field("m_showWhenLeft", &StragglerHints::m_showWhenLeft)
        .Field("m_maxRings", &StragglerHints::m_maxRings)
        .Field("m_pulseSeconds", &StragglerHints::m_pulseSeconds);
}

void StragglerHints::Start() {
    const eng::Prefab* ring = m_ringTemplate.Get();
    if (!ring) {
        eng::Log::Error(GetGameObject().Path() + ": StragglerHints: m_ringTemplate names no template");
        return;
    }
    // The clamp turns a negative setting into no rings and caps a large one at 64; the pool does
    // not grow afterwards.
    for (int i = 0; i < std::clamp(m_maxRings, 0, 64); ++i) {
        eng::GameObject* object = eng::Instantiate(*ring, &GetTransform());
        if (!object) break;
        object->SetActive(false);
        m_rings.emplace_back(&object->GetTransform());
    }
}

const eng::Transform* StragglerHints::Ring(int i) const {
    return i >= 0 && i < m_shown && i < static_cast<int>(m_rings.size()) ? m_rings[static_cast<size_t>(i)].Get()
                                                                         : nullptr;
}

void StragglerHints::LateUpdate() {
    m_time += eng::Time::DeltaTime();
    LevelManager* levels = LevelManager::ExistingInstance();
    const CleaningTarget* target = levels ? levels->ActiveCleaningTarget() : nullptr;
    const int toGo = target ? target->SudsToGo() : 0;
    std::vector<const Sud*>& suds = m_suds;
    suds.clear();
    // With m_showWhenLeft at 6, seven suds to go show nothing and six bring the rings out. At zero
    // the list stays empty, so the loop below switches every ring off.
    if (toGo > 0 && toGo <= m_showWhenLeft)
        if (const eng::Transform* parent = target->SudsParent())
            for (int i = 0; i < parent->ChildCount(); ++i)
                if (const Sud* sud = parent->GetChild(i)->GetGameObject().GetComponent<Sud>()) suds.push_back(sud);
    // The fullest first: the ones the water has not found yet.
    auto size = [](const Sud* s) { return s->GetTransform().LocalScale().x; };
    // Local scales are comparable here because the suds share one parent.
    std::sort(suds.begin(), suds.end(), [&](const Sud* a, const Sud* b) { return size(a) > size(b); });
    m_shown = static_cast<int>(std::min(suds.size(), m_rings.size()));
    const eng::Camera* camera = eng::Camera::Main();
    // Swings between 0 and 1 once per m_pulseSeconds; the 0.05 floor keeps a zero setting from
    // dividing by zero.
    const float beat = 0.5f + 0.5f * std::sin(6.2831853f * m_time / std::max(m_pulseSeconds, 0.05f));
    for (size_t i = 0; i < m_rings.size(); ++i) {
        eng::Transform* ring = m_rings[i].Get();
        if (!ring) continue;
        const bool on = static_cast<int>(i) < m_shown;
        ring->GetGameObject().SetActive(on);
        if (!on) continue;
        const eng::Transform& sud = suds[i]->GetTransform();
        const eng::Vector3 at = sud.Position();
        const eng::Vector3 toCamera =
            camera ? eng::Vec3::Normalized(camera->GetTransform().Position() - at) : eng::Vec3::back;
        // A sud of scale 1 gives radius 0.5: its ring stands 1 unit toward the camera and beats
        // between scale 1.05 and 1.25. Below scale 0.1 the ring shrinks no further.
        const float radius = std::max(sud.LossyScale().x, 0.1f) * 0.5f;
        ring->SetPosition(at + toCamera * (radius * 2.0f));
        ring->SetRotation(eng::Quat::FromToRotation(eng::Vec3::up, toCamera));
        // The ring (1 across at scale 1) a little wider than the sud, beating wider still.
        ring->SetLocalScale(eng::Vector3(radius * (2.1f + 0.4f * beat)));
    }
}
