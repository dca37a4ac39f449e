/*
 * Checks how a level is chosen, spawned, announced, rewarded and finished, and how faulty content
 * is reported. The tests share one pattern: change preferences, scene JSON or assets, load the
 * scene, step frames where the behaviour waits for one, then ask the LevelManager, the screens,
 * the event hub or the log. Expected names and rewards come from the fixture data, where level L3,
 * for example, spawns Target3. The fixtures for bad levels and bad tuning write into a temporary
 * copy of that data, so the shared files stay as they are.
 */
#include <limits>
#include <string>
#include <vector>

#include "FlowFixture.h"
#include "economy/UpgradeData.h"
#include "economy/UpgradeManager.h"
#include "gameplay/cleaning/CleaningTarget.h"
#include "platform/core/Transform.h"
#include "ui/ScreenManager.h"

namespace {

// The level names of the list as it stands, e.g. {"L0", "L1", "L0"}.
std::vector<std::string> Names(const LevelManager& levels) {
    // Copies the names, so the result does not change when the manager appends levels later. A
    // null entry shows up as (none) in the comparison.
    std::vector<std::string> out;
    for (const auto& level : levels.LevelScriptables()) out.push_back(level ? level->Name() : "(none)");
    return out;
}

// Needs a loaded scene, because Instance() is dereferenced at once.
std::string ActiveTargetName() {
    CleaningTarget* target = LevelManager::Instance()->ActiveCleaningTarget();
    return target ? target->GetGameObject().Name() : "(none)";
}

// Past the edited levels, an entry repeats the one repeatBuffer places before it. With 5 levels
// and a buffer of 3, index 5 takes index 2, which is L2, and index 8 takes index 5, L2 again.
// Where that would fall before the start of the list, L0 is used.
struct RepeatCase {
    int editedLevels;
    int repeatBuffer;
    int savedLevel;
    std::vector<std::string> list;  // after start-up
};

class LevelRepeatTest : public FlowTest, public ::testing::WithParamInterface<RepeatCase> {};

// The list grows until the saved counter is a valid index: counter 7 needs 8 entries, so three are
// appended to the five. A counter inside the edited levels leaves the list as it is.
TEST_P(LevelRepeatTest, StartUpGrowsTheListToTheSavedLevelAndSpawnsIt) {
    const RepeatCase& c = GetParam();
    SaveLevel(c.savedLevel);
    Fields("LevelFlow", "LevelManager")["m_levelScriptables"] = Levels(c.editedLevels);
    Fields("LevelFlow", "LevelManager")["m_levelRepeatBuffer"] = c.repeatBuffer;
    LoadScene();
    LevelManager* levels = LevelManager::Instance();
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ(Names(*levels), c.list);
    // Dropping the leading L turns L3 into Target3 for the check below.
    const std::string expected = c.list[static_cast<size_t>(c.savedLevel)];
    EXPECT_EQ(levels->GetActiveLevelScriptable()->Name(), expected);
    EXPECT_EQ(ActiveTargetName(), "Target" + expected.substr(1));
}

INSTANTIATE_TEST_SUITE_P(Buffers, LevelRepeatTest,
                         ::testing::Values(RepeatCase{5, 1, 6, {"L0", "L1", "L2", "L3", "L4", "L4", "L4"}},
                                           RepeatCase{5, 2, 7, {"L0", "L1", "L2", "L3", "L4", "L3", "L4", "L3"}},
                                           RepeatCase{5, 3, 8, {"L0", "L1", "L2", "L3", "L4", "L2", "L3", "L4", "L2"}},
                                           // The last edited level: nothing is appended yet.
                                           RepeatCase{5, 2, 4, {"L0", "L1", "L2", "L3", "L4"}},
                                           RepeatCase{5, 2, 0, {"L0", "L1", "L2", "L3", "L4"}},
                                           // A buffer longer than the list repeats the first level.
                                           RepeatCase{2, 3, 3, {"L0", "L1", "L0", "L0"}}));

// Shares the parameterised fixture but must not call GetParam, which has a value in TEST_P cases
// alone. Eight steps from level 0 reach counter 8, which resolves as it would at start-up: index 8
// repeats 6, which repeats 4, so L4.
TEST_F(LevelRepeatTest, ContinuousPlayCyclesTheTailAndMatchesARestart) {
    Fields("LevelFlow", "LevelManager")["m_levelRepeatBuffer"] = 2;
    LoadScene();
    Frame();
    std::vector<std::string> played{LevelManager::Instance()->GetActiveLevelScriptable()->Name()};
    for (int i = 0; i < 8; ++i) {
        LevelManager::Instance()->LoadNextObject();
        Frame();
        played.push_back(LevelManager::Instance()->GetActiveLevelScriptable()->Name());
        // The list always holds one level beyond the current one.
        EXPECT_GE(LevelManager::Instance()->LevelScriptables().size(), played.size() + 1);
    }
    EXPECT_EQ(played, (std::vector<std::string>{"L0", "L1", "L2", "L3", "L4", "L3", "L4", "L3", "L4"}));
    EXPECT_EQ(PLCore::Pelloc::GetInt("progress_manager_level", -1), 8);
    EXPECT_EQ(ActiveTargetName(), "Target4");
}

TEST_F(FlowTest, SpawnsUnderTheTurntableAndAnnouncesAtTheEndOfThatFrame) {
    // The height expected below is the turntable's 1 plus a local offset of 0.5. That offset lies
    // along the Y axis, so the 90 degree turn about Y does not move it.
    SceneObject("Turntable")["transform"] = {{"position", {2, 1, 0}}, {"rotation", {0, 90, 0}}};
    // Subscribed before loading, so a send during the load would be counted; the 0 checked after
    // LoadScene shows that the announcement waits for the frame.
    EventCounter loaded(GameplayEvents::ObjectLoadedEvent);
    LoadScene();
    CleaningTarget* target = LevelManager::Instance()->ActiveCleaningTarget();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetTransform().Parent(), &world->Find("Turntable")->GetTransform());
    // The template's local placement applies relative to the turntable.
    EXPECT_TRUE(eng::Vec3::Approximately(target->GetTransform().Position(), {2, 1.5f, 0}, 1e-4f));
    EXPECT_EQ(loaded.count, 0);
    Frame();
    EXPECT_EQ(loaded.count, 1);
    // The first step after loading is frame 1. The three further frames show that the announcement
    // is not repeated.
    EXPECT_EQ(loaded.lastFrame, 1u);
    Frames(3);
    EXPECT_EQ(loaded.count, 1);
}

