#pragma once
// `lather design LEVEL`: the level-authoring arena. It opens the arena scene (Scenes/Design.json)
// with the chosen level's object on the turntable; holding the pointer makes the design hoses
// fire flying suds that stick where they touch the object's "Target" colliders. At the end the
// target records where its suds sit (StoreBubbleData) and the placements are written into the
// target's template file through the template writer, the rest of the file left as it was.
//
//   lather design LEVEL [--shots N] [--replace] [--settle SECONDS] [engine options]
//
// LEVEL is a level number (1 = the first level the arena scene lists) or a level asset's
// resource path ("Levels/Level04"). With a window the author holds the mouse and closes the
// window when done (or gives --shots N to stop after N suds); headless (--headless) the tool
// holds the pointer itself, through the world's input queue, until N suds have been fired and
// have stuck or fallen. Placements are appended to those already stored; --replace clears the
// stored list first. The run uses a throwaway data directory unless --data-dir is given, so the
// player's save is never touched.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/Application.h"
#include "platform/backend/CommandLine.h"
#include "platform/core/Object.h"

namespace eng {
class Prefab;
class World;
}  // namespace eng
class CleaningTarget;
class DesignController;

namespace game {

struct DesignOptions {
    std::string level;            // number or resource path
    int shots = 0;                // suds to fire; 0: until the window closes (window only)
    bool replace = false;         // clear the stored placements before recording
    float settleSeconds = 10.0f;  // game seconds the last fired suds get to stick or fall
    int progressEvery = 50;       // a progress line every this many fired suds
};

// Parses the tool's arguments (those after "design"), its own and the engine's; the result says
// whether to run, or what to print and the status to exit with.
eng::CommandLineResult ParseDesignArguments(const std::vector<std::string>& args, eng::AppOptions& app,
                                            DesignOptions& out);

// The level asset path LEVEL names: a number counts into `levels` (the arena scene's list) from
// 1, anything else is taken as a path. Checks that the level loads and has a target template
// with a file. Returns an error message, or nothing.
std::optional<std::string> ResolveDesignLevel(const std::string& level, const std::vector<std::string>& levels,
                                              std::string& path);

// The arena scene document with its level flow set to play exactly `levelPath`. Also returns the
// scene's own level list (for numbers). Error message, or nothing.
std::optional<std::string> ReadArenaScene(const std::filesystem::path& sceneFile, std::vector<std::string>& levels,
                                          std::string& text, const std::string& levelPath);

// Records the live target's suds (StoreBubbleData, after clearing the list when `replace`) and
// writes the list into `prefab`'s file. `stored` is the number of placements now in the file.
// Error message, or nothing.
std::optional<std::string> StorePlacements(CleaningTarget& target, eng::Prefab& prefab, bool replace, int& recorded,
                                           int& stored);

// Drives one authoring run on a world: waits for the target, holds the pointer until the shots
// are fired (headless), waits for the suds to settle, then stores. Frame by frame, so it runs
// under an application or a test's own loop.
class DesignSession {
public:
    enum class Phase { WaitTarget, Firing, Settling, Done, Failed };

    DesignSession(DesignOptions options, bool drivePointer);

    // Call before each frame's step.
    void BeforeFrame(eng::World& world);
    // The run ended (window closed, frame limit): stores what sits on the object if the
    // session has not stored yet. False when it failed.
    bool Finish(eng::World& world);

    Phase GetPhase() const { return m_phase; }
    bool Finished() const { return m_phase == Phase::Done || m_phase == Phase::Failed; }
    bool Failed() const { return m_phase == Phase::Failed; }
    const std::string& FailureReason() const { return m_failure; }
    int Fired() const { return m_fired; }
    int Recorded() const { return m_recorded; }
    int Stored() const { return m_stored; }
    int LeftFlying() const { return m_leftFlying; }

    // Each progress and summary line (default: printed to stdout).
    std::function<void(const std::string&)> onLine;

private:
    void Fail(const std::string& reason);
    void Line(const std::string& text);
    void Store(eng::World& world);
    int CountFired() const;
    static int CountFlying();

    DesignOptions m_options;
    bool m_drivePointer;
    Phase m_phase = Phase::WaitTarget;
    std::string m_failure;
    eng::Ref<CleaningTarget> m_target;
    eng::Ref<DesignController> m_controller;
    eng::Ref<eng::Prefab> m_prefab;
    double m_time = 0.0;
    double m_phaseStart = 0.0;
    bool m_held = false;
    int m_fired = 0;
    int m_nextProgress = 0;
    int m_recorded = 0;
    int m_stored = 0;
    int m_leftFlying = 0;
    int m_settleFrames = 0;
};

// The whole subcommand; `args` are those after "design". Returns the process exit code.
int RunDesignTool(const std::vector<std::string>& args);

}  // namespace game
