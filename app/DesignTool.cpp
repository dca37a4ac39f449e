/*
 * Runs the design arena for one level and writes the suds that stuck to the object into its
 * template file. RunDesignTool parses the arguments, turns the level into an asset path and writes
 * a temporary copy of the arena scene that lists just that level. DesignSession then watches the
 * running scene before each frame, going from waiting for the object through firing to settling.
 * Those paths meet in Store, which sends flying suds back to the pool and has StorePlacements
 * record the rest. A failure is kept as text in the session and becomes the exit status at the
 * end.
 */
#include "app/DesignTool.h"
#include "app/TempDir.h"

#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "app/GameRuntime.h"
#include "gameplay/cleaning/CleaningTarget.h"
#include "gameplay/cleaning/Sud.h"
#include "gameplay/cleaning/SudsPool.h"
#include "gameplay/design/DesignController.h"
#include "gameplay/design/DesignHose.h"
#include "gameplay/flow/LevelDataScriptable.h"
#include "gameplay/flow/LevelManager.h"
#include "platform/backend/Application.h"
#include "platform/content/ContentDocument.h"
#include "platform/content/Prefab.h"
#include "platform/content/Resources.h"
#include "platform/content/SceneManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"

namespace game {

namespace {

constexpr const char* kArenaScene = "Design";
// Seconds the level flow gets to put the object on the turntable.
constexpr double kSpawnTimeLimit = 5.0;

// Accepts a number only if it takes up the whole text: "12" passes, while "12a" and
// "Levels/Level04" do not. On failure out is left untouched, so the caller can go on to treat the
// text as something else.
bool ParseInt(const std::string& text, long min, long max, long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but doesn't clear it on success, so an old value would make a
    // good number look bad.
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || !end || *end != '\0' || v < min || v > max) return false;
    out = v;
    return true;
}

}  // namespace

// The readers write straight into app and out while the arguments are parsed, so both may be
// partly filled when the result says not to run.
eng::CommandLineResult ParseDesignArguments(const std::vector<std::string>& args, eng::AppOptions& app,
                                            DesignOptions& out) {
    eng::CommandLine cli("lather design",
                         "Opens the design arena with LEVEL's object on the turntable. Holding the pointer fires\n"
                         "flying suds from the design hoses; those that touch the object stick. At the end the\n"
                         "placements are appended to the object's template file (--replace clears the old ones).",
                         "lather design LEVEL [--shots N] [--replace] [--settle SECONDS] [options]");
    cli.Section("Design options");
    cli.Argument("LEVEL", "a level number (1 = the arena's first level) or a level asset\npath such as Levels/Level04",
                 eng::ReadText(out.level));
    // The range starts at 1, which leaves 0 free to mean that no limit was given; the session
    // tests for it that way too.
    cli.Option("--shots", "N", "stop after N suds (required with --headless)", eng::ReadInt(out.shots, 1, 100000));
    cli.Flag("--replace", "clear the template's stored placements first", [&out] { out.replace = true; });
    cli.Option("--settle", "SECONDS", "game time the last suds get to stick or fall (default 10)",
               eng::ReadSeconds(out.settleSeconds, 0.0f, 3600.0f));
    eng::AddAppOptions(cli, app);
    cli.Footer("Without --data-dir the run uses a throwaway data directory.\n\n" + eng::AppCommandLineNotes());
    // These rules depend on more than one argument, so they can't sit in a single option's reader.
    cli.Check([&]() -> std::optional<std::string> {
        if (out.level.empty()) return std::string("which level? (lather design LEVEL)");
        if (app.headless && out.shots == 0)
            return std::string("a headless run needs --shots N (nobody holds the pointer)");
        return std::nullopt;
    });
    return cli.Parse(args);
}

// Returns the reason a level can't be used, or nothing when path is good. Numbers count from 1, so
// "2" picks levels[1]; "0" is outside the accepted range and is therefore taken as a path. The
// path may already be set when an error comes back.
std::optional<std::string> ResolveDesignLevel(const std::string& level, const std::vector<std::string>& levels,
                                              std::string& path) {
    long number = 0;
    if (ParseInt(level, 1, 1000000, number)) {
        if (static_cast<size_t>(number) > levels.size())
            return "unknown level " + level + ": the arena lists " + std::to_string(levels.size()) + " levels";
        path = levels[static_cast<size_t>(number) - 1];
    } else {
        path = level;
    }
    // Missing files are reported here, not as the loader's error further down the run.
    eng::LogCapture quiet;
    auto* data = eng::Resources::Load<LevelDataScriptable>(path);
    if (!data) {
        std::string why = "unknown level '" + path + "': no level asset at Resources/" + path + ".json";
        // Keeps the first captured log line only, so the message stays on one line. Without a line
        // break find gives npos and substr takes the whole text.
        std::string detail = quiet.Text().substr(0, quiet.Text().find('\n'));
        if (!detail.empty()) why += " (" + detail + ")";
        return why;
    }
    // The template and its file are checked before the arena opens, because the session's result
    // has nowhere to go without them.
    const eng::Prefab* target = data->Target.Get();
    if (!target) return "level '" + path + "' names no target template";
    if (target->File().empty()) return "level '" + path + "': its target has no template file to write to";
    return std::nullopt;
}

