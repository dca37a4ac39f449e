// What the preferences file may hold and how much: floats past the 32-bit range, files past the
// size limit, flushes that would write what load refuses, writes of an unchanged store, copies
// kept aside, and the lock that keeps a second game process off a data directory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/prefs/Preferences.h"
#include "tests/platform/prefs/TempDir.h"

namespace fs = std::filesystem;
using eng::DataDirLock;
using eng::LogCapture;
using eng::LogLevel;
using eng::Preferences;
using prefs_test::ReadText;
using prefs_test::WriteText;

namespace {

// Both "dir" and "file" come from the base fixture. The tests open "file" through a Preferences
// instance and look for backups and kept copies beside it in "dir".
class PreferencesLimitsTest : public prefs_test::TempDirTest {
protected:
    // The main file holds "gen" 2 and its backup "gen" 1.
    void WriteTwoGenerations() {
        // The first flush finds no earlier file to keep, so only the second one produces a backup,
        // and that backup holds the state before it.
        Preferences prefs(file);
        prefs.SetInt("gen", 1);
        ASSERT_TRUE(prefs.Flush());
        prefs.SetInt("gen", 2);
        ASSERT_TRUE(prefs.Flush());
    }
};

// The entries are spliced in as raw text, so a number reaches the loader spelled exactly as the
// test wrote it. Callers pass comma-separated members without the surrounding braces.
std::string Document(const std::string& entries) {
    return R"({"format":"lather-preferences","version":1,"entries":{)" + entries + "}}";
}

// The marker is matched anywhere in the name, so a copy counts whatever comes before ".corrupt-".
// Only the directory itself is searched, not its subdirectories.
bool HasCorruptCopy(const fs::path& dir) {
    for (const auto& item : fs::directory_iterator(dir))
        if (item.path().filename().string().find(".corrupt-") != std::string::npos) return true;
    return false;
}

TEST_F(PreferencesLimitsTest, FloatEntriesRoundToTheNearestFloatAndOnlyThoseBeyondItAreSkipped) {
    struct Case {
        const char* key;
        const char* number;
        bool kept;
        float value;
    };
    // Being above FLT_MAX as written is not enough to be skipped: "max15" still rounds to FLT_MAX,
    // while 1e39 has no finite float near it. 1e400 does not even fit a double. Underflow is no
    // loss of the entry either: 1e-50 is kept as 0.
    const std::vector<Case> cases = {
        {"max15", "3.40282346638529E+38", true, FLT_MAX},  // FLT_MAX in 15 digits, above it as written
        {"maxneg", "-3.40282346638529e38", true, -FLT_MAX},
        {"tenth", "0.1", true, 0.1f},
        {"underflow", "1e-50", true, 0.0f},
        {"denorm", "1.40129846432482E-45", true, FLT_TRUE_MIN},
        {"over", "1e39", false, 0.0f},
        {"overneg", "-1e39", false, 0.0f},
        {"pastdouble", "1e400", false, 0.0f},
        {"pastdouble2", "-2e999", false, 0.0f},
    };
    // These two entries show that a skipped float does not cost its neighbours. Coming first, they
    // also let each case simply add a leading comma.
    std::string entries = R"("level":{"int":7},"name":{"text":"kept"})";
    for (const Case& c : cases) entries += std::string(",\"") + c.key + "\":{\"float\":" + c.number + "}";
    WriteText(file, Document(entries));

    LogCapture log;
    Preferences prefs(file);
    // If a number such as 1e400 failed the parse of the whole document, the file would have been
    // moved aside and this would catch it.
    EXPECT_FALSE(HasCorruptCopy(dir)) << log.Text();
    EXPECT_EQ(prefs.GetInt("level"), 7);
    EXPECT_EQ(prefs.GetString("name"), "kept");
    int skipped = 0;
    for (const Case& c : cases) {
        if (c.kept) {
            ASSERT_TRUE(prefs.HasKey(c.key)) << c.key << "\n" << log.Text();
            // The default of 99 equals none of the expected values, so a lost entry cannot pass
            // for a kept one, not even "underflow" with its 0.
            EXPECT_EQ(prefs.GetFloat(c.key, 99.0f), c.value) << c.key;
        } else {
            ++skipped;
            EXPECT_FALSE(prefs.HasKey(c.key)) << c.key;
            // The quotes around the key matter: without them "over" would also be found in a
            // warning about "overneg".
            EXPECT_TRUE(log.Contains(std::string("\"") + c.key + "\"")) << c.key << "\n" << log.Text();
            EXPECT_TRUE(log.Contains(c.number)) << c.key << "\n" << log.Text();
        }
    }
    EXPECT_EQ(log.Count(LogLevel::Warning), skipped) << log.Text();
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << log.Text();
}

TEST_F(PreferencesLimitsTest, FileOverTheSizeLimitIsNotReadButMovedAsideAndTheBackupUsed) {
    WriteTwoGenerations();
    // A well-formed file, one byte too long.
    const std::string head = Document(R"("gen":{"int":3},"big":{"text":")");
    const std::string tail = "\"}}}";
    const std::string big = head + std::string(Preferences::MAX_FILE_SIZE + 1 - head.size() - tail.size(), 'x') + tail;
    ASSERT_EQ(big.size(), Preferences::MAX_FILE_SIZE + 1);
    WriteText(file, big);

    LogCapture log;
    Preferences prefs(file);
    // The oversized file is valid and says 3, so reading 1 proves that its contents were not used
    // and that the backup was.
    EXPECT_EQ(prefs.GetInt("gen"), 1);
    EXPECT_FALSE(prefs.HasKey("big"));
    EXPECT_TRUE(log.Contains("over the limit")) << log.Text();
    EXPECT_TRUE(HasCorruptCopy(dir));
}

TEST_F(PreferencesLimitsTest, FlushThatWouldWriteWhatLoadRefusesFailsAndKeepsTheFile) {
    Preferences prefs(file);
    prefs.SetInt("gen", 1);
    ASSERT_TRUE(prefs.Flush());
    const std::string before = ReadText(file);
    std::vector<std::string> reported;
    prefs.onSaveFailure = [&reported](const std::string& what) { reported.push_back(what); };

    // The text alone is as long as the limit, so whatever JSON is wrapped around it pushes the
    // document over.
    prefs.SetString("big", std::string(Preferences::MAX_FILE_SIZE, 'x'));
    LogCapture log;
    EXPECT_FALSE(prefs.Flush());
    EXPECT_EQ(ReadText(file), before);
    EXPECT_EQ(prefs.SaveFailures(), 1);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("over the limit"), std::string::npos) << reported[0];
    EXPECT_EQ(log.Count(LogLevel::Error), 1) << log.Text();

