// Kills a process in the middle of flushing, over and over, and checks that what is on disk
// always loads as one complete generation of values.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "platform/core/Log.h"
#include "platform/prefs/Preferences.h"
#include "tests/platform/prefs/TempDir.h"

namespace fs = std::filesystem;
using eng::LogCapture;
using eng::Preferences;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kKeysPerType = 8;

std::string TextFor(int generation, int index) {
    // Long enough that a flush spans several writes.
    return "generation " + std::to_string(generation) + " key " + std::to_string(index) + " \"quoted\"\n\xc3\xbc " +
           std::string(600, static_cast<char>('a' + index));
}

// Generations alternate between two key sets ("even" or "odd" present), so a half-applied delete
// would show as well as a half-applied write.
void WriteGeneration(Preferences& prefs, int generation) {
    prefs.SetInt("generation", generation);
    for (int i = 0; i < kKeysPerType; ++i) {
        const std::string n = std::to_string(i);
        prefs.SetInt("int" + n, generation);
        prefs.SetFloat("float" + n, static_cast<float>(generation) + 0.25f);
        prefs.SetString("text" + n, TextFor(generation, i));
    }
    if (generation % 2 == 0) {
        prefs.DeleteKey("odd");
        prefs.SetInt("even", generation);
    } else {
        prefs.DeleteKey("even");
        prefs.SetString("odd", std::to_string(generation));
    }
}

// Returns the generation a store holds (0 when empty), or -1 with a reason when it is a mix.
int GenerationOf(const Preferences& prefs, std::string& why) {
    if (prefs.Entries().empty()) return 0;
    const int generation = prefs.GetInt("generation", -1);
    if (generation < 1) {
        why = "no generation key";
        return -1;
    }
    Preferences expected;
    WriteGeneration(expected, generation);
    if (prefs.Entries() != expected.Entries()) {
        why = "entries differ from generation " + std::to_string(generation);
        return -1;
    }
    return generation;
}

[[noreturn]] void RunWriter(const fs::path& file, int readyFd) {
    eng::Log::SetSink([](eng::LogLevel, std::string_view) {});
    Preferences prefs(file);
    int generation = prefs.GetInt("generation", 0);
    const char ready = 'r';
    if (::write(readyFd, &ready, 1) != 1) ::_exit(2);
    // Bounded in case the parent never comes to kill it.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        WriteGeneration(prefs, ++generation);
        if (!prefs.Flush()) ::_exit(3);
    }
    ::_exit(0);
}

class PreferencesCrashTest : public prefs_test::TempDirTest {};

TEST_F(PreferencesCrashTest, KilledMidFlushAlwaysLeavesOneWholeGeneration) {
    // Kill delays are drawn around the time one flush takes here, so most kills land inside one.
    Clock::duration flushTime{};
    {
        Preferences probe(dir / "probe.json");
        constexpr int kProbes = 20;
        const auto start = Clock::now();
        for (int g = 1; g <= kProbes; ++g) {
            WriteGeneration(probe, g);
            ASSERT_TRUE(probe.Flush());
        }
        flushTime = (Clock::now() - start) / kProbes;
    }
    const auto maxDelay =
        std::chrono::duration_cast<std::chrono::microseconds>(flushTime * 8) + std::chrono::microseconds(200);

    std::mt19937 random(20261223);
    std::uniform_int_distribution<long> delayUs(0, maxDelay.count());
    constexpr int kKills = 200;
    // Generous: a machine busy with a parallel build fsyncs slowly, and the kills still count.
    const auto budget = Clock::now() + std::chrono::seconds(120);
    int kills = 0;
    int lastGeneration = 0;
    int emptyAfterFirstFlush = 0;

    for (; kills < kKills && Clock::now() < budget; ++kills) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(pipeFds[0]);
            RunWriter(file, pipeFds[1]);
        }
        ::close(pipeFds[1]);
        char ready = 0;
        const bool started = ::read(pipeFds[0], &ready, 1) == 1;
        ::close(pipeFds[0]);
        if (started) std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(started) << "the writer died before it was ready, status " << status;
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer stopped by itself, status " << status;

        LogCapture log;
        Preferences loaded(file);
        ASSERT_EQ(log.Text(), "") << "after kill " << kills;
        std::string why;
        const int generation = GenerationOf(loaded, why);
        ASSERT_GE(generation, 0) << why << " after kill " << kills;
        ASSERT_GE(generation, lastGeneration) << "a completed flush was lost after kill " << kills;
        if (lastGeneration > 0 && generation == 0) ++emptyAfterFirstFlush;

        // The backup is always complete too, and never newer than the main file.
        const fs::path backup = Preferences::BackupFile(file);
        if (fs::exists(backup)) {
            Preferences previous(backup);
            const int backupGeneration = GenerationOf(previous, why);
            ASSERT_GE(backupGeneration, 1) << why << " in the backup after kill " << kills;
            ASSERT_LE(backupGeneration, generation);
        }
        lastGeneration = generation;
    }

    for (const auto& item : fs::directory_iterator(dir)) {
        EXPECT_EQ(item.path().filename().string().find(".corrupt-"), std::string::npos) << item.path();
    }
    EXPECT_EQ(emptyAfterFirstFlush, 0);
    EXPECT_GE(kills, 50) << "too few kills within the time budget to mean anything";
    // Each generation is one completed flush: the kills must mostly land after some completed.
    EXPECT_GE(lastGeneration, kills / 2);
    RecordProperty("kills", kills);
    RecordProperty("flushes", lastGeneration);
    RecordProperty("flush_us",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(flushTime).count()));
}

}  // namespace