// Has two uses: with an empty levelPath it only lists the arena's levels and leaves text alone;
// with a path it also produces the changed scene as text. The scene file itself is not written.
std::optional<std::string> ReadArenaScene(const std::filesystem::path& sceneFile, std::vector<std::string>& levels,
                                          std::string& text, const std::string& levelPath) {
    std::string error;
    auto document = eng::ContentDocument::Load(sceneFile, error);
    if (!document) return error;
    if (!document->HasComponent("LevelManager"))
        return sceneFile.string() + ": the arena has no level flow (a LevelManager component)";
    // Read before the list is replaced below, so levels holds the arena's own list in both uses.
    levels = document->StringList("LevelManager", "m_levelScriptables");
    if (!levelPath.empty()) {
        // Only this level, repeated whatever the progress counter says.
        document->SetStringList("LevelManager", "m_levelScriptables", {levelPath});
        document->SetInteger("LevelManager", "m_levelRepeatBuffer", 1);
        text = document->Text();
    }
    return std::nullopt;
}

// Records the stuck suds on the live target, copies the whole list to the template's root object,
// saves that and counts what the file then holds. The template checks come first, so an unusable
// template is refused before any list changes. The count in stored is set only on success.
std::optional<std::string> StorePlacements(CleaningTarget& target, eng::Prefab& prefab, bool replace, int& recorded,
                                           int& stored) {
    if (!prefab.Root()) return "the template '" + prefab.ResourcePath() + "' has no objects";
    CleaningTarget* proto = prefab.Root()->GetComponent<CleaningTarget>();
    if (!proto) return "the template '" + prefab.ResourcePath() + "' has no CleaningTarget at its root";
    if (prefab.File().empty()) return "the template '" + prefab.ResourcePath() + "' has no file to write to";

    if (replace) target.SoapBubbleData().clear();
    const size_t before = target.SoapBubbleData().size();
    target.StoreBubbleData();
    // Counts what this session added: with 12 placements before and 42 after, recorded is 30. With
    // replace the list starts empty, so all that it holds afterwards counts.
    recorded = static_cast<int>(target.SoapBubbleData().size() - before);

    // Kept so that a failed save can put the loaded template back to the list it had.
    std::vector<CleaningTarget::SoapBubblePosData> previous = proto->SoapBubbleData();
    proto->SoapBubbleData() = target.SoapBubbleData();
    if (!prefab.Save()) {
        proto->SoapBubbleData() = std::move(previous);
        return "cannot write the placements into " + prefab.File().string();
    }
    // Read back what landed in the file: a target brought in by a nested template is not
    // written by its outer template, and that must not pass as success.
    std::string error;
    auto written = eng::ContentDocument::Load(prefab.File(), error);
    const std::optional<size_t> count =
        written ? written->ArrayLength("CleaningTarget", "m_soapBubbleData") : std::optional<size_t>();
    // A file that can't be read back has no count and fails like a wrong one. Comparing the full
    // size also catches a file that still holds its older, shorter list.
    if (!count || *count != proto->SoapBubbleData().size())
        return "the placements did not reach " + prefab.File().string() +
               " (is the CleaningTarget written in that file, not brought by a nested template?)";
    stored = static_cast<int>(*count);
    return std::nullopt;
}

// ------------------------------------------------------------------ session

DesignSession::DesignSession(DesignOptions options, bool drivePointer)
    : m_options(std::move(options)), m_drivePointer(drivePointer) {}