TEST_F(FlowTest, LoadNextObjectCountsTheLevelReplacesTheTargetAndAnnouncesIt) {
    LoadScene();
    Frame();
    // Created after the first frame, so the announcement of level 0 is not counted.
    EventCounter loaded(GameplayEvents::ObjectLoadedEvent);
    // A Ref tests false once its target is destroyed, where a raw pointer would dangle. That makes
    // it possible to check after the frame that the old target is gone.
    eng::Ref<CleaningTarget> first = LevelManager::Instance()->ActiveCleaningTarget();
    // The counter, its saved value and the active target change inside this call; the announcement
    // follows in the next frame.
    LevelManager::Instance()->LoadNextObject();
    EXPECT_EQ(PLGameplay::GameProgressManager::Level(), 1);
    EXPECT_EQ(PLCore::Pelloc::GetInt("progress_manager_level", -1), 1);
    EXPECT_EQ(ActiveTargetName(), "Target1");
    EXPECT_EQ(loaded.count, 0);
    Frame();
    EXPECT_FALSE(first);
    EXPECT_EQ(loaded.count, 1);
    EXPECT_EQ(world->Find("Turntable")->GetTransform().ChildCount(), 2);  // Particles and Target1
}

// The stored counter starts at 0 while the player sees level 1, so GetCurrentLevel and the display
// name are one above it. The name changes straight after LoadNextObject, without a frame in
// between.
TEST_F(FlowTest, DisplayNameShowsTheLevelNumberAndTheUpperCasedName) {
    LoadScene();
    EXPECT_EQ(LevelManager::Instance()->GetCurrentLevelDisplayName(), "LEVEL 1 : LEVEL 0 THING");
    EXPECT_EQ(LevelManager::Instance()->GetCurrentLevel(), 1);
    LevelManager::Instance()->LoadNextObject();
    EXPECT_EQ(LevelManager::Instance()->GetCurrentLevelDisplayName(), "LEVEL 2 : LEVEL 1 THING");
}

