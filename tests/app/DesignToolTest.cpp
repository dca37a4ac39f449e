// The authoring tool (lather design LEVEL) on the design arena: its arguments, the arena scene
// set to the chosen level, headless sessions, and the write-back into the target's template.
#include <memory>

#include "app/DesignTool.h"
#include "tests/gameplay/design/DesignFixture.h"

namespace {

using design_test::DesignArenaTest;
using design_test::ReadJson;
namespace fs = std::filesystem;

// Adds two helpers to the design arena: placing suds by hand, for tests of the write-back alone,
// and running a whole headless session, for tests of firing, counting and storing together.
class DesignToolTest : public DesignArenaTest {
protected:
    // Suds under the target's suds parent as if they had been fired there.
    void PutSuds(const std::vector<eng::Vector3>& positions) {
        for (const eng::Vector3& p : positions) {
            Sud* sud = pool->GetSud();
            sud->SudSpawnedOnMesh();
            // The parent comes first because the position and scale that follow are local to it.
            // The write-back test expects these same numbers in the reloaded template.
            sud->GetTransform().SetParent(target->SudsParent(), false);
            sud->GetTransform().SetLocalPosition(p);
            sud->GetTransform().SetLocalScale(eng::Vector3(0.35f));
        }
    }
    // The template that sessions write to lives in the content folder. Its source under
    // LATHER_DESIGN_TEST_DATA is copied from, never written.
    fs::path TemplateFile() const { return content / "Resources/Prefabs/Targets/Slab.json"; }

    // A headless session of `shots` (replacing the old placements, a progress line every 2) over
    // `emitters` emitters firing together, run to its end; its lines go to `lines`.
    std::unique_ptr<game::DesignSession> RunHeadless(int emitters, int shots, std::vector<std::string>& lines) {
        // The emitters must be in place before the session runs: without them it fails, as the
        // last test shows.
        MakeArena();
        MakeEmitters(emitters);
        game::DesignOptions options;
        options.level = "1";
        options.shots = shots;
        options.replace = true;
        options.progressEvery = 2;
        // Returned by pointer so that the caller can read the phase, counts and failure reason
        // after the run.
        auto session = std::make_unique<game::DesignSession>(options, /*drivePointer=*/true);
        // The callback keeps a reference to the caller's list, so that list must outlive the
        // session. Callers declare it first, which makes it the last to be destroyed.
        session->onLine = [&lines](const std::string& line) { lines.push_back(line); };
        // The cap ends the loop for a session that never finishes; callers then find a phase other
        // than Done. BeforeFrame runs ahead of Step, so that what the session sets for a frame is
        // in place when the world steps.
        for (int frame = 0; frame < 1200 && !session->Finished(); ++frame) {
            session->BeforeFrame(world);
            world.Step(kFrame);
        }
        return session;
    }