// Flushes after each line, so progress shows at once when stdout is a pipe or a file.
void DesignSession::Line(const std::string& text) {
    if (onLine) onLine(text);
    else std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

// Only records the failure. The quit request comes from the end of BeforeFrame or from Store, so a
// new caller elsewhere must see to it itself.
void DesignSession::Fail(const std::string& reason) {
    m_failure = reason;
    m_phase = Phase::Failed;
}

// Adds up the counters of the hoses that still exist, and gives 0 before the controller has been
// found.
int DesignSession::CountFired() const {
    int fired = 0;
    if (DesignController* controller = m_controller.Get())
        for (const auto& hose : controller->Hoses())
            if (DesignHose* h = hose.Get()) fired += h->FiredCount();
    return fired;
}

int DesignSession::CountFlying() {
    // Fired suds stay under the pool's object until they stick (and move to the target) or
    // fall (and go back, inactive).
    SudsPool* pool = SudsPool::Instance();
    if (!pool) return 0;
    const eng::Transform& parent = pool->GetTransform();
    int flying = 0;
    for (int i = 0; i < parent.ChildCount(); ++i) {
        const eng::GameObject& object = parent.GetChild(i)->GetGameObject();
        // Inactive children are suds resting in the pool, and one waiting to be destroyed is no
        // longer on its way, so neither may hold up the end of the run.
        if (object.ActiveSelf() && !object.IsDestroyPending() && object.GetComponent<Sud>()) ++flying;
    }
    return flying;
}

// Moves the session on by at most one phase per call. Time is summed from the frame deltas, so the
// spawn and settle limits are in game time and not in wall-clock time.
void DesignSession::BeforeFrame(eng::World& world) {
    if (Finished()) return;
    m_time += world.Time().deltaTime;
    // Comes before the phases, so a quit request is honoured in whichever one the session is in;
    // Store itself handles the case of no object yet.
    if (world.QuitRequested()) {
        // The author closed the window: keep what sits on the object.
        Store(world);
        return;
    }
    switch (m_phase) {
        case Phase::WaitTarget: {
            LevelManager* levels = LevelManager::Instance();
            CleaningTarget* target = levels ? levels->ActiveCleaningTarget() : nullptr;
            // Searched for on each call until found, because the scene's objects may not exist on
            // the first frames.
            if (!m_controller) m_controller = world.FindObjectOfType<DesignController>();
            if (target) {
                // A few frames, so the target and the emitters have set themselves up.
                if (++m_settleFrames < 3) break;
                if (!m_controller) {
                    Fail("the arena scene has no DesignController");
                    break;
                }
                // With no hose nothing could ever be fired, and a headless run would wait for its
                // count forever.
                if (m_controller->Hoses().empty()) {
                    Fail("the arena's DesignController lists no hoses");
                    break;
                }
                m_target = target;
                // The prefab may stay unset here; that is reported in Store, when there is
                // something to write.
                if (LevelDataScriptable* level = levels->GetActiveLevelScriptable()) m_prefab = level->Target.Get();
                m_phase = Phase::Firing;
                m_phaseStart = m_time;
                m_nextProgress = m_options.progressEvery;
                // Emitters firing in the same frame would pass the count; they share the limit.
                if (m_options.shots > 0) m_controller->SetShotLimit(m_options.shots);
                Line("design: " + target->GetGameObject().Name() + " on the turntable, " +
                     std::to_string(target->SoapBubbleData().size()) + " placements stored" +
                     (m_drivePointer ? ", firing " + std::to_string(m_options.shots) + " suds"
                                     : "; hold the mouse to fire, close the window to store"));
            } else if (m_time > kSpawnTimeLimit) {
                Fail("the level flow put no cleaning target on the turntable");
            }
            break;
        }
        case Phase::Firing: {
            if (!m_target) {
                Fail("the cleaning target went away");
                break;
            }
            m_fired = CountFired();
            // With a step of 10, a jump from 9 to 23 prints one line showing 23, and the next one
            // is due at 30. A step of 0 turns progress lines off, which also keeps the loop below
            // from running without end.
            if (m_options.progressEvery > 0 && m_fired >= m_nextProgress) {
                // The count as it is (emitters firing together may pass a step), once per step passed.
                Line("design: fired " + std::to_string(m_fired) +
                     (m_options.shots > 0 ? "/" + std::to_string(m_options.shots) : std::string()) + ", " +
                     std::to_string(m_target->GetNumSuds()) + " stuck so far");
                while (m_nextProgress <= m_fired) m_nextProgress += m_options.progressEvery;
            }
            // Stays false without a shot limit, so such a run remains in this phase until the user
            // closes the window.
            const bool enough = m_options.shots > 0 && m_fired >= m_options.shots;
            // One press at the screen centre is enough, since it is held until the count is
            // reached; m_held keeps it from being queued again on each frame.
            if (m_drivePointer && !m_held && !enough) {
                eng::PointerEvent e;
                e.time = world.Time().unscaledTime;
                e.type = eng::PointerEvent::Type::Down;
                e.position = {world.Input().screenWidth * 0.5f, world.Input().screenHeight * 0.5f};
                world.Input().Queue(e);
                m_held = true;
            }
            if (enough) {
                // When a person holds the mouse, m_held is false and no release is made up for
                // them; the shot limit on the controller is what stops the hoses.
                if (m_held) {
                    eng::PointerEvent e;
                    e.time = world.Time().unscaledTime;
                    e.type = eng::PointerEvent::Type::Up;
                    e.position = world.Input().position;
                    world.Input().Queue(e);
                    m_held = false;
                }
                m_phase = Phase::Settling;
                m_phaseStart = m_time;
            }
            break;
        }
        case Phase::Settling: {
            // Suds already on their way still count; the release reaches the emitters this frame.
            m_fired = CountFired();
            const int flying = CountFlying();
            // An empty sky is believed only after 0.1 s, so a zero seen right after the last shot
            // doesn't end the run before that sud is counted.
            if (flying == 0 && m_time - m_phaseStart > 0.1) {
                Store(world);
            } else if (m_time - m_phaseStart > m_options.settleSeconds) {
                // Remembered for the closing line: if two suds still circle when the settle time
                // runs out, the result says that two were not recorded.
                m_leftFlying = flying;
                Store(world);
            }
            break;
        }
        case Phase::Done:
        case Phase::Failed: break;
    }
    // A run that failed ends too, rather than leaving the arena open with nothing to do.
    if (Finished()) world.RequestQuit();
}

// The one place where a session ends with a result. It acts once: after the first check each path
// sets Done or Failed and asks the world to quit, so a second call returns at once and can't
// append the placements twice.
void DesignSession::Store(eng::World& world) {
    if (Finished()) return;
    CleaningTarget* target = m_target.Get();
    if (!target) {
        Fail(m_phase == Phase::WaitTarget ? "stopped before the object was on the turntable"
                                          : "the cleaning target went away");
        world.RequestQuit();
        return;
    }
    m_fired = CountFired();
    // Suds still in the air are not placements; they go back to the pool before recording.
    int flying = 0;
    if (SudsPool* pool = SudsPool::Instance()) {
        const eng::Transform& parent = pool->GetTransform();
        // Gathered first and handed back afterwards, because returning a sud may change the pool's
        // child list, which this loop walks by index.
        std::vector<Sud*> inFlight;
        for (int i = 0; i < parent.ChildCount(); ++i) {
            eng::GameObject& object = parent.GetChild(i)->GetGameObject();
            if (object.ActiveSelf() && !object.IsDestroyPending())
                if (Sud* sud = object.GetComponent<Sud>()) inFlight.push_back(sud);
        }
        flying = static_cast<int>(inFlight.size());
        for (Sud* sud : inFlight) pool->OnSudDestroyed(sud);
    }
    // Keeps the larger number, so suds in the air are reported both after a settle timeout and
    // when the window is closed in the middle of firing.
    if (flying > m_leftFlying) m_leftFlying = flying;

    eng::Prefab* prefab = m_prefab.Get();
    if (target->GetNumSuds() == 0) {
        // Nothing to record: the template stays as it was (also with --replace, so closing the
        // window at once never wipes an object's placements).
        const std::string where = prefab ? prefab->File().string() : std::string("the template");
        // A driven run that places nothing has failed at its job, while a person who closes the
        // window without hitting the object has simply chosen not to record.
        if (m_drivePointer) {
            Fail("none of the " + std::to_string(m_fired) + " suds stuck to the object; " + where + " left as it was");
        } else {
            Line("design: no suds on the object; " + where + " left as it was");
            m_phase = Phase::Done;
        }
    } else if (!prefab) {
        Fail("the level names no target template to write to");
    } else if (auto error = StorePlacements(*target, *prefab, m_options.replace, m_recorded, m_stored)) {
        Fail(*error);
    } else {
        std::string line = "design: fired " + std::to_string(m_fired) + ", recorded " + std::to_string(m_recorded) +
                           " placements, " + std::to_string(m_stored) + " now stored in " + prefab->File().string();
        if (m_leftFlying > 0) line += " (" + std::to_string(m_leftFlying) + " still flying, not recorded)";
        Line(line);
        m_phase = Phase::Done;
    }
    world.RequestQuit();
}

// Covers a run that ended before BeforeFrame could see the quit request. If the session has
// already finished, it only reports how it went.
bool DesignSession::Finish(eng::World& world) {
    if (!Finished()) Store(world);
    return !Failed();
}

}  // namespace game