// The number follows the saved counter and keeps rising, while the name comes from the list entry,
// so LEVEL 12 carries the name of one of the five edited levels.
TEST_F(FlowTest, DisplayNameOfARestartedLongGame) {
    SaveLevel(11);
    LoadScene();
    // Counter 11 with five levels and a buffer of 2: L3 L4 repeat from index 5, so 11 is L3.
    EXPECT_EQ(LevelManager::Instance()->GetCurrentLevelDisplayName(), "LEVEL 12 : LEVEL 3 THING");
}

// The fraction is dropped, not rounded: 100 times 1.999 is 199.9 and gives 199, and 7 times 0.5 is
// 3.5 and gives 3.
struct RewardCase {
    std::int64_t base;
    float upgradeValue;
    std::int64_t reward;
};

class RewardTest : public FlowTest, public ::testing::WithParamInterface<RewardCase> {};

TEST_P(RewardTest, RewardIsTheBaseTimesTheCoinUpgradeTruncated) {
    const RewardCase& c = GetParam();
    // Both assets are changed in memory, not on disk. The scene names the same paths, so the test
    // depends on Resources handing out the same loaded objects again. UnloadAll in the fixture's
    // destructor keeps the changes from the next test.
    eng::Resources::Load<LocalGameSettings>("Settings/Tuning")->InitialRewardPerLevel = c.base;
    eng::Resources::Load<PLGameplay::UpgradeData>("Upgrades/Coins")
        ->SetUpgradeValueObject({false, false, c.upgradeValue, 0.0f});
    LoadScene();
    EXPECT_EQ(LevelManager::Instance()->GetTotalRewardForLevel(), c.reward);
}

// Converting a floating-point value that does not fit to an integer is undefined in C++, so the
// limit has to be applied before the conversion. The last case, the maximum times 4, holds the
// manager to that.
INSTANTIATE_TEST_SUITE_P(Values, RewardTest,
                         ::testing::Values(RewardCase{100, 1.0f, 100}, RewardCase{100, 1.5f, 150},
                                           RewardCase{100, 1.234f, 123}, RewardCase{100, 1.999f, 199},
                                           RewardCase{0, 3.0f, 0}, RewardCase{7, 0.5f, 3},
                                           // Past the 64-bit range the reward saturates.
                                           RewardCase{std::numeric_limits<std::int64_t>::max(), 4.0f,
                                                      std::numeric_limits<std::int64_t>::max()}));

// The reward is worked out when asked for: one upgrade takes it from 100 to 150 without a reload
// or a new level.
TEST_F(FlowTest, RewardFollowsTheCoinUpgradeLevel) {
    LoadScene();
    EXPECT_EQ(LevelManager::Instance()->GetTotalRewardForLevel(), 100);
    PLGameplay::UpgradeManager::Instance()->Upgrade("upgrade_coins");
    EXPECT_EQ(LevelManager::Instance()->GetTotalRewardForLevel(), 150);
}

// The names can be looked up because the game root registered the keys; the design arena test uses
// the same lookup and expects out_of_range. The screen check also pins the parent, so the screen
// has to be created under the canvas set in m_canvas.
TEST_F(FlowTest, GameRootRegistersBothUpgradesAndShowsTheStartScreen) {
    LoadScene();
    auto* upgrades = PLGameplay::UpgradeManager::Instance();
    EXPECT_EQ(upgrades->GetName("upgrade_spray"), "Spray");
    EXPECT_EQ(upgrades->GetName("upgrade_coins"), "Coins");
    UI::Screen* screen = UI::ScreenManager::Instance()->GetCurrentScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetTransform().Parent(), &world->Find("Canvas")->GetTransform());
    EXPECT_EQ(UI::ScreenManager::Instance()->GetScreenStackCount(), 1);
}

// The base scene leaves DesignArena out, so this adds the field. It switches off the game root's
// registration and start screen, while the level manager still spawns level 0.
TEST_F(FlowTest, DesignArenaRegistersNothingAndShowsNoScreenButStillSpawns) {
    Fields("GameRoot", "GameManager")["DesignArena"] = true;
    LoadScene();
    EXPECT_THROW(PLGameplay::UpgradeManager::Instance()->GetName("upgrade_spray"), std::out_of_range);
    EXPECT_EQ(UI::ScreenManager::Instance()->GetScreenStackCount(), 0);
    EXPECT_EQ(ActiveTargetName(), "Target0");
}