    // Compares three counts of the same suds: what the emitters fired, what the session says it
    // fired, and what its printed lines claim.
    void RunExactShots(int emitters, int shots) {
        std::vector<std::string> lines;
        const std::unique_ptr<game::DesignSession> run = RunHeadless(emitters, shots, lines);
        const game::DesignSession& session = *run;
        ASSERT_EQ(session.GetPhase(), game::DesignSession::Phase::Done) << session.FailureReason();
        // Sums afresh at each call, so it can be asked again after the extra frames at the end.
        const auto firedByEmitters = [this] {
            int n = 0;
            for (const DesignHose* hose : hoses) n += hose->FiredCount();
            return n;
        };
        EXPECT_EQ(firedByEmitters(), shots);
        EXPECT_EQ(session.Fired(), shots);
        // Progress lines never claim more than were fired, and the summary names the same count.
        for (size_t i = 1; i + 1 < lines.size(); ++i) {
            // The loop leaves out the first line and the summary. Writing its bound as i + 1 <
            // size keeps it from wrapping round when there are no lines.
            const size_t at = lines[i].find("fired ");
            ASSERT_NE(at, std::string::npos) << lines[i];
            // The 6 is the length of "fired " with its blank. For "fired 2/4," the number starts
            // there and stoi stops at the slash, giving 2.
            EXPECT_LE(std::stoi(lines[i].substr(at + 6)), shots) << lines[i];
            // The closing comma keeps a total of 1 from matching inside "/10" or "/12".
            EXPECT_NE(lines[i].find("/" + std::to_string(shots) + ","), std::string::npos) << lines[i];
        }
        // Calling back() on an empty list is undefined, so this has to stop the helper first.
        ASSERT_FALSE(lines.empty());
        // A reverse search limited to position 0 can match just at the start, so this asks whether
        // the summary begins with the text.
        EXPECT_EQ(lines.back().rfind("design: fired " + std::to_string(shots) + ", recorded ", 0), 0u) << lines.back();
        // The emitters stopped with the last shot: nothing more flies out afterwards.
        for (int i = 0; i < 30; ++i) world.Step(kFrame);
        // The sum must be unchanged after 30 more frames; a late sud from an emitter still firing
        // would raise it.
        EXPECT_EQ(firedByEmitters(), shots);
    }
};

TEST_F(DesignToolTest, WriteBackKeepsTheRestOfTheFileAndTheTemplateLoadsWithThePlacements) {
    struct Case {
        bool replace;
        size_t expected;  // placements in the file afterwards
    };
    // The template comes with one placement and two suds are put on the target: appending gives 1
    // + 2 = 3, replacing leaves the 2 new ones.
    for (const Case c : {Case{false, 3}, Case{true, 2}}) {
        SCOPED_TRACE(c.replace ? "replace" : "append");
        // The first pass writes to this file, so the second needs the original back or it would
        // start from three placements.
        fs::copy_file(fs::path(LATHER_DESIGN_TEST_DATA) / "Resources/Prefabs/Targets/Slab.json", TemplateFile(),
                      fs::copy_options::overwrite_existing);
        // A prefab still loaded from the previous pass would hold that pass's placements instead
        // of those in the file just restored.
        eng::Resources::UnloadAll();
        PLCore::ResetAllSingletonsForTests();
        for (const auto& root : world.Roots()) world.Destroy(root.get());
        world.Step(kFrame);
        MakeArena();
        // Two different positions, so that the order in the file can be checked as well as the
        // number.
        PutSuds({{-1.0f, 0.75f, 0.5f}, {1.0f, 0.75f, -0.5f}});

        eng::Prefab* prefab = eng::Resources::Load<eng::Prefab>("Prefabs/Targets/Slab");
        ASSERT_NE(prefab, nullptr);
        int recorded = 0, stored = 0;
        // An empty result means success. The two counts differ when appending: recorded is the 2
        // suds found on the target, stored the 3 placements the file ends up with.
        const auto error = game::StorePlacements(*target, *prefab, c.replace, recorded, stored);
        ASSERT_FALSE(error) << *error;
        EXPECT_EQ(recorded, 2);
        EXPECT_EQ(stored, static_cast<int>(c.expected));

        const nlohmann::json file = ReadJson(TemplateFile());
        // The notes, the editor colour, the renderer list and the child's scale have nothing to do
        // with placements. Finding them unchanged shows that the write edits the file and does not
        // rebuild it from the loaded prefab.
        EXPECT_EQ(file["notes"], "authored for the design arena tests");
        EXPECT_EQ(file["template"]["editorColour"], "#FF00FF");
        const auto& fields = file["template"]["components"][0]["fields"];
        EXPECT_EQ(fields["m_meshRenderers"], nlohmann::json::array({"Body"}));
        EXPECT_EQ(file["template"]["children"][0]["transform"]["scale"], nlohmann::json::array({8, 0.5, 8}));
        ASSERT_EQ(fields["m_soapBubbleData"].size(), c.expected);

        // A fresh load of the template plays the stored placements.
        eng::Resources::UnloadAll();
        eng::Prefab* reloaded = eng::Resources::Load<eng::Prefab>("Prefabs/Targets/Slab");
        ASSERT_NE(reloaded, nullptr);
        const auto& data = reloaded->Root()->GetComponent<CleaningTarget>()->SoapBubbleData();
        ASSERT_EQ(data.size(), c.expected);
        if (!c.replace) {
            EXPECT_EQ(data[0].SoapBubblePos, eng::Vector3(0.5f, 0.75f, 0.0f)) << "the old one first";
        }
        // Counting from the end finds the new placements in both modes: indices 1 and 2 after
        // appending, 0 and 1 after replacing.
        EXPECT_EQ(data[c.expected - 2].SoapBubblePos, eng::Vector3(-1.0f, 0.75f, 0.5f));
        EXPECT_EQ(data[c.expected - 1].SoapBubblePos, eng::Vector3(1.0f, 0.75f, -0.5f));
        EXPECT_EQ(data[c.expected - 1].SoapBubbleScale, eng::Vector3(0.35f));
    }
}

TEST_F(DesignToolTest, AWriteThatFailsIsReportedAndTheTemplateKeepsItsPlacements) {
    MakeArena();
    PutSuds({{0.0f, 0.75f, 0.0f}});
    // Loaded while its folder still exists, so that the write is the step that fails.
    eng::Prefab* prefab = eng::Resources::Load<eng::Prefab>("Prefabs/Targets/Slab");
    ASSERT_NE(prefab, nullptr);
    // The file's folder is gone: nothing can be written there.
    fs::remove_all(content / "Resources/Prefabs/Targets");
    int recorded = 0, stored = 0;
    eng::LogCapture log;
    const auto error = game::StorePlacements(*target, *prefab, false, recorded, stored);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("cannot write"), std::string::npos) << *error;
    // One sud was waiting to be appended to the one placement held. A size of 2 here would mean
    // that memory had moved ahead of the file.
    EXPECT_EQ(prefab->Root()->GetComponent<CleaningTarget>()->SoapBubbleData().size(), 1u)
        << "the prototype keeps what its file holds";
}

