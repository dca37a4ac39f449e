// The real game binary in child processes: killed after collected rewards it keeps them, a
// second process on the same data directory says so and stops, a run whose saves fail ends
// with a failure status, and a signal is a quit (for the authoring tool too).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "core/savedata/ProjectSaveData.h"
#include "core/savedata/SaveDataManager.h"
#include "economy/UpgradeData.h"
#include "platform/core/Log.h"
#include "platform/prefs/Preferences.h"
#include "tests/support/GameProcess.h"

namespace fs = std::filesystem;
using testkit::ContentDir;
using testkit::GameProcess;

namespace {

class GameProcessTest : public ::testing::Test {
protected:
    GameProcessTest() {
        // The process id and test name keep test processes running side by side out of each
        // other's directories.
        dir = fs::temp_directory_path() / ("lather-process-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~GameProcessTest() override {
        // The overload taking an error code doesn't throw on a failed removal, which in a
        // destructor would end the test program.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    static std::vector<std::string> Headless(const fs::path& data, std::vector<std::string> more) {
        std::vector<std::string> args = {"--headless", "--fixed-dt", "0.0333333", "--data-dir", data.string()};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    fs::path dir;
};

struct Stored {
    std::int64_t money = 0;
    int level = 0;
    int spray = 0;
    int coins = 0;
};

// Reads the save through the game's own save classes. A key that was never stored comes back as 0.
Stored ReadStored(const fs::path& data) {
    eng::LogCapture log;
    eng::Preferences prefs(data / "preferences.json");
    eng::PlayerPrefs::SetStore(&prefs);
    Stored out;
    {
        // The inner scope destroys the manager while the preferences store is still set.
        ProjectSaveDataInterface project;
        PLCore::SaveDataManager store;
        store.Initialise(&project);
        out.money = store.GetLong("simple_bank_money", {}, 0);
        out.level = store.GetInt("progress_manager_level", {}, 0);
        out.spray = store.GetInt("upgrade_manager_upgrade", "upgrade_spray", 0);
        out.coins = store.GetInt("upgrade_manager_upgrade", "upgrade_coins", 0);
    }
    // The global pointer is cleared before `prefs`, a local, goes away.
    eng::PlayerPrefs::SetStore(nullptr);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << log.Text();
    return out;
}

// What the first `levels` levels of an upgrade cost, from the content's own price curve.
std::int64_t Spent(const std::string& asset, int levels) {
    std::ifstream in(ContentDir() / "Resources" / "Upgrades" / (asset + ".json"));
    const nlohmann::json doc = nlohmann::json::parse(in);
    const nlohmann::json& cost = doc.at("fields").at("m_cost");
    PLGameplay::UpgradeData data;
    PLGameplay::UpgradeCost curve;
    curve.exponential = cost.at("exponential").get<bool>();
    curve.quadratic = cost.at("quadratic").get<bool>();
    curve.initialValue = cost.at("initialValue").get<std::int64_t>();
    curve.increaseValue = cost.at("increaseValue").get<float>();
    data.SetUpgradeCostObject(curve);
    std::int64_t total = 0;
    // Costs are indexed from 0, so a stored level of 3 adds GetCost(0), GetCost(1) and GetCost(2),
    // and level 0 costs nothing.
    for (int level = 0; level < levels; ++level) total += data.GetCost(level);
    return total;
}

// "reward $1,250 x" gives 1250: commas are dropped and the first other character ends the number.
// A missing label or no digits gives -1, which the caller's check for a positive reward rejects.
std::int64_t RewardOf(const std::string& line) {
    const std::string label = "reward $";
    const size_t at = line.find(label);
    if (at == std::string::npos) return -1;
    std::string digits;
    for (size_t i = at + label.size();
         i < line.size() && (std::isdigit(static_cast<unsigned char>(line[i])) || line[i] == ','); ++i)
        if (line[i] != ',') digits += line[i];
    return digits.empty() ? -1 : std::stoll(digits);
}

// Killed at once after the k-th level line (the reward collected, the next level spawned and
// the upgrades it buys under way), the stored level is k and the stored money is exactly the
// rewards collected minus what the stored upgrade levels cost.
TEST_F(GameProcessTest, KillAfterCollectedRewardsKeepsEveryOne) {
    for (int killAfter : {1, 2}) {
        SCOPED_TRACE("killed after level " + std::to_string(killAfter));
        // Each round has its own directory, so the second doesn't continue from the first one's
        // save.
        const fs::path data = dir / ("kill" + std::to_string(killAfter));
        GameProcess game(Headless(data, {"--autoplay", "5"}));
        ASSERT_TRUE(game.Started());
        std::int64_t rewards = 0;
        int lines = 0;
        std::string line;
        while (lines < killAfter && game.ReadLine(line)) {
            if (line.rfind("LEVEL ", 0) != 0) continue;
            ++lines;
            const std::int64_t reward = RewardOf(line);
            ASSERT_GT(reward, 0) << line;
            rewards += reward;
        }
        if (lines == killAfter) game.Kill();
        const int status = game.Wait();
        ASSERT_EQ(lines, killAfter) << game.Output();
        // Proves that the signal ended the run. Had the game finished first, the stored values
        // would say nothing about being killed.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status << "\n" << game.Output();

        const Stored stored = ReadStored(data);
        EXPECT_EQ(stored.level, killAfter);
        const std::int64_t spent = Spent("upgrade_spray", stored.spray) + Spent("upgrade_coins", stored.coins);
        // With rewards of 300 and one spray level bought for 120, the stored money must be 180. A
        // lost reward, or an upgrade saved without its payment, breaks the sum.
        EXPECT_EQ(stored.money + spent, rewards)
            << "money " << stored.money << ", spray level " << stored.spray << ", coins level " << stored.coins;
    }
}

TEST_F(GameProcessTest, SecondGameOnOneDataDirectorySaysSoAndStops) {
    const fs::path data = dir / "shared";
    GameProcess first(Headless(data, {"--autoplay", "5"}));
    ASSERT_TRUE(first.Started());
    std::string line;
    // Once it has played a level it certainly holds the directory.
    while (first.ReadLine(line) && line.rfind("LEVEL ", 0) != 0) {
    }
    // The loop also stops at a timeout or the end of the output, leaving the last line read in
    // `line`.
    ASSERT_EQ(line.rfind("LEVEL ", 0), 0u) << first.Output();
    const std::int64_t reward = RewardOf(line);

    GameProcess second(Headless(data, {"--frames", "30"}));
    ASSERT_TRUE(second.Started());
    // The second game must end before the first is killed, or it could find the directory free.
    const int status = second.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "status " << status << "\n" << second.Output();
    EXPECT_NE(second.Output().find("another game process is using the data directory"), std::string::npos)
        << second.Output();

    first.Kill();
    first.Wait();
    // The lock went with the killed process; the first game's progress is intact.
    const Stored stored = ReadStored(data);
    // Lower bounds, not equalities: the first game played on while the second ran and may have
    // saved more than the one reward read.
    EXPECT_GE(stored.level, 1);
    EXPECT_GE(stored.money + Spent("upgrade_spray", stored.spray) + Spent("upgrade_coins", stored.coins), reward);
    GameProcess third(Headless(data, {"--frames", "30"}));
    const int thirdStatus = third.Wait();
    EXPECT_TRUE(WIFEXITED(thirdStatus) && WEXITSTATUS(thirdStatus) == 0) << third.Output();
}

TEST_F(GameProcessTest, HeadlessRunWhoseSavesFailExitsWithAFailure) {
    // The directory is good at the start (a bad one is refused there) and goes during the run.
    const fs::path data = dir / "data";
    GameProcess game(Headless(data, {"--autoplay", "2"}));
    ASSERT_TRUE(game.Started());
    std::string line;
    while (game.ReadLine(line) && line.rfind("LEVEL ", 0) != 0) {
    }
    ASSERT_EQ(line.rfind("LEVEL ", 0), 0u) << game.Output();
    fs::rename(data, dir / "moved");
    std::ofstream(data) << "not a directory";
    const int status = game.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "status " << status << "\n" << game.Output();
    EXPECT_NE(game.Output().find("save(s) failed in this run"), std::string::npos) << game.Output();
}

// A lock file that is a link (to a file or to nothing) or a directory cannot hold the directory
// for this process: the game refuses to start, in one line, and follows no link.
TEST_F(GameProcessTest, LockThatIsALinkOrADirectoryStopsTheGameAtOnce) {
    const fs::path target = dir / "elsewhere";
    std::ofstream(target) << "someone else's file";
    const struct {
        const char* name;
        void (*make)(const fs::path& lock, const fs::path& target);
    } cases[] = {
        {"link to a file", [](const fs::path& lock, const fs::path& to) { fs::create_symlink(to, lock); }},
        {"dangling link", [](const fs::path& lock, const fs::path& to) { fs::create_symlink(to / "missing", lock); }},
        {"directory", [](const fs::path& lock, const fs::path&) { fs::create_directory(lock); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path data = dir / c.name;
        fs::create_directories(data);
        c.make(data / "lather.lock", target);
        GameProcess game(Headless(data, {"--frames", "30"}));
        ASSERT_TRUE(game.Started());
        const int status = game.Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status << "\n" << game.Output();
        std::istringstream lines(game.Output());
        std::vector<std::string> all;
        for (std::string line; std::getline(lines, line);) all.push_back(line);
        ASSERT_EQ(all.size(), 1u) << game.Output();
        EXPECT_NE(all[0].find("lather.lock"), std::string::npos) << all[0];
        EXPECT_FALSE(fs::exists(data / "preferences.json"));
        EXPECT_FALSE(fs::exists(target / "missing"));
    }
    std::ifstream in(target);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "someone else's file");
}

// The child's environment with the store's writes under the fault library's control.
std::vector<std::string> WriteFaults(std::vector<std::string> more) {
    more.push_back(std::string("LD_PRELOAD=") + LATHER_WRITE_FAULTS);
    // The library is loaded before a sanitizer runtime the game may carry.
    const char* asan = std::getenv("ASAN_OPTIONS");
    more.push_back(std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") +
                   "verify_asan_link_order=0");
    return more;
}

// Reads output lines until one starts with `prefix`; false if the output ends first.
bool ReadUntil(GameProcess& game, const std::string& prefix) {
    std::string line;
    while (game.ReadLine(line)) {
        if (line.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

int StoredBootCount(const fs::path& data) {
    eng::LogCapture log;
    eng::Preferences prefs(data / "preferences.json");
    eng::PlayerPrefs::SetStore(&prefs);
    int boots = 0;
    {
        ProjectSaveDataInterface project;
        PLCore::SaveDataManager store;
        store.Initialise(&project);
        boots = store.GetInt("stats_boot_count", {}, 0);
    }
    eng::PlayerPrefs::SetStore(nullptr);
    return boots;
}

// A logout, Ctrl+C or a closed terminal is a quit: the quit saves (nothing else had written the
// store yet), one line says why, and the status is success.
TEST_F(GameProcessTest, TermIntAndHupQuitAsAQuitDoes) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const std::string name = signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : "SIGHUP";
        SCOPED_TRACE(name);
        const fs::path data = dir / name;
        GameProcess game(Headless(data, {"--autoplay", "3"}));
        ASSERT_TRUE(game.Started());
        ASSERT_TRUE(ReadUntil(game, "[USE_STATS] boot")) << game.Output();
        game.Signal(signal);
        const int status = game.Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << game.Output();
        const std::string& out = game.Output();
        const size_t first = out.find(name);
        ASSERT_NE(first, std::string::npos) << out;
        EXPECT_EQ(out.find(name, first + 1), std::string::npos) << out;
        EXPECT_EQ(out.find("LEVEL "), std::string::npos) << "the signal came too late for this test\n" << out;
        EXPECT_EQ(StoredBootCount(data), 1) << "the quit did not save";
    }
}

// The authoring tool on a copy of the content: a signal mid-session ends it as closing its
// window does, storing what stuck and leaving no temporary arena behind.
TEST_F(GameProcessTest, ASignalEndsADesignSessionAndKeepsItsPlacements) {
    const fs::path content = dir / "content", temp = dir / "tmp";
    fs::create_directories(temp);
    fs::copy(ContentDir(), content, fs::copy_options::recursive);
    GameProcess design({"design", "1", "--headless", "--fixed-dt", "0.0333333", "--shots", "100000", "--settle", "0.5",
                        "--content-dir", content.string()},
                       {"TMPDIR=" + temp.string()});
    ASSERT_TRUE(design.Started());
    ASSERT_TRUE(ReadUntil(design, "design: fired ")) << design.Output();
    design.Signal(SIGINT);
    const int status = design.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << design.Output();
    EXPECT_NE(design.Output().find("now stored in"), std::string::npos) << design.Output();
    EXPECT_TRUE(fs::is_empty(temp)) << "the temporary arena is left in " << temp;
}

// A second signal while the quit is saving ends the game at once, by that signal.
TEST_F(GameProcessTest, SecondSignalDuringTheQuitEndsAtOnce) {
    const fs::path data = dir / "twice";
    GameProcess game(Headless(data, {"--autoplay", "3"}), WriteFaults({"LATHER_FAULT_STALL_WRITE=1"}));
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(ReadUntil(game, "[USE_STATS] boot")) << game.Output();
    game.Signal(SIGTERM);
    ASSERT_TRUE(ReadUntil(game, "write stalled")) << game.Output();
    game.Signal(SIGTERM);
    const bool ended = game.EndsWithin(std::chrono::seconds(10));
    if (!ended) game.Kill();
    const int status = game.Wait();
    EXPECT_TRUE(ended) << game.Output();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status << "\n" << game.Output();
}

// A kill right after any write of the store leaves a level and money that belong together:
// the money is what the stored levels paid, less what the stored upgrades cost. A reward
// written apart from its level advance would be kept while the level is played and paid again.
TEST_F(GameProcessTest, KillRightAfterAnyWriteKeepsRewardAndLevelTogether) {
    std::vector<std::int64_t> rewards;
    {
        GameProcess reference(Headless(dir / "reference", {"--autoplay", "3"}));
        std::string line;
        while (reference.ReadLine(line))
            if (line.rfind("LEVEL ", 0) == 0) rewards.push_back(RewardOf(line));
        ASSERT_EQ(reference.Wait(), 0) << reference.Output();
        ASSERT_EQ(rewards.size(), 3u) << reference.Output();
    }
    for (int write = 1; write <= 4; ++write) {
        SCOPED_TRACE("killed after write " + std::to_string(write));
        const fs::path data = dir / ("write" + std::to_string(write));
        GameProcess game(Headless(data, {"--autoplay", "3"}),
                         WriteFaults({"LATHER_FAULT_KILL_AFTER_WRITE=" + std::to_string(write)}));
        ASSERT_TRUE(game.Started());
        const int status = game.Wait();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status << "\n" << game.Output();
        const Stored stored = ReadStored(data);
        ASSERT_LE(stored.level, 3);
        std::int64_t paid = 0;
        for (int level = 0; level < stored.level; ++level) paid += rewards[static_cast<size_t>(level)];
        EXPECT_EQ(stored.money + Spent("upgrade_spray", stored.spray) + Spent("upgrade_coins", stored.coins), paid)
            << "level " << stored.level << ", money " << stored.money << ", spray level " << stored.spray
            << ", coins level " << stored.coins;
    }
}

// A directory at a name the store writes (its scratch files, its backup) is moved aside, with a
// line naming both places, and the saves go on; what the directory held is kept.
TEST_F(GameProcessTest, StrayDirectoryWhereTheStoreWritesIsMovedAsideAndTheGameSaves) {
    for (const char* name : {"preferences.json.tmp", "preferences.json.bak", "preferences.json.bak.tmp"}) {
        SCOPED_TRACE(name);
        const fs::path data = dir / name;
        {
            GameProcess first(Headless(data, {"--frames", "5"}));
            ASSERT_EQ(first.Wait(), 0) << first.Output();
        }
        ASSERT_TRUE(fs::exists(data / "preferences.json"));
        fs::create_directory(data / name);
        std::ofstream(data / name / "inside") << "kept";
        GameProcess game(Headless(data, {"--autoplay", "1"}));
        ASSERT_TRUE(game.Started());
        const int status = game.Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << game.Output();
        EXPECT_EQ(ReadStored(data).level, 1) << game.Output();
        std::vector<fs::path> moved;
        for (const auto& entry : fs::directory_iterator(data)) {
            const std::string file = entry.path().filename().string();
            if (file.rfind(std::string(name) + ".corrupt-", 0) == 0) moved.push_back(entry.path());
        }
        ASSERT_EQ(moved.size(), 1u) << game.Output();
        EXPECT_TRUE(fs::exists(moved[0] / "inside"));
        EXPECT_NE(game.Output().find(moved[0].filename().string()), std::string::npos) << game.Output();
    }
}

void StoreText(const fs::path& data, const std::string& key, const std::string& text) {
    eng::LogCapture log;
    eng::Preferences prefs(data / "preferences.json");
    prefs.SetString(key, text);
    ASSERT_TRUE(prefs.Flush());
}

std::string StoredText(const fs::path& data, const std::string& key) {
    eng::LogCapture log;
    return eng::Preferences(data / "preferences.json").GetString(key, "(none)");
}

std::vector<fs::path> CopiesOf(const fs::path& data, const std::string& bucket) {
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(data))
        if (entry.path().filename().string().rfind("preferences.json." + bucket + ".corrupt-", 0) == 0)
            copies.push_back(entry.path());
    return copies;
}

// Bucket text that does not decode and stays in the file (nothing writes that bucket) is copied
// aside once, not at every start; another text gets a copy of its own.
TEST_F(GameProcessTest, UnreadableBucketTextIsCopiedAsideOncePerText) {
    const fs::path data = dir / "copies";
    auto start = [&] {
        GameProcess game(Headless(data, {"--frames", "3"}));
        EXPECT_EQ(game.Wait(), 0) << game.Output();
    };
    start();
    StoreText(data, "BUCKET_GAMEPLAY", "not a bucket document");
    for (int i = 0; i < 3; ++i) start();
    ASSERT_EQ(CopiesOf(data, "BUCKET_GAMEPLAY").size(), 1u);
    EXPECT_EQ(StoredText(data, "BUCKET_GAMEPLAY"), "not a bucket document");
    std::ifstream in(CopiesOf(data, "BUCKET_GAMEPLAY")[0]);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a bucket document");

    StoreText(data, "BUCKET_GAMEPLAY", "another text that is no document");
    start();
    start();
    EXPECT_EQ(CopiesOf(data, "BUCKET_GAMEPLAY").size(), 2u);
}

// When the copies aside may take no more (or the disk is full), unreadable progress text has no
// copy: the run leaves it stored as it is, says so, and ends with a failure status.
TEST_F(GameProcessTest, UnreadableProgressWithoutACopyAsideIsNeverSavedOver) {
    const fs::path data = dir / "nocopy";
    {
        GameProcess first(Headless(data, {"--frames", "3"}));
        ASSERT_EQ(first.Wait(), 0) << first.Output();
    }
    // Copies of earlier starts that take all the room copies may take (a sparse file).
    const fs::path old = data / "preferences.json.BUCKET_DEVICE.corrupt-20000101-000000";
    std::ofstream(old) << "x";
    fs::resize_file(old, eng::Preferences::MAX_KEPT_ASIDE_BYTES);
    const std::string text = R"({"compressed":true, "data":"not Base64 @@"})";
    StoreText(data, "BUCKET_GAMEPLAYSUBMODULE", text);

    GameProcess game(Headless(data, {"--autoplay", "1"}));
    ASSERT_TRUE(game.Started());
    const int status = game.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "status " << status << "\n" << game.Output();
    EXPECT_NE(game.Output().find("LEVEL 1"), std::string::npos) << game.Output();
    EXPECT_NE(game.Output().find("could not be kept aside"), std::string::npos) << game.Output();
    EXPECT_EQ(StoredText(data, "BUCKET_GAMEPLAYSUBMODULE"), text);
    EXPECT_TRUE(CopiesOf(data, "BUCKET_GAMEPLAYSUBMODULE").empty());
}

}  // namespace
