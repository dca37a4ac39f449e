#pragma once
// The pointer position divided by the screen width on both axes: x runs from 0 to 1 across the
// screen and y keeps the same scale.
#include "platform/core/Math.h"

class InputExtension {
public:
    InputExtension() = delete;
    static eng::Vector2 unescaledMousePosition();
};