TEST_F(DesignToolTest, ArgumentsAndLevels) {
    struct ArgCase {
        std::vector<std::string> args;
        bool ok;
        std::string level;
        int shots;
        bool replace;
    };
    // Flags may stand before or after the level. A number followed by other text, such as 12x, is
    // refused whole and not read as 12.
    const ArgCase cases[] = {
        {{"4"}, true, "4", 0, false},
        {{"Levels/Level04", "--shots", "300", "--replace"}, true, "Levels/Level04", 300, true},
        {{"--shots", "20", "2"}, true, "2", 20, false},
        {{}, false, "", 0, false},
        {{"4", "5"}, false, "", 0, false},
        {{"4", "--shots"}, false, "", 0, false},
        {{"4", "--shots", "0"}, false, "", 0, false},
        {{"4", "--shots", "12x"}, false, "", 0, false},
        {{"4", "--settle", "-1"}, false, "", 0, false},
        {{"4", "--bogus"}, false, "", 0, false},
        {{"4", "--headless"}, false, "", 0, false},  // nobody would hold the pointer
        {{"4", "--headless", "--shots", "5"}, true, "4", 5, false},
    };
    for (const ArgCase& c : cases) {
        // Fresh options for each row, so a value parsed for one cannot make the next one pass.
        game::DesignOptions options;
        eng::AppOptions app;
        const eng::CommandLineResult result = game::ParseDesignArguments(c.args, app, options);
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_EQ(result.run, c.ok) << joined << result.text;
        // A refused row ends here: what the options hold after a refusal is not checked.
        if (!c.ok || !result.run) continue;
        EXPECT_EQ(options.level, c.level) << joined;
        EXPECT_EQ(options.shots, c.shots) << joined;
        EXPECT_EQ(options.replace, c.replace) << joined;
    }

    struct LevelCase {
        std::string level;
        std::string pathOrError;  // the path, or a piece of the error
        bool ok;
    };
    const std::vector<std::string> arena = {"Levels/Slab", "Levels/NoTarget"};
    // Numbers count from 1, so "1" is the first entry, Levels/Slab, and "3" is past the end of a
    // list of two. "2" does find an entry, but that level has no target to design on. A path must
    // be one the arena lists.
    const LevelCase levelCases[] = {
        {"1", "Levels/Slab", true},
        {"Levels/Slab", "Levels/Slab", true},
        {"3", "unknown level 3: the arena lists 2 levels", false},
        {"0", "unknown level '0'", false},
        {"Levels/Missing", "unknown level 'Levels/Missing'", false},
        {"../../etc/passwd", "unknown level", false},
        {"2", "names no target template", false},
    };
    for (const LevelCase& c : levelCases) {
        std::string path;
        const auto error = game::ResolveDesignLevel(c.level, arena, path);
        // Stops the test on a mismatch, because the else branch below reads the error and must not
        // do so when there is none.
        ASSERT_EQ(!error, c.ok) << c.level << ": " << (error ? *error : path);
        if (c.ok) {
            EXPECT_EQ(path, c.pathOrError);
        } else {
            EXPECT_NE(error->find(c.pathOrError), std::string::npos) << *error;
        }
    }
}