// Records which screen was up when LevelComplete went out.
struct ScreenAtLevelComplete {
    // The event refers to this object until the destructor unsubscribes it, so keep it as a local
    // that is not copied.
    ScreenAtLevelComplete() { GameplayEvents::LevelComplete.Subscribe<&ScreenAtLevelComplete::Hit>(this); }
    ~ScreenAtLevelComplete() { GameplayEvents::LevelComplete.Unsubscribe<&ScreenAtLevelComplete::Hit>(this); }
    // The screen is read inside the handler because a look after ObjectFullyCleaned returns could
    // not tell which came first, the screen or the event.
    void Hit() {
        ++count;
        UI::Screen* screen = UI::ScreenManager::Instance()->GetCurrentScreen();
        name = screen ? screen->GetGameObject().Name() : "(none)";
    }
    int count = 0;
    std::string name;
};

// Calls ObjectFullyCleaned directly, without washing any suds off. The stack count of 1 means that
// the level-complete screen took the place of the start screen instead of lying on top of it.
TEST_F(FlowTest, FullyCleanedPutsUpTheLevelCompleteScreenBeforeAnnouncingTheEnd) {
    LoadScene();
    Frame();
    ScreenAtLevelComplete seen;
    LevelManager::Instance()->ObjectFullyCleaned();
    EXPECT_EQ(seen.count, 1);
    // rfind with position 0 tests for a prefix, so a suffix after the screen's name does not
    // matter.
    EXPECT_EQ(seen.name.rfind("LevelCompleteScreen", 0), 0u) << seen.name;
    EXPECT_EQ(UI::ScreenManager::Instance()->GetScreenStackCount(), 1);
}

// message is the part of the log line after the object name. name becomes part of the test's name,
// so it must be unique and hold letters, digits or underscores.
struct ContentErrorCase {
    const char* name;
    int levels;
    int buffer;
    const char* message;
};

class LevelContentTest : public FlowTest, public ::testing::WithParamInterface<ContentErrorCase> {};

// Counter 3 lies past the end of an empty list, and a buffer of 0 or less points to no earlier
// entry to repeat, so both have to be caught before the list is used.
TEST_P(LevelContentTest, IsReportedAtLoadWithTheFileAndFieldAndPlayGoesOnSafely) {
    const ContentErrorCase& c = GetParam();
    SaveLevel(3);
    Fields("LevelFlow", "LevelManager")["m_levelScriptables"] = Levels(c.levels);
    Fields("LevelFlow", "LevelManager")["m_levelRepeatBuffer"] = c.buffer;
    // Opened before loading so that messages from the load itself are captured too.
    eng::LogCapture log;
    LoadScene();
    Frame();  // reported before the first frame's updates
    EXPECT_TRUE(log.Contains(std::string("FlowScene.json: LevelFlow: ") + c.message + "\n")) << log.Text();
    // For EmptyList this is the same line as the one checked above. In the buffer cases five good
    // levels are listed, yet the bad buffer rules out the whole list.
    EXPECT_TRUE(
        log.Contains("FlowScene.json: LevelFlow: m_levelScriptables: no playable level; the game cannot start\n"))
        << log.Text();
    // Nothing to play ends the run as a failure instead of waiting on the start screen.
    EXPECT_TRUE(world->QuitRequested());
    EXPECT_EQ(world->ExitCode(), 1);
    LevelManager* levels = LevelManager::Instance();
    EXPECT_FALSE(levels->ContentValid());
    EXPECT_EQ(levels->GetActiveLevelScriptable(), nullptr);
    EXPECT_EQ(levels->ActiveCleaningTarget(), nullptr);
    // Nothing further divides, indexes or spawns.
    levels->LoadNextObject();
    Frames(3);
    EXPECT_EQ(levels->ActiveCleaningTarget(), nullptr);
    // The counter still moves: saved 3 becomes 4 and is shown as 5, with no name after the colon
    // because no level is active. The reward needs no level and stays at 100.
    EXPECT_EQ(levels->GetCurrentLevelDisplayName(), "LEVEL 5 : ");
    EXPECT_EQ(levels->GetTotalRewardForLevel(), 100);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, LevelContentTest,
    ::testing::Values(ContentErrorCase{"EmptyList", 0, 2,
                                       "m_levelScriptables: no playable level; the game cannot start"},
                      ContentErrorCase{"ZeroBuffer", 5, 0, "m_levelRepeatBuffer: must be at least 1, got 0"},
                      ContentErrorCase{"NegativeBuffer", 5, -2, "m_levelRepeatBuffer: must be at least 1, got -2"}),
    [](const auto& p) { return std::string(p.param.name); });

