// Start-up over a saved level far past the edited list: the list stays bounded by the content,
// and the level that plays is the one continuous play would have reached.
#include <limits>
#include <string>

#include "FlowFixture.h"
#include "gameplay/cleaning/CleaningTarget.h"
#include "platform/core/Log.h"

namespace {

struct MemoryCase {
    int saved;
    int playing;  // after the range check
    const char* level;
};

class LevelMemoryTest : public FlowTest, public ::testing::WithParamInterface<MemoryCase> {};

// Five edited levels with a buffer of 2 play L0 L1 L2 L3 L4 L3 L4 ...: past the list, odd
// counters play L3 and even ones L4.
TEST_P(LevelMemoryTest, HugeSavedLevelsKeepTheListBoundedAndPlayTheirPlaceInTheCycle) {
    const MemoryCase& c = GetParam();
    {
        SaveLevel(c.saved);
        Fields("LevelFlow", "LevelManager")["m_levelRepeatBuffer"] = 2;
        eng::LogCapture log;
        LoadScene();
        LevelManager* levels = LevelManager::Instance();
        ASSERT_NE(levels, nullptr);
        EXPECT_LE(levels->LevelScriptables().size(), 5u + LevelManager::MAX_APPENDED_REPEATS);
        EXPECT_EQ(levels->GetCurrentLevel(), c.playing + 1);
        ASSERT_NE(levels->GetActiveLevelScriptable(), nullptr);
        EXPECT_EQ(levels->GetActiveLevelScriptable()->Name(), c.level);
        Frame();
        EXPECT_EQ(LevelManager::Instance()->ActiveCleaningTarget()->GetGameObject().Name(),
                  std::string("Target") + (c.level + 1));
        // Playing on keeps the cycle.
        LevelManager::Instance()->LoadNextObject();
        Frame();
        EXPECT_EQ(LevelManager::Instance()->GetActiveLevelScriptable()->Name(),
                  std::string(c.level) == "L3" ? "L4" : "L3");
        EXPECT_LE(LevelManager::Instance()->LevelScriptables().size(), 5u + LevelManager::MAX_APPENDED_REPEATS);
    }
}

INSTANTIATE_TEST_SUITE_P(Saved, LevelMemoryTest,
                         ::testing::Values(MemoryCase{7, 7, "L3"}, MemoryCase{2000, 2000, "L4"},
                                           MemoryCase{10'000'001, 10'000'001, "L3"},
                                           MemoryCase{std::numeric_limits<int>::max(), 1'000'000'000, "L4"}),
                         [](const auto& param) { return "Level" + std::to_string(param.param.saved); });

}  // namespace