TEST_F(DesignToolTest, TheArenaSceneIsSetToPlayTheChosenLevel) {
    const fs::path scene = content / "Design.json";
    {
        // The inner block closes the stream, so the whole scene is on disk before it is read back.
        std::ofstream out(scene);
        out << R"({"objects": [{"name": "GameRoot"}, {"name": "Flow", "children": [{"name": "LevelFlow",
                 "components": [{"type": "LevelManager", "fields": {"m_levelScriptables": ["Levels/A", "Levels/B"],
                 "m_levelRepeatBuffer": 2, "m_platform": "/Turntable"}}]}]}]})";
    }
    std::vector<std::string> listed;
    std::string text;
    // The list receives the levels as the file has them, the text a scene changed to play just the
    // chosen one.
    ASSERT_FALSE(game::ReadArenaScene(scene, listed, text, "Levels/B"));
    EXPECT_EQ(listed, (std::vector<std::string>{"Levels/A", "Levels/B"}));
    const nlohmann::json patched = nlohmann::json::parse(text);
    const auto& fields = patched["objects"][1]["children"][0]["components"][0]["fields"];
    EXPECT_EQ(fields["m_levelScriptables"], nlohmann::json::array({"Levels/B"}));
    // Lowered from 2 to fit a list that now holds a single level. The platform field next to it
    // must come through unchanged.
    EXPECT_EQ(fields["m_levelRepeatBuffer"], 1);
    EXPECT_EQ(fields["m_platform"], "/Turntable");

    {
        std::ofstream out(scene);
        out << R"({"objects": [{"name": "GameRoot"}]})";
    }
    // The scene is valid JSON but has no level manager, so the failure is about its content and
    // not about parsing.
    const auto error = game::ReadArenaScene(scene, listed, text, "Levels/B");
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("no level flow"), std::string::npos) << *error;
}