// The reported index is the place in the scene's list, while the manager's own list closes the
// gap: L0 moves from index 1 to 0, so counter 0 plays it. One playable level is enough to keep the
// run going.
TEST_F(FlowTest, AMissingLevelEntryIsReportedByIndexAndTheRestPlay) {
    Fields("LevelFlow", "LevelManager")["m_levelScriptables"] = {nullptr, "Levels/L0"};
    eng::LogCapture log;
    LoadScene();
    Frame();  // reported before the first frame's updates
    EXPECT_TRUE(log.Contains("FlowScene.json: LevelFlow: m_levelScriptables[0]: no level here; skipped\n"))
        << log.Text();
    EXPECT_EQ(Names(*LevelManager::Instance()), std::vector<std::string>{"L0"});
    Frames(2);
    EXPECT_EQ(ActiveTargetName(), "Target0");
    EXPECT_FALSE(world->QuitRequested());
}

// Each level below cannot be played or won: it is left out with its error in the one form
// "file: object/path: field: what", and the good levels around it play in order.
class BadLevelTest : public FlowTest {
protected:
    // Runs after the FlowTest constructor, so this content root replaces the one set there. The
    // folder is removed first because a copy without an overwrite option fails on files left by an
    // earlier run with the same process id.
    BadLevelTest() {
        content = std::filesystem::path(::testing::TempDir()) / ("lather-badlevels-" + std::to_string(::getpid()));
        std::filesystem::remove_all(content);
        std::filesystem::copy(std::filesystem::path(LATHER_SOURCE_DIR) / "tests/gameplay/flow/data", content,
                              std::filesystem::copy_options::recursive);
        eng::Resources::SetContentRoot(content);
    }
    // Runs before the FlowTest destructor, so the files go while the world and loaded resources
    // still exist; teardown must not need to read content.
    ~BadLevelTest() override {
        std::error_code ec;
        std::filesystem::remove_all(content, ec);
    }
    // Levels/Flat goes to Resources/Levels/Flat.json under the copy. The stream creates no
    // folders, so the parent folder must already be part of the copied data.
    void Write(const std::string& resource, const Json& document) {
        std::ofstream(content / "Resources" / (resource + ".json")) << document.dump();
    }
    // update replaces a default or adds a key that is not among them, as with LevelPalette, so a
    // case can spoil one field and leave the others in range.
    static Json Level(const std::string& target, Json overrides = Json::object()) {
        Json fields = {{"Target", target},
                       {"LevelName", "Bad"},
                       {"LevelPercentageCompletion", 0.9},
                       {"MaxCameraAngle", 10},
                       {"CameraYOffset", 0.1}};
        fields.update(overrides);
        return {{"asset", "LevelDataScriptable"}, {"fields", fields}};
    }
    // m_sudsParent refers to the Suds child that the template brings along, which leaves the suds
    // list as the one part a test varies.
    static Json Target(const Json& suds) {
        return {{"template",
                 {{"name", "BadTarget"},
                  {"components",
                   {{{"type", "CleaningTarget"}, {"fields", {{"m_sudsParent", "Suds"}, {"m_soapBubbleData", suds}}}}}},
                  {"children", {{{"name", "Suds"}}}}}}};
    }
    // One number is enough to push a sud out of range: x for its position, or scale, which is
    // applied to all three axes.
    static Json Sud(float x, float scale) {
        return {{"SoapBubblePos", {x, 1, 0}}, {"SoapBubbleScale", {scale, scale, scale}}};
    }
    std::filesystem::path content;
};

