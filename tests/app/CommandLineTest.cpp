// The game binary's command line: every bad value refused at once with a line naming the flag
// and what it accepts (exit 2), places the run cannot write refused before anything is played
// (exit 1), and a help that says what a user needs beyond the flags.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/backend/Application.h"
#include "tests/support/ChildProcess.h"

namespace fs = std::filesystem;

namespace {

// Fixture that runs the real game binary as a child process. gtest builds a new fixture for each
// test, so a test starts with a fresh folder and sees nothing another one wrote.
class CommandLineTest : public ::testing::Test {
protected:
    CommandLineTest() {
        // The process id keeps test processes running side by side apart, and the test name does
        // the same for tests within one process.
        dir = fs::temp_directory_path() / ("lather-cli-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a folder left by a run that died could still be here.
        // Removing a path that does not exist is no error.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // A path that exists but is no directory, for the cases that need one. The unnamed stream
        // closes at the end of the statement, so the text is on disk before a child starts.
        std::ofstream(dir / "a-file") << "not a directory";
    }
    ~CommandLineTest() override {
        // The overload with an error code does not throw on a file system error. An exception
        // leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Callers pass the arguments alone. The list is taken by value, so putting the binary in front
    // leaves the caller's own list, which also labels failures, as it was.
    testkit::ChildRun Run(std::vector<std::string> args, testkit::ChildOptions options = {}) {
        args.insert(args.begin(), LATHER_GAME_BINARY);
        // Replaces any timeout in the options passed in. A child that hangs comes back with
        // timedOut set, which Expect reports.
        options.timeout = std::chrono::seconds(60);
        return testkit::RunChild(args, options);
    }
    // The fixture does not create this folder; a run given it starts without one.
    std::string Data() const { return (dir / "data").string(); }
    std::string File() const { return (dir / "a-file").string(); }
    fs::path dir;
};

// One command line and how it must end. Where the run was started separately, args serves just as
// the label in failure messages and may be a short description instead of real flags.
struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;  // a piece of the output
};

// Checks a finished run against its case. The ASSERT leaves this helper and not the test that
// called it, so a loop over cases goes on after a failure and reports the remaining ones too.
void Expect(const testkit::ChildRun& run, const Case& c) {
    std::string label;
    for (const std::string& a : c.args) label += a + " ";
    // A child that never started has no status or output to judge, so the checks below are
    // skipped.
    ASSERT_TRUE(run.started) << label;
    EXPECT_FALSE(run.timedOut) << label << "hung:\n" << run.output;
    // Both halves must hold: a matching number in exitStatus does not count unless the child
    // really exited.
    EXPECT_TRUE(run.exited && run.exitStatus == c.status)
        << label << "exit " << run.exitStatus << ", wanted " << c.status << ":\n"
        << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << label << "wanted '" << c.says << "' in:\n" << run.output;
}

TEST_F(CommandLineTest, BadValuesAreRefusedAtOnceNamingTheFlagAndWhatItTakes) {
    // The range is open at 0 and closed at 1: 0 and 1.5 are refused below, while a later test runs
    // with exactly 1. Rows that add "got" also pin the echo of the value.
    const std::string dt = "--fixed-dt: expected seconds above 0 and at most 1";
    // The text is searched for anywhere in the output, so a row may hold just the start of a
    // message. The row with --fixed-dt=nan expects the same answer as the one giving the value as
    // a separate argument.
    const std::vector<Case> cases = {
        {{"--headless", "--autoplay", "1", "--fixed-dt", "nan"}, 2, dt + ", got 'nan'"},
        {{"--headless", "--autoplay", "1", "--fixed-dt", "1e9"}, 2, dt + ", got '1e9'"},
        {{"--headless", "--autoplay", "1", "--fixed-dt", "inf"}, 2, dt},
        {{"--headless", "--fixed-dt", "0"}, 2, dt},
        {{"--headless", "--fixed-dt", "-0.1"}, 2, dt},
        {{"--headless", "--fixed-dt", "1.5"}, 2, dt},
        {{"--headless", "--fixed-dt", "fast"}, 2, dt},
        {{"--headless", "--fixed-dt"}, 2, "--fixed-dt needs a value: --fixed-dt SECONDS"},
        {{"--data-dir", "--headless"}, 2, "--data-dir needs a value: --data-dir DIR (got the flag --headless)"},
        {{"--autoplay", "0"}, 2, "--autoplay: expected a whole number from 1 to 1000000, got '0'"},
        {{"--autoplay", "two"}, 2, "--autoplay: expected a whole number"},
        {{"--frames", "-3"}, 2, "--frames: expected a whole number 0 or more, got '-3'"},
        {{"--frames", "pics"}, 2, "--frames: expected a count of frames (pictures of an autoplay: --frames-dir DIR)"},
        {{"--msaa", "17"}, 2, "--msaa: expected a whole number from 0 to 16"},
        {{"--size", "540"}, 2, "--size: expected WxH between 16 and 8192, got '540'"},
        {{"--size", "9000x100"}, 2, "--size: expected WxH between 16 and 8192"},
        {{"--seed", "0x"}, 2, "--seed: expected a whole number, got '0x'"},
        {{"--scene", ""}, 2, "--scene: expected a value"},
        {{"--data-dir", ""}, 2, "--data-dir: expected a path"},
        {{"--content-dir", "/no/such/dir"}, 2, "--content-dir: '/no/such/dir' is not a directory"},
        {{"--frames-dir", "pics"}, 2, "--frames-dir DIR needs --autoplay N"},
        {{"--autoplay", "1", "--frames-dir", File()},
         2,
         "--frames-dir: '" + File() + "' exists and is not a directory"},
        {{"--scene", "Kit", "--tour", File()}, 2, "--tour: '" + File() + "' exists and is not a directory"},
        {{"--autoplay", "1", "--tour", Data()}, 2, "--tour and --autoplay drive the same run; give one"},
        {{"--bogus"}, 2, "not expected: --bogus"},
        {{"level"}, 2, "not expected: level"},
        {{"--headless", "--fixed-dt=nan"}, 2, dt + ", got 'nan'"},
        {{"design"}, 2, "lather design: which level?"},
        {{"design", "1", "--headless"}, 2, "a headless run needs --shots N"},
        {{"design", "1", "--shots", "0"}, 2, "--shots: expected a whole number from 1 to 100000"},
        {{"design", "1", "--settle", "nan"}, 2, "--settle: expected seconds above 0 and at most 3600"},
        {{"design", "1", "2"}, 2, "not expected: 2"},
    };
    for (const Case& c : cases) Expect(Run(c.args), c);
}

// What the run cannot write is found before the first frame, so nothing is played for nothing.
TEST_F(CommandLineTest, PlacesTheRunCannotWriteAreRefusedAtTheStart) {
    // On its own this is a valid run that plays one level at 0.05 simulated seconds a frame, so a
    // refusal below must come from the path added to it.
    const std::vector<std::string> quick = {"--headless", "--fixed-dt", "0.05", "--autoplay", "1"};
    // Copies the base and appends to the copy, so cases cannot affect one another: five base
    // arguments and a flag with its value make seven.
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = quick;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    // The first row asks for a folder beneath a regular file, the second for the file itself. The
    // last two give a usable data directory, so that the picture path is what gets refused.
    const std::vector<Case> cases = {
        {with({"--data-dir", File() + "/data"}), 1,
         "cannot use the data directory " + File() + "/data: Not a directory"},
        {with({"--data-dir", File()}), 1, "cannot use the data directory " + File()},
        {with({"--data-dir", Data(), "--frames-dir", File() + "/pics"}), 1, "--frames-dir: cannot create " + File()},
        {with({"--data-dir", Data(), "--screenshot", File() + "/shot.png"}), 1,
         "cannot write the screenshot to " + File() + "/shot.png"},
    };
    for (const Case& c : cases) {
        const testkit::ChildRun run = Run(c.args);
        Expect(run, c);
        // The status alone cannot tell a refusal at the start from a failure after playing, so the
        // output must also be free of level lines.
        EXPECT_EQ(run.output.find("LEVEL "), std::string::npos) << "a level was played:\n" << run.output;
    }
    // A file system that takes no new files, whatever the permission bits say to root.
    if (fs::is_directory("/proc/self"))
        Expect(Run(with({"--data-dir", "/proc/self"})), {{"--data-dir", "/proc/self"}, 1, "cannot make a file in it"});
}

TEST_F(CommandLineTest, AScreenshotThatCannotBeWrittenFailsTheRun) {
    // Its folder exists, but the name is taken by a directory: only the write itself fails.
    fs::create_directories(dir / "shot.png");
    // The expected text differs from the "cannot write the screenshot to" of the check at the
    // start, which shows that this path got past that check and failed at the write.
    const testkit::ChildRun run = Run({"--offscreen", "--frames", "2", "--size", "64x64", "--data-dir", Data(),
                                       "--screenshot", (dir / "shot.png").string()});
    Expect(run, {{"--screenshot (a directory)"}, 1, "cannot write the frame to"});
    // The largest frame time is allowed, and a good screenshot ends the run well.
    Expect(Run({"--offscreen", "--frames", "2", "--fixed-dt", "1", "--size", "64x64", "--data-dir", Data(),
                "--screenshot", (dir / "good.png").string()}),
           {{"--screenshot good.png"}, 0, ""});
    // A status of 0 does not prove that a picture was written, so the file itself is looked for.
    EXPECT_TRUE(fs::is_regular_file(dir / "good.png"));
}

TEST_F(CommandLineTest, HelpNamesTheEnvironmentTheDataDirectoryAndTheExitStatuses) {
    // The last list puts another flag first: help must still be printed and the status must still
    // be 0.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"-h"}, {"--headless", "--help"}}) {
        const testkit::ChildRun run = Run(args);
        Expect(run, {args, 0, "Usage: lather [options]"});
        // The pieces are looked up one by one, so the help may be reordered freely, but spacing
        // inside a piece counts, such as the two blanks after a status number.
        for (const char* piece : {"LATHER_CONTENT_DIR",
                                  "$XDG_DATA_HOME/lather",
                                  "~/.local/share/lather",
                                  "0  played to the end",
                                  "1  an error",
                                  "2  a bad command line",
                                  "--autoplay N",
                                  "--frames-dir DIR",
                                  "--tour DIR",
                                  "--headless",
                                  "--offscreen",
                                  "--frames N",
                                  "--fixed-dt SECONDS",
                                  "--seed N",
                                  "--size WxH",
                                  "--msaa N",
                                  "--data-dir DIR",
                                  "--content-dir DIR",
                                  "--scene NAME|FILE",
                                  "--record FILE",
                                  "--replay FILE",
                                  "--screenshot FILE",
                                  "--version",
                                  "lather design LEVEL"})
            EXPECT_NE(run.output.find(piece), std::string::npos) << "no '" << piece << "' in:\n" << run.output;
    }
    const testkit::ChildRun design = Run({"design", "--help"});
    Expect(design, {{"design", "--help"}, 0, "Usage: lather design LEVEL"});
    for (const char* piece : {"--shots N", "--replace", "--settle SECONDS", "--headless", "throwaway data directory",
                              "LATHER_CONTENT_DIR", "2  a bad command line"})
        EXPECT_NE(design.output.find(piece), std::string::npos) << "no '" << piece << "' in:\n" << design.output;
    // Matches just the name and a blank, so a new version number needs no change here.
    Expect(Run({"--version"}), {{"--version"}, 0, "lather "});
}

// The three candidates are passed in as arguments, so this needs neither the environment nor a
// scratch folder. With "relative", "/home/a" and "/home/b" the first is passed over and the second
// gives /home/a/.local/share/lather. With no usable candidate the result is an empty path.
TEST(DataDirectory, FollowsXdgThenHomeThenTheAccountsHome) {
    struct DirCase {
        const char *xdg, *home, *account;
        std::string dir;
    } cases[] = {
        {"/x/data", "/home/a", "/home/b", "/x/data/lather"},
        {"relative", "/home/a", "/home/b", "/home/a/.local/share/lather"},  // ignored, as the XDG rules say
        {"", "/home/a", "/home/b", "/home/a/.local/share/lather"},
        {nullptr, nullptr, "/home/b", "/home/b/.local/share/lather"},
        {nullptr, "", "/home/b", "/home/b/.local/share/lather"},
        {nullptr, nullptr, nullptr, ""},
        {nullptr, nullptr, "", ""},
    };
    // Null candidates are printed as a dash, because streaming a null character pointer is
    // undefined.
    for (const DirCase& c : cases)
        EXPECT_EQ(eng::DataDirFrom(c.xdg, c.home, c.account).string(), c.dir)
            << (c.xdg ? c.xdg : "-") << " " << (c.home ? c.home : "-") << " " << (c.account ? c.account : "-");
}

// With no HOME the account's home from the password database is used; with no account, the
// game refuses before writing anything anywhere.
TEST_F(CommandLineTest, WithoutHomeTheAccountsHomeOrARefusal) {
    const passwd* me = ::getpwuid(::getuid());
    ASSERT_NE(me, nullptr);
    // Copied at once: getpwuid may return static storage that a later lookup, such as the loop
    // below, overwrites.
    const std::string home = me->pw_dir;
    {
        // The values are copied because the pointers from getenv may not survive unsetenv. The
        // pointers are then used just to tell whether a variable was set, so one that was unset
        // stays unset.
        const char* saved = std::getenv("HOME");
        const std::string keep = saved ? saved : "";
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const std::string keepXdg = xdg ? xdg : "";
        ::unsetenv("HOME");
        ::unsetenv("XDG_DATA_HOME");
        // An EXPECT, not an ASSERT: a failure must still reach the lines that restore the
        // environment for the tests that follow.
        EXPECT_EQ(eng::DefaultDataDir(), fs::path(home) / ".local/share/lather");
        if (saved) ::setenv("HOME", keep.c_str(), 1);
        if (xdg) ::setenv("XDG_DATA_HOME", keepXdg.c_str(), 1);
    }
    // Starting a child under another user id takes root. The check above has already run by the
    // time the rest is skipped.
    if (::geteuid() != 0) GTEST_SKIP() << "an account without a home needs root to run as";
    // Counts up from here to the first id with no entry in the password database.
    uid_t stranger = 54321;
    while (::getpwuid(stranger)) ++stranger;
    // The stranger may not be able to enter the build's folders (a checkout in a private
    // temporary folder): it runs a copy of the game from a folder anyone may enter.
    const fs::path open = dir / "open";
    fs::create_directories(open);
    const fs::path binary = open / "lather";
    fs::copy_file(LATHER_GAME_BINARY, binary, fs::copy_options::overwrite_existing);
    // These bits add up to mode 0755. The scratch folder gets them as well, since reaching the
    // binary takes execute permission on the folders above it.
    const auto anyone = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec;
    for (const fs::path& p : {dir, open, binary}) fs::permissions(p, anyone);
    testkit::ChildOptions options;
    options.uid = static_cast<int>(stranger);
    // With neither variable given a value, the account lookup is all the game has left, and the
    // chosen id has no account.
    options.environment = {{"HOME", std::nullopt}, {"XDG_DATA_HOME", std::nullopt}};
    options.timeout = std::chrono::seconds(60);
    // RunChild is called directly because Run would put the usual binary in front of the copy;
    // this is why the timeout is set by hand above.
    const testkit::ChildRun run = testkit::RunChild({binary.string(), "--headless", "--frames", "2"}, options);
    Expect(run, {{"(no HOME, no account)"}, 1, "no data directory: HOME is not set"});
    // A relative path, so this looks in the test's own working directory for a fallback folder.
    EXPECT_FALSE(fs::exists("lather-data"));
}

}  // namespace
