#include "gameplay/flow/RopeLine.h"

#include "platform/content/Reflection.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/graphics/LineRenderer.h"
#include "platform/physics/Rope.h"

ENG_DEFINE_TYPE(game::RopeLine, eng::Component)

namespace game {

void RopeLine::LateUpdate() {
    eng::Rope* rope = GetGameObject().GetComponent<eng::Rope>();
    eng::LineRenderer* line = GetGameObject().GetComponent<eng::LineRenderer>();
    if (!rope || !line) return;
    rope->GetPoints(m_points);
    // The points are where the last physics step left them; an anchor moved since (the hose
    // gliding out in a routine) would leave the end hanging beside it. The whole line is bent
    // over to where the anchors are now, each point by its share along the line.
    const size_t n = m_points.size();
    if (n >= 2) {
        const eng::Transform* start = rope->StartAnchor();
        const eng::Transform* end = rope->EndAnchor();
        const eng::Vector3 startShift = start ? start->Position() - m_points.front() : eng::Vec3::zero;
        const eng::Vector3 endShift = end ? end->Position() - m_points.back() : eng::Vec3::zero;
        for (size_t i = 0; i < n; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(n - 1);
            m_points[i] += startShift * (1.0f - t) + endShift * t;
        }
    }
    line->SetPositions(m_points);
}

}  // namespace game
