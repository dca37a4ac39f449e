/*
 * Steps a world by tenths of a second and counts the frames an object survives once its delay has
 * been read in by field name through reflection; the world owns the object, and the test's
 * reference turns false when it is destroyed.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/content/Reflection.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "toolkit/KillMePlease.h"

namespace {

struct Case {
    float killTime;
    int framesAlive;  // frames after which the object still exists, at 0.1 s a frame
};

TEST(KillMePlease, DestroysItsObjectAfterTheDelayOfGameTime) {
    for (const Case c : {Case{0.0f, 0}, Case{-1.0f, 0}, Case{0.5f, 4}, Case{0.9f, 8}}) {
        SCOPED_TRACE(c.killTime);
        eng::World world;
        eng::World::SetCurrent(&world);
        auto object = eng::GameObject::CreateDetached("Coin");
        auto* kill = object->AddComponent<KillMePlease>();
        // As a template sets it.
        eng::ReadContext ctx;
        kill->GetType().FindField("m_killTime")->Read(nlohmann::json(c.killTime), *kill, ctx);
        ASSERT_EQ(kill->KillTime(), c.killTime);
        eng::Ref<eng::GameObject> coin = world.Adopt(std::move(object));
        int frames = 0;
        // A delay of 0.5 runs out in the fifth step, leaving four counted frames. The limit of 50
        // ends the loop if the object is never destroyed.
        while (coin && frames < 50) {
            world.Step(0.1f);
            if (coin) ++frames;
        }
        EXPECT_EQ(frames, c.framesAlive);
        eng::World::SetCurrent(nullptr);
    }
}

}  // namespace
