#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Math.h"
#include "platform/core/World.h"

namespace toolkittest {

inline void ExpectNear(const eng::Vector3& actual, const eng::Vector3& expected, float tolerance,
                       const std::string& what = "") {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// A world of its own, current for the test, with a 540 x 960 screen and pointer helpers that
// go through the engine's input queue (what the window, a script or a replay feed).
class WorldTest : public ::testing::Test {
protected:
    eng::World world;
    WorldTest() {
        eng::World::SetCurrent(&world);
        world.Input().screenWidth = 540;
        world.Input().screenHeight = 960;
        world.Time().maximumDeltaTime = 10.0f;  // tests step in long frames on purpose
    }
    eng::GameObject* Make(const std::string& name, eng::Transform* parent = nullptr) {
        return world.CreateGameObject(name, parent);
    }
    void Queue(eng::PointerEvent::Type type, eng::Vector2 p) {
        eng::PointerEvent e;
        e.type = type;
        e.position = p;
        world.Input().Queue(e);
    }
    void Step(float dt = 1.0f / 60.0f) { world.Step(dt); }
};

}  // namespace toolkittest