TEST_F(BadLevelTest, AreSkippedWithTheirErrorsAndTheRestPlay) {
    Json many = Json::array();
    // One sud more than the limit of 5000.
    for (int i = 0; i < 5001; ++i) many.push_back(Sud(0, 0.4f));
    Write("Prefabs/Targets/NoSuds", Target(Json::array()));
    Write("Prefabs/Targets/TooMany", Target(many));
    // The first sud is good, so the error has to name index 1 and not just the list. An x of 1e30
    // is far beyond the reach of 100.
    Write("Prefabs/Targets/FarAway", Target(Json::array({Sud(0, 0.4f), Sud(1e30f, 0.4f)})));
    Write("Prefabs/Targets/Flat", Target(Json::array({Sud(0, 0.0f)})));
    Write("Levels/NoTarget", Level("Prefabs/Targets/Missing"));
    Write("Levels/NotATarget", Level("Prefabs/Coin"));
    Write("Levels/NoSuds", Level("Prefabs/Targets/NoSuds"));
    Write("Levels/TooMany", Level("Prefabs/Targets/TooMany"));
    Write("Levels/FarAway", Level("Prefabs/Targets/FarAway"));
    Write("Levels/Flat", Level("Prefabs/Targets/Flat"));
    // This level and the next two use the good target T0, so the overridden level field is what
    // gets them skipped.
    Write("Levels/Unwinnable", Level("Prefabs/Targets/T0", {{"LevelPercentageCompletion", 1.5}}));
    Write("Levels/Tilted", Level("Prefabs/Targets/T0", {{"MaxCameraAngle", 1e30}}));
    Write("Levels/Palette", Level("Prefabs/Targets/T0", {{"LevelPalette", 9}}));
    // Written as raw text because 7e444 is beyond the range of a double, about 1.8e308, so a Json
    // number could not hold it for Write to dump.
    std::ofstream(content / "Resources" / "Levels" / "Broken.json")
        << R"({"asset": "LevelDataScriptable", "fields": {"CameraYOffset": 7e444}})";
    // The expected messages name these positions, for example 1 for Levels/Missing and 12 for
    // Levels/Broken, so keep the order. With the good levels first and last, the manager has to
    // get past every bad one to reach L1.
    Fields("LevelFlow", "LevelManager")["m_levelScriptables"] = {
        "Levels/L0",     "Levels/Missing", "../Levels/L1",   "Levels/NoTarget", "Levels/NotATarget",
        "Levels/NoSuds", "Levels/TooMany", "Levels/FarAway", "Levels/Flat",     "Levels/Unwinnable",
        "Levels/Tilted", "Levels/Palette", "Levels/Broken",  "Levels/L1"};
    eng::LogCapture log;
    LoadScene();
    Frame();
    // Two endings are expected: an entry that could not be loaded gives "no level here", while one
    // that loaded but failed its checks gives "cannot be played (see above)" after the detail
    // logged under its own file. The texts are matched as substrings, and a final newline pins the
    // end of a message.
    const std::vector<std::string> expected = {
        "FlowScene.json: LevelFlow: m_levelScriptables[1]: no resource at 'Levels/Missing' (looked for .json",
        "FlowScene.json: LevelFlow: m_levelScriptables[1]: no level here; skipped\n",
        "FlowScene.json: LevelFlow: m_levelScriptables[2]: refused resource path '../Levels/L1': '..' would leave",
        "FlowScene.json: LevelFlow: m_levelScriptables[2]: no level here; skipped\n",
        "Resources/Levels/NoTarget.json: Target: no resource at 'Prefabs/Targets/Missing'",
        "Resources/Levels/NoTarget.json: Target: names no target template\n",
        "FlowScene.json: LevelFlow: m_levelScriptables[3]: 'Levels/NoTarget' cannot be played (see above); skipped\n",
        "Resources/Levels/NotATarget.json: Target: the template 'Prefabs/Coin' has no CleaningTarget at its root\n",
        "Resources/Prefabs/Targets/NoSuds.json: BadTarget: m_soapBubbleData: no suds; the level could never be won\n",
        "Resources/Prefabs/Targets/TooMany.json: BadTarget: m_soapBubbleData: 5001 suds, more than the 5000 a level "
        "may hold\n",
        "Resources/Prefabs/Targets/FarAway.json: BadTarget: m_soapBubbleData[1].SoapBubblePos: 1e+30 is out of the "
        "hose's reach (at most 100 from the suds parent)\n",
        "Resources/Prefabs/Targets/Flat.json: BadTarget: m_soapBubbleData[0].SoapBubbleScale: 0 is outside 0.01..100; "
        "such a sud could not be washed off\n",
        "Resources/Levels/Unwinnable.json: LevelPercentageCompletion: must be above 0 and at most 1, got 1.5\n",
        "Resources/Levels/Tilted.json: MaxCameraAngle: must be between 0 and 90 degrees, got 1e+30\n",
        "Resources/Levels/Palette.json: LevelPalette: not a palette (9)\n",
        "FlowScene.json: LevelFlow: m_levelScriptables[12]: Resources/Levels/Broken.json: invalid JSON: number "
        "overflow parsing '7e444'\n",
        "FlowScene.json: LevelFlow: m_levelScriptables[12]: no level here; skipped\n",
    };
    for (const std::string& line : expected) EXPECT_TRUE(log.Contains(line)) << line << "\n---\n" << log.Text();
    EXPECT_EQ(log.Text().find(content.string()), std::string::npos) << "paths are relative to the content root";
    // The two good levels play, in order, and repeat.
    LevelManager* levels = LevelManager::Instance();
    EXPECT_TRUE(levels->ContentValid());
    // Twelve of the fourteen entries are dropped, so L1 moves from index 13 to 1 and comes right
    // after L0.
    EXPECT_EQ(Names(*levels), (std::vector<std::string>{"L0", "L1"}));
    Frames(2);
    EXPECT_EQ(ActiveTargetName(), "Target0");
    levels->LoadNextObject();
    Frames(2);
    EXPECT_EQ(ActiveTargetName(), "Target1");
    EXPECT_FALSE(world->QuitRequested());
}

