// The real game binary in child processes: killed after collected rewards it keeps them, a
// second process on the same data directory says so and stops, and a run whose saves fail
// ends with a failure status.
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

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

fs::path ContentDir() {
    const char* env = std::getenv("LATHER_CONTENT_DIR");
    return env && *env ? fs::path(env) : fs::path(LATHER_SOURCE_DIR) / "content";
}

// One child running the game, its standard output and error read through one pipe.
class GameProcess {
public:
    explicit GameProcess(const std::vector<std::string>& args) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(fds[1], 1);
            ::dup2(fds[1], 2);
            ::close(fds[0]);
            ::close(fds[1]);
            // LATHER_GAME_BINARY in the environment runs another build (an older one, say).
            const char* binary = std::getenv("LATHER_GAME_BINARY");
            std::vector<std::string> all = {binary && *binary ? binary : LATHER_GAME_BINARY, "--content-dir",
                                            ContentDir().string()};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (std::string& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        m_fd = fds[0];
    }
    ~GameProcess() {
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            Wait();
        }
        if (m_fd >= 0) ::close(m_fd);
    }
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    bool Started() const { return m_pid > 0 && m_fd >= 0; }
    // The next whole output line, or false at the end of the output or after `timeout`.
    bool ReadLine(std::string& line, std::chrono::seconds timeout = std::chrono::seconds(120)) {
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            const size_t end = m_buffer.find('\n');
            if (end != std::string::npos) {
                line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                m_output += line + "\n";
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return false;
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
            char chunk[4096];
            const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
            if (n <= 0) return false;
            m_buffer.append(chunk, static_cast<size_t>(n));
        }
    }
    void Kill() { ::kill(m_pid, SIGKILL); }
    // Reads what is left, then reaps the child; its wait status.
    int Wait() {
        std::string line;
        while (ReadLine(line)) {
        }
        m_output += m_buffer;
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_reaped = true;
        return status;
    }
    const std::string& Output() const { return m_output; }

private:
    pid_t m_pid = -1;
    int m_fd = -1;
    bool m_reaped = false;
    std::string m_buffer;
    std::string m_output;
};

class GameProcessTest : public ::testing::Test {
protected:
    GameProcessTest() {
        dir = fs::temp_directory_path() / ("lather-process-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~GameProcessTest() override {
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

Stored ReadStored(const fs::path& data) {
    eng::LogCapture log;
    eng::Preferences prefs(data / "preferences.json");
    eng::PlayerPrefs::SetStore(&prefs);
    Stored out;
    {
        ProjectSaveDataInterface project;
        PLCore::SaveDataManager store;
        store.Initialise(&project);
        out.money = store.GetLong("simple_bank_money", {}, 0);
        out.level = store.GetInt("progress_manager_level", {}, 0);
        out.spray = store.GetInt("upgrade_manager_upgrade", "upgrade_spray", 0);
        out.coins = store.GetInt("upgrade_manager_upgrade", "upgrade_coins", 0);
    }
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
    for (int level = 0; level < levels; ++level) total += data.GetCost(level);
    return total;
}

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
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status << "\n" << game.Output();

        const Stored stored = ReadStored(data);
        EXPECT_EQ(stored.level, killAfter);
        const std::int64_t spent = Spent("upgrade_spray", stored.spray) + Spent("upgrade_coins", stored.coins);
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
    ASSERT_EQ(line.rfind("LEVEL ", 0), 0u) << first.Output();
    const std::int64_t reward = RewardOf(line);

    GameProcess second(Headless(data, {"--frames", "30"}));
    ASSERT_TRUE(second.Started());
    const int status = second.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "status " << status << "\n" << second.Output();
    EXPECT_NE(second.Output().find("another game process is using the data directory"), std::string::npos)
        << second.Output();

    first.Kill();
    first.Wait();
    // The lock went with the killed process; the first game's progress is intact.
    const Stored stored = ReadStored(data);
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

}  // namespace
