/*
 * Checks pointer input and the random generator. The input tests queue events on a world, either
 * directly or through a parsed script, then step it and read the static Input state for that
 * frame. The script tests also cover error messages and a round trip through the text format. The
 * random tests fix their seeds, so their outcome is repeatable.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "platform/core/Engine.h"

namespace {

TEST(Input, DownAndUpInOneFrameBothRead) {
    eng::World world;
    world.Input().Queue({0.0, eng::PointerEvent::Type::Down, {10, 20}});
    // Both events fall in one frame, so each edge must be reported even though the button is
    // already up when the frame reads it. The position is that of the later event.
    world.Input().Queue({0.0, eng::PointerEvent::Type::Up, {12, 22}});
    world.Step(0.016f);
    EXPECT_TRUE(eng::Input::GetMouseButtonDown(0));
    EXPECT_TRUE(eng::Input::GetMouseButtonUp(0));
    EXPECT_FALSE(eng::Input::GetMouseButton(0));
    EXPECT_EQ(eng::Input::MousePosition(), eng::Vector3(12, 22, 0));
    // A frame without events clears the edges.
    world.Step(0.016f);
    EXPECT_FALSE(eng::Input::GetMouseButtonDown(0));
    EXPECT_FALSE(eng::Input::GetMouseButtonUp(0));
    EXPECT_FALSE(eng::Input::GetMouseButton(1));
}

TEST(Input, ScriptDrivesHoldAcrossFrames) {
    std::istringstream in(
        "# a press held for 0.25 s\n"
        "0.05 down 100 200\n"
        "0.15 move 150 200\n"
        "\n"
        "0.30 up 150 210\n");
    std::string error;
    auto events = eng::PointerScript::Parse(in, "press.txt", &error);
    ASSERT_TRUE(error.empty()) << error;
    // The comment and the blank line yield no events.
    ASSERT_EQ(events.size(), 3u);

    eng::World world;
    eng::ScriptedInput script(events);
    std::vector<int> held;
    for (int frame = 0; frame < 5; ++frame) {
        // The limit is the end of the coming frame. The first frame reaches 0.1 and takes the
        // press, the second reaches 0.2 and takes the move, and the third reaches 0.3 and takes
        // the release, hence 1, 1, 0.
        script.Pump(world.Input(), world.Time().unscaledTime + 0.1);
        world.Step(0.1f);
        held.push_back(eng::Input::GetMouseButton(0) ? 1 : 0);
    }
    EXPECT_EQ(held, (std::vector<int>{1, 1, 0, 0, 0}));
    EXPECT_TRUE(script.Finished());
}

TEST(Input, ScriptErrorsNameFileAndLine) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"0.1 down 1 2\n0.2 press 1 2\n", "bad.txt:2: unknown event 'press'"},
        {"0.1 down 1\n", "bad.txt:1: expected 'TIME down|move|up X Y'"},
        {"0.5 down 1 2\n0.1 up 1 2\n", "bad.txt:2: times must not go backwards"},
        {"soon down 1 2\n", "bad.txt:1: expected a time in seconds"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        std::string error;
        // One bad line discards the whole script: the first and third cases begin with a valid
        // line and still return nothing.
        EXPECT_TRUE(eng::PointerScript::Parse(in, "bad.txt", &error).empty());
        EXPECT_EQ(error, c.message);
    }
}

TEST(Input, RecordedEventsParseBack) {
    // 1.25 and 33.5 are exact in binary, so any difference comes from the text format.
    eng::PointerEvent e{1.25, eng::PointerEvent::Type::Move, {33.5f, 900}};
    std::istringstream in(eng::PointerScript::FormatEvent(e) + "\n");
    std::string error;
    auto back = eng::PointerScript::Parse(in, "rec", &error);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_DOUBLE_EQ(back[0].time, 1.25);
    EXPECT_EQ(back[0].type, eng::PointerEvent::Type::Move);
    EXPECT_EQ(back[0].position, e.position);
}

TEST(Random, SameSeedSameSequence) {
    eng::RandomGenerator a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        float x = a.Value();
        EXPECT_EQ(x, b.Value());
        differs |= x != c.Value();
    }
    EXPECT_TRUE(differs);
}

TEST(Random, RangesAndShapes) {
    eng::RandomGenerator r(7);
    int seen[5] = {0, 0, 0, 0, 0};
    for (int i = 0; i < 5000; ++i) {
        // The integer range excludes its upper bound, giving 0 to 4, while the float range below
        // may reach its upper bound.
        int k = r.Range(0, 5);
        ASSERT_GE(k, 0);
        ASSERT_LT(k, 5);
        ++seen[k];
        float f = r.Range(-2.0f, 3.0f);
        ASSERT_GE(f, -2.0f);
        ASSERT_LE(f, 3.0f);
        ASSERT_LE(glm::length(r.InsideUnitCircle()), 1.0f + 1e-6f);
        ASSERT_LE(glm::length(r.InsideUnitSphere()), 1.0f + 1e-6f);
        ASSERT_NEAR(glm::length(r.OnUnitSphere()), 1.0f, 1e-5f);
    }
    // 5000 draws over 5 values average 1000 each, so 800 leaves ample room for chance.
    for (int k : seen) EXPECT_GT(k, 800);  // roughly uniform
    // An empty range returns its lower bound.
    EXPECT_EQ(r.Range(3, 3), 3);
}

}  // namespace