// Tuning a game could not be played with: every level depends on it, so none plays and the run
// ends as a failure with the field named.
struct TuningCase {
    const char* name;
    const char* field;
    // Json keeps the kind of number it is given, so an integer and a floating-point value reach
    // the file, and then the message, in their own form: -5 as against 1e+30.
    Json value;
    const char* message;
};

class BadTuningTest : public BadLevelTest, public ::testing::WithParamInterface<TuningCase> {};

// The levels are the good ones from the copied data, so the failed start comes from the tuning
// alone.
TEST_P(BadTuningTest, IsReportedAndNothingPlays) {
    const TuningCase& c = GetParam();
    // Starts from the good tuning, changes one field and saves it under a new name. The scene is
    // then pointed at Settings/Bad, so the field under test is the one difference.
    Json tuning = Json::parse(std::ifstream(content / "Resources" / "Settings" / "Tuning.json"));
    tuning["fields"][c.field] = c.value;
    Write("Settings/Bad", tuning);
    Fields("GameRoot", "GameManager")["m_localGameSettings"] = "Settings/Bad";
    eng::LogCapture log;
    LoadScene();
    Frame();
    EXPECT_TRUE(log.Contains(std::string("Resources/Settings/Bad.json: ") + c.message + "\n")) << log.Text();
    EXPECT_TRUE(log.Contains("LevelFlow: m_levelScriptables: no playable level; the game cannot start")) << log.Text();
    EXPECT_EQ(world->ExitCode(), 1);
    EXPECT_EQ(LevelManager::Instance()->ActiveCleaningTarget(), nullptr);
}

// FireRate and SuddingTotalTime are tried at 0, right on their excluded lower bound. HugeReward is
// 2 to the power 62, which does not fit in 32 bits, so the value has to be read and printed in 64.
// SizesCrossed puts the maximum at 0.1 against the MinSudsSize of 0.3 in the copied Tuning.json;
// changing that value there changes the expected text.
INSTANTIATE_TEST_SUITE_P(
    Values, BadTuningTest,
    ::testing::Values(
        TuningCase{"NegativeReward", "InitialRewardPerLevel", -5,
                   "InitialRewardPerLevel: must be between 0 and 1000000000, got -5"},
        TuningCase{"HugeReward", "InitialRewardPerLevel", int64_t{1} << 62,
                   "InitialRewardPerLevel: must be between 0 and 1000000000, got 4611686018427387904"},
        TuningCase{"NoFireRate", "FireRate", 0, "FireRate: must be above 0 and at most 60 seconds, got 0"},
        TuningCase{"EndlessSoaping", "SuddingTotalTime", 1e30,
                   "SuddingTotalTime: must be above 0 and at most 600000 milliseconds, got 1e+30"},
        TuningCase{"NoSoaping", "SuddingTotalTime", 0,
                   "SuddingTotalTime: must be above 0 and at most 600000 milliseconds, got 0"},
        TuningCase{"NoCoinInterval", "GiveCoinEveryX", 0, "GiveCoinEveryX: must be at least 1, got 0"},
        TuningCase{"Spinning", "TurnTableSpeed", 1e9,
                   "TurnTableSpeed: must be between -3600 and 3600 degrees a second, got 1e+09"},
        TuningCase{"SizesCrossed", "MaxSudsSize", 0.1, "MaxSudsSize: must not be below MinSudsSize (0.3), got 0.1"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
