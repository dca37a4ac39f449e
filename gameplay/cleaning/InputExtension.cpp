#include "gameplay/cleaning/InputExtension.h"

#include "platform/core/Input.h"

eng::Vector2 InputExtension::unescaledMousePosition() {
    const eng::Vector3 pointer = eng::Input::MousePosition();
    const float width = static_cast<float>(eng::Screen::Width());
    // No screen (headless before the first frame): the origin rather than a division by zero.
    if (!(width > 0.0f)) return {0.0f, 0.0f};
    return {pointer.x / width, pointer.y / width};
}
