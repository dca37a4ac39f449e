#pragma once
// A scripted player for `lather --autoplay N`: it plays N levels through the real input path
// only, queueing pointer events into the world's input before each frame, exactly as a finger
// would make them. On the start screen it buys the upgrades it can afford by pressing their
// buttons, then presses outside the controls; it holds the press to soap until the object stops
// soaping; it sweeps the held pointer across the object's projected screen bounds until the
// object is clean; on the level-complete screen it presses the collect button. Each level
// prints one line; a level that does not finish within the game-time limit fails the run.
//
// It only watches the game (screens, the active target, the bank, the gameplay events); it never
// calls an operation that moves the game on.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace eng {
class MeshRenderer;
class Application;
class Button;
class World;
}  // namespace eng

namespace game {

struct AutoplayOptions {
    int levels = 1;
    std::filesystem::path framesDir;  // empty: no pictures
    float frameInterval = 0.5f;       // game seconds between pictures
    float levelTimeLimit = 300.0f;    // game seconds a level may take, start screen to start screen
};

// What one finished level looked like.
struct AutoplayLevel {
    std::string displayName;
    int suds = 0;
    float soapSeconds = 0.0f;
    float washSeconds = 0.0f;
    std::int64_t reward = 0;
    std::int64_t balance = 0;
};

class Autoplay {
public:
    enum class Phase { WaitStartScreen, BuyUpgrades, Soaping, Washing, Collect, WaitNextLevel, Done, Failed };

    explicit Autoplay(AutoplayOptions options);
    ~Autoplay();
    Autoplay(const Autoplay&) = delete;
    Autoplay& operator=(const Autoplay&) = delete;

    // Call before each frame's step: looks at the game and queues this frame's pointer events.
    // `writeFrame` (optional) is asked to save the last drawn frame as a PNG.
    void BeforeFrame(eng::World& world, const std::function<bool(const std::filesystem::path&)>& writeFrame);
    // Installs BeforeFrame as the application's per-frame hook.
    void Attach(eng::Application& app);

    Phase GetPhase() const { return m_phase; }
    bool Finished() const { return m_phase == Phase::Done || m_phase == Phase::Failed; }
    bool Failed() const { return m_phase == Phase::Failed; }
    const std::string& FailureReason() const { return m_failure; }
    const std::vector<AutoplayLevel>& Levels() const { return m_results; }
    // The line printed for a level.
    static std::string FormatLevel(const AutoplayLevel& level);
    // "#,##0" grouping of a money amount.
    static std::string GroupThousands(std::int64_t value);

    // Called with each finished level's line (default: printed to stdout).
    std::function<void(const std::string&)> onLevelLine;

private:
    void OnGameStarted();
    void OnFinishedSoaping();
    void OnFullyCleaned();
    void OnLevelComplete();
    void OnObjectLoaded();

    void SetPhase(Phase phase);
    void Fail(const std::string& reason);
    void Press(eng::World& world, eng::Vector2 at);
    void Move(eng::World& world, eng::Vector2 to);
    void Release(eng::World& world);
    // Presses and releases on the next frame; true once the click is done.
    bool Click(eng::World& world, eng::Vector2 at);
    bool StepWaitStart(eng::World& world);
    void StepBuyUpgrades(eng::World& world);
    void StepSoaping(eng::World& world);
    void StepWashing(eng::World& world);
    void StepCollect(eng::World& world);
    void StepWaitNext(eng::World& world);
    // The object's projected screen rectangle (min, max), clamped to the screen.
    bool TargetScreenRect(const eng::World& world, eng::Vector2& min, eng::Vector2& max) const;
    static eng::Vector2 CentreOf(const eng::Button& button);

    AutoplayOptions m_options;
    Phase m_phase = Phase::WaitStartScreen;
    std::string m_failure;
    std::vector<AutoplayLevel> m_results;
    AutoplayLevel m_current;

    // Pointer, as this driver left it.
    bool m_held = false;
    eng::Vector2 m_pointer{0.0f};
    int m_clickStage = 0;  // 0 idle, 1 pressed (release next frame)

    // Game time, accumulated from the frames this driver has seen.
    double m_time = 0.0;
    double m_phaseStart = 0.0;
    double m_levelStart = 0.0;
    double m_soapStart = 0.0;
    double m_washStart = 0.0;
    double m_nextPicture = 0.0;
    double m_completeShown = 0.0;
    int m_pictureIndex = 0;
    bool m_pictureWanted = false;
    int m_settleFrames = 0;

    // Events heard since the level began.
    int m_loadedCount = 0;
    int m_loadedAtLevelStart = -1;
    bool m_started = false;
    bool m_soaped = false;
    bool m_cleaned = false;
    bool m_completed = false;

    // Sweep state while washing.
    float m_sweepX = 0.0f;
    float m_sweepRow = 0.0f;
    float m_sweepDir = 1.0f;
    float m_rowDir = -1.0f;
    int m_upgradePresses = 0;
    bool m_subscribed = false;
    mutable std::vector<eng::MeshRenderer*> m_renderers;  // reused by TargetScreenRect
};

}  // namespace game