TEST_F(DesignToolTest, AHeadlessSessionHoldsThePointerUntilTheShotsAreFiredAndStoresWhatStuck) {
    std::vector<std::string> lines;
    // Five shots do not divide evenly between two emitters: three full volleys would make 6, so
    // the session has to hold one emitter back.
    const std::unique_ptr<game::DesignSession> run = RunHeadless(2, 5, lines);
    const game::DesignSession& session = *run;
    ASSERT_EQ(session.GetPhase(), game::DesignSession::Phase::Done) << session.FailureReason();
    EXPECT_TRUE(world.QuitRequested());
    EXPECT_FALSE(world.Input().held) << "the pointer was let go";
    EXPECT_EQ(session.Fired(), 5);
    EXPECT_EQ(session.Fired(), hoses[0]->FiredCount() + hoses[1]->FiredCount());
    // Each sud sticks or falls; later ones may bounce off those already stuck.
    EXPECT_EQ(session.Recorded(), target->GetNumSuds());
    // How many suds stick depends on how they collide, so the test holds the count to a range
    // instead of one number.
    EXPECT_GE(session.Recorded(), 2);
    EXPECT_LE(session.Recorded(), session.Fired());
    EXPECT_EQ(ActiveInPool(), 0) << "the session waited for the last suds";
    EXPECT_EQ(session.Stored(), session.Recorded()) << "--replace dropped the old placement";
    EXPECT_EQ(ReadJson(TemplateFile())["template"]["components"][0]["fields"]["m_soapBubbleData"].size(),
              static_cast<size_t>(session.Stored()));
    // Progress every 2 suds, then the summary.
    ASSERT_GE(lines.size(), 3u);
    // The first line comes before any progress. With two emitters and a line every 2 suds, the
    // next one reports 2 of 5.
    EXPECT_NE(lines[1].find("fired 2/5"), std::string::npos) << lines[1];
    EXPECT_NE(lines.back().find("now stored in"), std::string::npos) << lines.back();
}

// However many emitters fire together, a session fires exactly the suds asked for, and every
// line it prints counts the same suds.
TEST_F(DesignToolTest, OneShotFromSevenEmittersFiresOneSud) { RunExactShots(7, 1); }
// Four is one volley of three and one shot over; the test after it has 7 = 3 x 2 + 1. Both leave a
// last volley that not all emitters may join.
TEST_F(DesignToolTest, FourShotsFromThreeEmittersFireFourSuds) { RunExactShots(3, 4); }
TEST_F(DesignToolTest, SevenShotsFromTwoEmittersFireSevenSuds) { RunExactShots(2, 7); }

TEST_F(DesignToolTest, ASessionWhoseSudsAllMissLeavesTheTemplateAsItWasEvenWithReplace) {
    MakeArena();
    // Pointed down, the emitters send their suds past the target, so there is nothing to record.
    MakeEmitters(1, /*down=*/true);
    game::DesignOptions options;
    options.level = "1";
    options.shots = 3;
    // The case that could lose data: replacing the old placements with an empty list would wipe
    // the template.
    options.replace = true;
    game::DesignSession session(options, true);
    session.onLine = [](const std::string&) {};
    for (int frame = 0; frame < 1200 && !session.Finished(); ++frame) {
        session.BeforeFrame(world);
        world.Step(kFrame);
    }
    // Also fails when the frame cap ran out with the session still going, so giving up must be the
    // session's own doing.
    ASSERT_TRUE(session.Failed());
    EXPECT_NE(session.FailureReason().find("none of the 3 suds stuck"), std::string::npos) << session.FailureReason();
    // The one placement is what the template came with.
    EXPECT_EQ(ReadJson(TemplateFile())["template"]["components"][0]["fields"]["m_soapBubbleData"].size(), 1u);
}

TEST_F(DesignToolTest, ASessionWithoutEmittersFailsWithAReason) {
    // MakeEmitters is left out on purpose; the arena is otherwise the same as in the other
    // sessions.
    MakeArena();
    game::DesignOptions options;
    options.level = "1";
    options.shots = 5;
    game::DesignSession session(options, true);
    session.onLine = [](const std::string&) {};
    // Half the cap of the other loops: with nothing to fire, the session has to give up by itself
    // within 600 frames.
    for (int frame = 0; frame < 600 && !session.Finished(); ++frame) {
        session.BeforeFrame(world);
        world.Step(kFrame);
    }
    ASSERT_TRUE(session.Failed());
    EXPECT_NE(session.FailureReason().find("DesignController"), std::string::npos) << session.FailureReason();
    // A failed session must ask to quit just as a finished one does, or a headless run would have
    // nobody to end it.
    EXPECT_TRUE(world.QuitRequested()) << "the run ends";
    EXPECT_EQ(ReadJson(TemplateFile())["template"]["components"][0]["fields"]["m_soapBubbleData"].size(), 1u)
        << "nothing written";
}

}  // namespace
