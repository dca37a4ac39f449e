#pragma once
// Screen-space drawing added on top of every camera's frame (the UI canvases). The render
// system asks each registered overlay for its quads once per rendered frame, after the scene,
// in registration order.
#include <vector>

#include "platform/render/Frame.h"

namespace eng {

class Overlay {
public:
    virtual ~Overlay() = default;
    // Appends quads in pixels (y up from the bottom edge) for a screen of the given size.
    virtual void DrawOverlay(std::vector<UiQuad>& out, int screenWidth, int screenHeight) = 0;
};

}  // namespace eng
