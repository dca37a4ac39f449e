#pragma once
// Draws a simulated rope: copies the points of the Rope on its object into the LineRenderer on
// the same object after every update (the hose line of the game scene), with its ends where its
// anchors are in this frame.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace game {

class RopeLine : public eng::Component {
    ENG_OBJECT_TYPE(RopeLine)
public:
    void LateUpdate() override;

private:
    std::vector<eng::Vector3> m_points;  // reused: no allocation in a steady frame
};

}  // namespace game
