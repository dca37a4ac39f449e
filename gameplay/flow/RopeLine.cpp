/*
 * Passes the rope's points to the line in LateUpdate, through one buffer kept between frames.
 */
#include "gameplay/flow/RopeLine.h"

#include "platform/content/Reflection.h"
#include "platform/core/GameObject.h"
#include "platform/graphics/LineRenderer.h"
#include "platform/physics/Rope.h"

ENG_DEFINE_TYPE(game::RopeLine, eng::Component)

namespace game {

void RopeLine::LateUpdate() {
    eng::Rope* rope = GetGameObject().GetComponent<eng::Rope>();
    eng::LineRenderer* line = GetGameObject().GetComponent<eng::LineRenderer>();
    // If either component is missing, the line is left untouched.
    if (!rope || !line) return;
    rope->GetPoints(m_points);
    line->SetPositions(m_points);
}

}  // namespace game