    // The failed flush left the store usable: once the big entry is gone, the same instance saves
    // again.
    prefs.DeleteKey("big");
    EXPECT_TRUE(prefs.Flush());
    EXPECT_EQ(Preferences(file).GetInt("gen"), 1);
    // The count is a running total, and a successful flush does not reset it.
    EXPECT_EQ(prefs.SaveFailures(), 1);
}

struct FileIdentity {
    ino_t inode = 0;
    bool operator==(const FileIdentity& o) const { return inode == o.inode; }
};
// A path that cannot be examined gives inode 0, so two missing files compare as equal.
FileIdentity IdentityOf(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {st.st_ino};
}

TEST_F(PreferencesLimitsTest, FlushWritesOnlyWhenSomethingChanged) {
    {
        Preferences prefs(file);
        // Having nothing to write counts as success, and no file is created for it.
        EXPECT_TRUE(prefs.Flush());
        EXPECT_FALSE(fs::exists(file)) << "an empty new store has nothing to write";
        prefs.SetInt("gen", 1);
        prefs.SetString("name", "a");
        ASSERT_TRUE(prefs.Flush());
    }
    // Every flush replaces the file (a new inode): an unchanged one means nothing was written.
    const FileIdentity written = IdentityOf(file);
    Preferences prefs(file);
    EXPECT_FALSE(prefs.IsDirty());
    EXPECT_TRUE(prefs.Flush());
    // Setting a value an entry already has, or deleting an absent key, must not mark the store as
    // changed.
    prefs.SetInt("gen", 1);
    prefs.SetString("name", "a");
    prefs.DeleteKey("absent");
    EXPECT_TRUE(prefs.Flush());
    EXPECT_EQ(IdentityOf(file), written);
    // A second sign that nothing was written: replacing the existing file would have left a
    // backup.
    EXPECT_FALSE(fs::exists(Preferences::BackupFile(file)));

    prefs.SetInt("gen", 2);
    EXPECT_TRUE(prefs.IsDirty());
    EXPECT_TRUE(prefs.Flush());
    EXPECT_FALSE(IdentityOf(file) == written);
    EXPECT_FALSE(prefs.IsDirty());
    const FileIdentity second = IdentityOf(file);
    // A deletion on its own is a change that has to reach the disk, even though no value was set.
    prefs.DeleteKey("name");
    EXPECT_TRUE(prefs.Flush());
    EXPECT_FALSE(IdentityOf(file) == second);
    EXPECT_FALSE(Preferences(file).HasKey("name"));
}

TEST_F(PreferencesLimitsTest, StartingFromTheBackupRestoresTheMainFileAtTheNextFlush) {
    WriteTwoGenerations();
    // With the main file gone, generation 2 is lost and loading falls back to generation 1 in the
    // backup.
    fs::remove(file);
    LogCapture log;
    Preferences prefs(file);
    ASSERT_EQ(prefs.GetInt("gen"), 1);
    EXPECT_TRUE(prefs.Flush());
    EXPECT_EQ(Preferences(file).GetInt("gen"), 1);
}

