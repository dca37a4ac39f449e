#pragma once
#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace eng::graphicstest {

// A world of its own with a known screen size, current for the test's duration.
struct WorldFixture : ::testing::Test {
    World world;  // clears itself as the current world when it goes
    void SetUp() override {
        World::SetCurrent(&world);
        world.Input().screenWidth = 540;
        world.Input().screenHeight = 960;
    }
    GameObject* Make(const char* name) { return world.CreateGameObject(name); }
};

}  // namespace eng::graphicstest