// ------------------------------------------------------------------ the subcommand

namespace game {

// The order matters here: the content root is set before anything is loaded, the level is checked
// before a window opens, and the runtime is attached after the last early return, so each path
// that attaches it also detaches it.
int RunDesignTool(const std::vector<std::string>& args) {
    eng::AppOptions options;
    DesignOptions design;
    const eng::CommandLineResult parsed = ParseDesignArguments(args, options, design);
    if (!parsed.run) {
        // Text that comes with the normal exit status, such as help, goes to stdout; complaints go
        // to stderr.
        std::fputs(parsed.text.c_str(), parsed.exitStatus == eng::kExitPlayed ? stdout : stderr);
        return parsed.exitStatus;
    }

    if (!options.contentDir.empty()) eng::Resources::SetContentRoot(options.contentDir);
    eng::ProjectSettings::Load(eng::Resources::ContentRoot() / "ProjectSettings.json");

    // Declared ahead of the runtime and the application, so it is destroyed after them and its
    // path stays valid for as long as they run.
    TempDir temp("lather-design-");
    if (temp.Path().empty()) {
        std::fprintf(stderr, "lather design: cannot make a temporary directory\n");
        return 1;
    }
    // The arena never reads or writes the player's save unless asked to.
    if (options.dataDir.empty()) options.dataDir = temp.Path() / "data";

    const std::filesystem::path sceneFile =
        eng::Resources::ContentRoot() / "Scenes" / (std::string(kArenaScene) + ".json");
    std::vector<std::string> levels;
    std::string sceneText;
    // The first read only fetches the level list, which is needed to turn a number into an asset
    // path; the second, below, builds the scene text for that path.
    if (auto error = ReadArenaScene(sceneFile, levels, sceneText, "")) {
        std::fprintf(stderr, "lather design: %s\n", error->c_str());
        return 1;
    }
    std::string levelPath;
    if (auto error = ResolveDesignLevel(design.level, levels, levelPath)) {
        std::fprintf(stderr, "lather design: %s\n", error->c_str());
        return 1;
    }
    if (auto error = ReadArenaScene(sceneFile, levels, sceneText, levelPath)) {
        std::fprintf(stderr, "lather design: %s\n", error->c_str());
        return 1;
    }
    // The arena scene with its level flow set to this level, under the scene's own name.
    const std::filesystem::path arenaFile = temp.Path() / (std::string(kArenaScene) + ".json");
    {
        // The inner scope closes the stream, so the file is complete before the scene is loaded
        // from it.
        std::ofstream out(arenaFile);
        out << sceneText;
        if (!out) {
            std::fprintf(stderr, "lather design: cannot write %s\n", arenaFile.string().c_str());
            return 1;
        }
    }

    GameRuntime runtime(options);
    eng::Application app(options);
    if (!app.Init()) return 1;
    // Ctrl+C in the terminal or a closed terminal ends the session as closing the window does:
    // what stuck is stored and the temporary arena removed.
    app.QuitOnSignals();
    // Asks the application and not the parsed options, because it may have turned headless by
    // itself when no window could be opened; the argument check couldn't know that.
    if (app.Options().headless && design.shots == 0) {
        std::fprintf(stderr, "lather design: no window could be opened; run headless with --shots N\n");
        return 1;
    }
    runtime.Attach(app);
    // Without a window nobody can hold the mouse, so the headless state also decides that the
    // session presses the pointer itself.
    DesignSession session(design, app.Options().headless);
    app.beforeFrame = [&session](eng::Application& a) { session.BeforeFrame(a.GetWorld()); };
    // If the scene can't be loaded the application doesn't run at all, and the status is 1.
    int rc = eng::SceneManager::LoadSceneFile(arenaFile) ? app.Run() : 1;
    // The hook refers to the local session, which is destroyed before the application, so it must
    // not stay installed.
    app.beforeFrame = nullptr;
    // Finish is called only after a run that ended well; after a bad status nothing more is stored
    // from here.
    if (rc == 0 && !session.Finish(app.GetWorld())) rc = 1;
    // Tested separately from Finish, so the reason is printed, and the status set, for a session
    // that failed during the run as well.
    if (session.Failed()) {
        std::fprintf(stderr, "lather design: %s\n", session.FailureReason().c_str());
        rc = 1;
    }
    runtime.Detach(app);
    return rc;
}

}  // namespace game