TEST_F(PreferencesLimitsTest, KeepAsideWritesTheExactBytesOnceToABoundedSetOfFiles) {
    Preferences prefs(file);
    // The explicit length of 22 keeps the part after the NUL. Built from the bare literal, the
    // string would end after 12 bytes.
    const std::string bytes("not \xff utf-8 \0 and more", 22);
    std::string error;
    const auto first = prefs.KeepAside("BUCKET/../x", bytes, error);
    ASSERT_TRUE(first) << error;
    const auto second = prefs.KeepAside("BUCKET/../x", "other", error);
    ASSERT_TRUE(second) << error;
    EXPECT_NE(*first, *second);
    EXPECT_EQ(first->parent_path(), dir);
    // Each of the four characters in "/../" becomes an underscore, so a label cannot lead the copy
    // out of the directory. A result of 0 from rfind with position 0 means that the name starts
    // with this prefix.
    EXPECT_EQ(first->filename().string().rfind("prefs.json.BUCKET____x.corrupt-", 0), 0u) << *first;
    EXPECT_EQ(ReadText(*first), bytes);
    EXPECT_EQ(ReadText(*second), "other");

    // The same bytes again are not copied again; under another label they are.
    bool existing = false;
    EXPECT_EQ(prefs.KeepAside("BUCKET/../x", bytes, error, &existing), first);
    EXPECT_TRUE(existing);
    const auto third = prefs.KeepAside("OTHER", bytes, error, &existing);
    ASSERT_TRUE(third) << error;
    EXPECT_FALSE(existing);
    EXPECT_NE(*third, *first);

    // The copies are bounded in number (and in bytes): past the bound a new one is refused.
    for (int i = 3; i < Preferences::MAX_KEPT_ASIDE_FILES; ++i)
        ASSERT_TRUE(prefs.KeepAside("MANY", "copy " + std::to_string(i), error)) << error;
    // Three copies existed before the loop, which added one for each index from 3 up to the bound,
    // so the set is exactly full here.
    EXPECT_FALSE(prefs.KeepAside("MANY", "one more", error));
    EXPECT_NE(error.find(std::to_string(Preferences::MAX_KEPT_ASIDE_FILES)), std::string::npos) << error;
    // "copy 3" was the first one the loop wrote. Finding an existing copy needs no free place, so
    // the bound does not apply to it.
    EXPECT_TRUE(prefs.KeepAside("MANY", "copy 3", error)) << "a copy kept already is still found";

    Preferences memory;
    // A store without a file has no directory to put a copy in.
    EXPECT_FALSE(memory.KeepAside("B", "x", error));
    EXPECT_FALSE(error.empty());
}

TEST_F(PreferencesLimitsTest, DataDirectoryLockHoldsAgainstAnotherProcessAndGoesWithItsKill) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child takes the lock, reports over the pipe and then sleeps, so that it still holds the
    // lock while the parent tries. It leaves through _exit, which skips the exit handlers and
    // stream flushing inherited from the test process.
    if (pid == 0) {
        ::close(pipeFds[0]);
        std::unique_ptr<DataDirLock> lock;
        std::string error;
        const char state = DataDirLock::Acquire(dir, lock, error) == DataDirLock::Result::Locked ? 'l' : 'f';
        if (::write(pipeFds[1], &state, 1) != 1) ::_exit(2);
        ::sleep(30);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    char state = 0;
    // This blocks until the child has tried the lock. As the parent's write end is closed, a child
    // that dies early gives a read of 0 instead of a hang.
    ASSERT_EQ(::read(pipeFds[0], &state, 1), 1);
    ::close(pipeFds[0]);
    ASSERT_EQ(state, 'l');

    std::unique_ptr<DataDirLock> mine;
    std::string error;
    EXPECT_EQ(DataDirLock::Acquire(dir, mine, error), DataDirLock::Result::HeldByAnother);
    EXPECT_FALSE(mine);
    EXPECT_NE(error.find(dir.string()), std::string::npos) << error;

    ::kill(pid, SIGKILL);
    int status = 0;
    // The kill takes effect asynchronously. Once the child is reaped its descriptors are closed,
    // so the next attempt does not race with its exit.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Confirms that the child died from the signal while holding the lock, and did not end by
    // itself.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(DataDirLock::Acquire(dir, mine, error), DataDirLock::Result::Locked) << error;
    // Held here now: a second holder in this process is refused too.
    std::unique_ptr<DataDirLock> again;
    EXPECT_EQ(DataDirLock::Acquire(dir, again, error), DataDirLock::Result::HeldByAnother);
    // Destroying the holder releases the lock, and the same process can then take it again.
    mine.reset();
    EXPECT_EQ(DataDirLock::Acquire(dir, again, error), DataDirLock::Result::Locked) << error;
}

TEST_F(PreferencesLimitsTest, DataDirectoryUnderAFileCannotBeLocked) {
    WriteText(dir / "file", "x");
    std::unique_ptr<DataDirLock> lock;
    std::string error;
    // No directory can be created below a regular file, not even by root. That must be reported as
    // a failure, not as a lock held by someone else.
    EXPECT_EQ(DataDirLock::Acquire(dir / "file" / "data", lock, error), DataDirLock::Result::Failed);
    EXPECT_FALSE(error.empty());
}

}  // namespace
