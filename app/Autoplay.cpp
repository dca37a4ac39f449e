/*
 * Plays a set number of levels by queueing pointer events and keeps a result for each one it
 * finishes. Before each frame, BeforeFrame takes the game time, saves a picture if one is due,
 * checks the time limit and runs the step of the current phase. Gameplay events set flags and time
 * stamps between those calls, and the steps read them to decide when to move on. The phases loop
 * from start screen to start screen until enough levels are recorded; success and failure both end
 * by asking the world to quit. The steps share one pointer, so a press made in one phase can be
 * held into the next.
 */
#include "app/Autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "core/events/GameplayEvents.h"
#include "economy/SimpleBank.h"
#include "economy/widgets/UpgradeButton.h"
#include "gameplay/cleaning/CleaningTarget.h"
#include "gameplay/cleaning/Sud.h"
#include "gameplay/flow/LevelManager.h"
#include "gameplay/screens/LevelCompleteScreen.h"
#include "gameplay/screens/StartScreen.h"
#include "platform/backend/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/ui/Controls.h"
#include "platform/ui/RectTransform.h"
#include "ui/ScreenManager.h"

namespace game {
namespace {

// Frames to let a newly shown screen start (labels, buttons) before pressing on it.
constexpr int kScreenSettleFrames = 6;
// Frames between two upgrade presses, so the buttons refresh their prices.
constexpr int kUpgradeSettleFrames = 4;
// Presses on one visit of the start screen; buying stops at the first button it can't afford.
constexpr int kMaxUpgradePresses = 20;
// The game aims this share of half the screen height above the finger.
constexpr float kFingerToAim = 0.5f;
// One sweep across the object takes this long; rows are this far apart (pixels).
constexpr float kSweepSeconds = 0.45f;
// On an object 280 pixels high one row is 14 / 280 = 0.05 of the height, so a pass from top to
// bottom takes about 20 sweeps, or 9 seconds at 0.45 s each.
constexpr float kRowSpacing = 14.0f;
// A press on the start screen that has not started the game after this long is tried elsewhere.
constexpr double kStartRetrySeconds = 2.0;
// How long the level-complete screen is looked at before collecting.
constexpr double kCollectDelaySeconds = 0.8;

// These words end up in picture file names as well as in the time-limit message, so a new one must
// be valid inside a file name.
const char* PhaseName(Autoplay::Phase phase) {
    switch (phase) {
        case Autoplay::Phase::WaitStartScreen: return "start";
        case Autoplay::Phase::BuyUpgrades: return "upgrades";
        case Autoplay::Phase::Soaping: return "soaping";
        case Autoplay::Phase::Washing: return "washing";
        case Autoplay::Phase::Collect: return "complete";
        case Autoplay::Phase::WaitNextLevel: return "next";
        case Autoplay::Phase::Done: return "done";
        case Autoplay::Phase::Failed: return "failed";
    }
    return "?";
}

// Gives null both without a manager and without a current screen; dynamic_cast turns null into
// null, so the steps can cast the result without a check of their own.
UI::Screen* CurrentScreen() {
    UI::ScreenManager* screens = UI::ScreenManager::Instance();
    return screens ? screens->GetCurrentScreen() : nullptr;
}

}  // namespace

// Subscribes with a raw this, which is why the class can't be copied and why the destructor has to
// undo each subscription made here.
Autoplay::Autoplay(AutoplayOptions options) : m_options(std::move(options)) {
    GameplayEvents::GameStarted.Subscribe<&Autoplay::OnGameStarted>(this);
    GameplayEvents::FinisedSoapingEvent.Subscribe<&Autoplay::OnFinishedSoaping>(this);
    GameplayEvents::ObjectFullyCleanedEvent.Subscribe<&Autoplay::OnFullyCleaned>(this);
    GameplayEvents::LevelComplete.Subscribe<&Autoplay::OnLevelComplete>(this);
    GameplayEvents::ObjectLoadedEvent.Subscribe<&Autoplay::OnObjectLoaded>(this);
    m_subscribed = true;
    // Set here so that a caller can put its own function in place after construction. The flush
    // makes each line appear as its level ends, even when stdout is a pipe.
    onLevelLine = [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };
    if (!m_options.framesDir.empty()) {
        std::error_code ec;
        // The error_code form reports a failure instead of throwing; the run then goes on after
        // the log entry.
        std::filesystem::create_directories(m_options.framesDir, ec);
        if (ec) eng::Log::Error("--frames-dir: cannot create " + m_options.framesDir.string() + ": " + ec.message());
    }
}

// The list must match the constructor's: an event still subscribed after this would call into a
// destroyed object.
Autoplay::~Autoplay() {
    if (!m_subscribed) return;
    GameplayEvents::GameStarted.Unsubscribe<&Autoplay::OnGameStarted>(this);
    GameplayEvents::FinisedSoapingEvent.Unsubscribe<&Autoplay::OnFinishedSoaping>(this);
    GameplayEvents::ObjectFullyCleanedEvent.Unsubscribe<&Autoplay::OnFullyCleaned>(this);
    GameplayEvents::LevelComplete.Unsubscribe<&Autoplay::OnLevelComplete>(this);
    GameplayEvents::ObjectLoadedEvent.Unsubscribe<&Autoplay::OnObjectLoaded>(this);
}

// The hook captures this, so the driver must live as long as the application can still call it.
void Autoplay::Attach(eng::Application& app) {
    app.beforeFrame = [this](eng::Application& a) {
        BeforeFrame(a.GetWorld(), [&a](const std::filesystem::path& path) { return a.WriteFramePng(path); });
    };
}

// --- events (observed only) ---

void Autoplay::OnGameStarted() {
    // The handlers stamp with m_time, which is the time taken by the latest BeforeFrame, so the
    // durations are exact to a frame and not finer.
    m_started = true;
    m_soapStart = m_time;
}
void Autoplay::OnFinishedSoaping() {
    m_soaped = true;
    m_current.soapSeconds = static_cast<float>(m_time - m_soapStart);
    // The end of soaping is also the start of washing, so the wash time includes the frames needed
    // to release and press again.
    m_washStart = m_time;
}
void Autoplay::OnFullyCleaned() {
    m_cleaned = true;
    m_current.washSeconds = static_cast<float>(m_time - m_washStart);
}
void Autoplay::OnLevelComplete() { m_completed = true; }
// This count runs through the whole session and is not reset per level; StepWaitNext compares it
// with the value saved at the level's start.
void Autoplay::OnObjectLoaded() { ++m_loadedCount; }

// --- pointer ---

void Autoplay::Press(eng::World& world, eng::Vector2 at) {
    m_pointer = at;
    m_held = true;
    eng::PointerEvent e;
    e.time = world.Time().unscaledTime;
    e.type = eng::PointerEvent::Type::Down;
    e.position = at;
    world.Input().Queue(e);
}

// Keeps m_pointer up to date so that a later Release lifts the finger where it last was.
void Autoplay::Move(eng::World& world, eng::Vector2 to) {
    m_pointer = to;
    eng::PointerEvent e;
    e.time = world.Time().unscaledTime;
    e.type = eng::PointerEvent::Type::Move;
    e.position = to;
    world.Input().Queue(e);
}

void Autoplay::Release(eng::World& world) {
    // Does nothing when the pointer is already up, so callers can release without checking and no
    // stray Up event is queued.
    if (!m_held) return;
    m_held = false;
    eng::PointerEvent e;
    e.time = world.Time().unscaledTime;
    e.type = eng::PointerEvent::Type::Up;
    e.position = m_pointer;
    world.Input().Queue(e);
}

// The first call presses and returns false; the second releases at the stored pointer position and
// ignores its own argument. A step that starts a click must therefore look at m_clickStage first
// on its next run and call again to finish it.
bool Autoplay::Click(eng::World& world, eng::Vector2 at) {
    if (m_clickStage == 0) {
        Press(world, at);
        m_clickStage = 1;
        return false;
    }
    Release(world);
    m_clickStage = 0;
    return true;
}

// Takes the midpoint of two opposite corners and uses it as a pointer position: corners at (100,
// 40) and (300, 100) give (200, 70). A button without a RectTransform gives (0, 0).
eng::Vector2 Autoplay::CentreOf(const eng::Button& button) {
    const eng::RectTransform* rect = button.GetGameObject().GetComponent<eng::RectTransform>();
    if (!rect) return {0.0f, 0.0f};
    eng::Vector3 corners[4];
    rect->GetWorldCorners(corners);
    return {(corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f};
}

// --- phases ---

void Autoplay::SetPhase(Phase phase) {
    if (phase == m_phase) return;
    m_phase = phase;
    m_phaseStart = m_time;
    // The wait for the next start screen counts against the level that comes.
    if (phase == Phase::WaitStartScreen) {
        m_levelStart = m_time;
        m_current = AutoplayLevel{};
    }
    m_settleFrames = 0;
    m_pictureWanted = true;
}

void Autoplay::Fail(const std::string& reason) {
    m_failure = reason;
    SetPhase(Phase::Failed);
}

void Autoplay::BeforeFrame(eng::World& world, const std::function<bool(const std::filesystem::path&)>& writeFrame) {
    m_time = world.Time().time;
    if (Finished()) return;

    // A picture shows the last drawn frame, so none is taken before the first one exists. It is
    // saved before the step runs, so the name carries the phase that frame was played in: the
    // eighth picture, taken while washing with two levels recorded, is
    // frame_00007_L03_washing.png.
    if (!m_options.framesDir.empty() && writeFrame && (m_pictureWanted || m_time >= m_nextPicture) &&
        world.Time().frameCount > 0) {
        char name[96];
        std::snprintf(name, sizeof name, "frame_%05d_L%02d_%s.png", m_pictureIndex++,
                      static_cast<int>(m_results.size()) + 1, PhaseName(m_phase));
        writeFrame(m_options.framesDir / name);
        m_pictureWanted = false;
        m_nextPicture = m_time + m_options.frameInterval;
    }

    // Every phase is timed, the wait for the start screen included: a game that never shows it
    // (no playable level, a broken screen) fails the run instead of holding it forever.
    if (m_time - m_levelStart > m_options.levelTimeLimit) {
        Release(world);
        const std::string name = m_current.displayName.empty() ? "" : " (" + m_current.displayName + ")";
        Fail("level " + std::to_string(m_results.size() + 1) + name + " did not complete within " +
             std::to_string(static_cast<int>(m_options.levelTimeLimit)) + " s of game time; stuck in the " +
             PhaseName(m_phase) + " phase");
        world.RequestQuit();
        return;
    }

    switch (m_phase) {
        case Phase::WaitStartScreen:
            if (StepWaitStart(world)) SetPhase(Phase::BuyUpgrades);
            break;
        case Phase::BuyUpgrades: StepBuyUpgrades(world); break;
        case Phase::Soaping: StepSoaping(world); break;
        case Phase::Washing: StepWashing(world); break;
        case Phase::Collect: StepCollect(world); break;
        case Phase::WaitNextLevel: StepWaitNext(world); break;
        case Phase::Done:
        case Phase::Failed: break;
    }
    if (m_phase == Phase::Done || m_phase == Phase::Failed) world.RequestQuit();
}

// The start screen, an active target and at least one loaded object must all be there, and then
// stay for kScreenSettleFrames calls. Only then does the level clock start again and the record
// open.
bool Autoplay::StepWaitStart(eng::World& /*world*/) {
    if (!dynamic_cast<StartScreen*>(CurrentScreen())) return false;
    LevelManager* levels = LevelManager::Instance();
    if (!levels || !levels->ActiveCleaningTarget() || m_loadedCount == 0) return false;
    if (++m_settleFrames < kScreenSettleFrames) return false;
    m_levelStart = m_time;
    m_current = AutoplayLevel{};
    m_current.displayName = levels->GetCurrentLevelDisplayName();
    m_loadedAtLevelStart = m_loadedCount;
    // Cleared before the first press of the level; a flag left from the previous one would make a
    // later step skip its phase at once.
    m_started = m_soaped = m_cleaned = m_completed = false;
    m_upgradePresses = 0;
    return true;
}

void Autoplay::StepBuyUpgrades(eng::World& world) {
    // Comes first because the game may start while the pointer is held. The press is not released
    // here: StepSoaping goes on with the same hold.
    if (m_started) {
        SetPhase(Phase::Soaping);
        return;
    }
    UI::Screen* screen = CurrentScreen();
    if (!dynamic_cast<StartScreen*>(screen)) return;
    // An upgrade press also sets m_held, so this test has to come before the one for holding;
    // otherwise the click would be taken for the press that starts the game.
    if (m_clickStage == 1) {
        Click(world, m_pointer);
        m_settleFrames = 0;
        return;
    }
    if (m_held) {
        // Holding on the start screen: the game starts when its routine sees the press.
        if (m_time - m_phaseStart > kStartRetrySeconds) {
            // The new press comes on the next call, because the settle count is already past its
            // limit and only a finished click resets it.
            Release(world);
            m_phaseStart = m_time;
        }
        return;
    }
    if (++m_settleFrames < kUpgradeSettleFrames) return;

    if (m_upgradePresses < kMaxUpgradePresses) {
        std::vector<PLGameplay::UpgradeButton*> upgrades;
        screen->GetGameObject().GetComponentsInChildren(upgrades);
        PLGameplay::SimpleBank* bank = PLGameplay::SimpleBank::Instance();
        for (PLGameplay::UpgradeButton* upgrade : upgrades) {
            eng::Button* button = upgrade->GetGameObject().GetComponentInChildren<eng::Button>();
            if (!button || !button->IsActiveAndEnabled() || !button->IsInteractable()) continue;
            // A button that costs more than the balance is passed over and the next one is tried.
            // Without a bank the price isn't checked.
            if (bank && bank->Money() < upgrade->UpgradeCost()) continue;
            ++m_upgradePresses;
            Click(world, CentreOf(*button));
            // One purchase per visit to this code: the release comes on the next frame, and the
            // list is read again with fresh prices after the settle frames.
            return;
        }
    }
    // Nothing more to buy: press on the object, away from the controls, and keep holding.
    const eng::InputState& input = world.Input();
    const float w = static_cast<float>(input.screenWidth);
    const float h = static_cast<float>(input.screenHeight);
    // A retried press lands a little elsewhere, in case something covered the first spot.
    const float shift = static_cast<float>(static_cast<int>((m_time - m_levelStart) / kStartRetrySeconds) % 3);
    // The shift steps through 0, 1 and 2 as time passes: a press 5 s into the level gives 5 / 2 =
    // 2, so x is 0.7 of the width, and one at 6 s is back at 0.5.
    Press(world, {w * (0.5f + 0.1f * shift), h * 0.55f});
    m_phaseStart = m_time;
}

void Autoplay::StepSoaping(eng::World& world) {
    if (m_soaped) {
        // Lifting the finger here makes StepWashing begin with a press of its own at the first
        // sweep position.
        Release(world);
        if (CleaningTarget* target = LevelManager::Instance()->ActiveCleaningTarget())
            m_current.suds = target->TotalSuds();
        m_sweepRow = 0.0f;
        m_sweepX = 0.0f;
        m_sweepDir = 1.0f;
        m_rowDir = -1.0f;
        SetPhase(Phase::Washing);
        return;
    }
    // The press normally carries over from the start screen; this one covers the case where it was
    // let go.
    if (!m_held) {
        const eng::InputState& input = world.Input();
        Press(world, {input.screenWidth * 0.5f, input.screenHeight * 0.5f});
    }
}

// Merges the world boxes of the renderers into one box and projects its eight corners, so the
// result encloses the object but can be larger than its outline. Returns false when there is
// nothing to aim at, and min and max are then not to be used.
bool Autoplay::TargetScreenRect(const eng::World& world, eng::Vector2& min, eng::Vector2& max) const {
    LevelManager* levels = LevelManager::Instance();
    CleaningTarget* target = levels ? levels->ActiveCleaningTarget() : nullptr;
    eng::Camera* camera = eng::Camera::Main();
    if (!target || !camera) return false;
    // The object's own renderers (all its parts), not the suds on it; the list keeps its room
    // from frame to frame, so a sweep allocates nothing.
    std::vector<eng::MeshRenderer*>& renderers = m_renderers;
    renderers.clear();
    target->GetGameObject().GetComponentsInChildren(renderers);
    eng::Vector3 lo(1e9f), hi(-1e9f);
    for (const eng::MeshRenderer* renderer : renderers) {
        if (renderer->GetGameObject().GetComponent<Sud>() || !renderer->IsActiveAndEnabled()) continue;
        const eng::Bounds b = renderer->Bounds();
        lo = glm::min(lo, b.Min());
        hi = glm::max(hi, b.Max());
    }
    // The limits start inside out, so with no renderer accepted hi is still below lo.
    if (!(hi.x >= lo.x)) return false;
    min = eng::Vector2(1e9f);
    max = eng::Vector2(-1e9f);
    for (int i = 0; i < 8; ++i) {
        // The three bits of i choose low or high per axis: i = 5 is binary 101 and gives hi.x,
        // lo.y, hi.z.
        const eng::Vector3 corner((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        const eng::Vector3 s = camera->WorldToScreenPoint(corner);
        if (s.z <= 0.0f) continue;  // behind the camera
        min = glm::min(min, eng::Vector2(s.x, s.y));
        max = glm::max(max, eng::Vector2(s.x, s.y));
    }
    const float w = static_cast<float>(world.Input().screenWidth);
    const float h = static_cast<float>(world.Input().screenHeight);
    min = glm::clamp(min, eng::Vector2(0.0f), eng::Vector2(w - 1.0f, h - 1.0f));
    max = glm::clamp(max, eng::Vector2(0.0f), eng::Vector2(w - 1.0f, h - 1.0f));
    // An object wholly off one side is clamped onto a single edge and has no width or height left.
    // With all corners behind the camera min ends above max, so that case fails here too.
    return max.x > min.x && max.y > min.y;
}

void Autoplay::StepWashing(eng::World& world) {
    if (m_cleaned) {
        Release(world);
        SetPhase(Phase::Collect);
        return;
    }
    eng::Vector2 lo, hi;
    // Without a rectangle the sweep stands still and the pointer stays as it was until the object
    // can be found again.
    if (!TargetScreenRect(world, lo, hi)) return;
    // The water lands above the finger: sweep the finger over the rectangle moved down by that
    // offset, so the aim covers the object itself.
    const int h = world.Input().screenHeight;
    // On a screen 1280 pixels high this is 640 * 0.5 = 320, so the finger is held 320 pixels below
    // the point to be hit.
    const float aimOffset = static_cast<float>(h / 2) * kFingerToAim;
    const float width = std::max(hi.x - lo.x, 1.0f);
    const float height = std::max(hi.y - lo.y, 1.0f);
    // The lower limit keeps the sweep moving on a frame whose delta time is zero.
    const float dt = std::max(world.Time().deltaTime, 1e-3f);
    m_sweepX += m_sweepDir * dt / kSweepSeconds;
    if (m_sweepX >= 1.0f || m_sweepX <= 0.0f) {
        // Put back exactly on the edge, so the next step in the new direction moves inside and
        // doesn't count as another turn.
        m_sweepX = std::clamp(m_sweepX, 0.0f, 1.0f);
        m_sweepDir = -m_sweepDir;
        m_sweepRow += m_rowDir * kRowSpacing / height;
        if (m_sweepRow <= -1.0f || m_sweepRow >= 0.0f) {
            m_sweepRow = std::clamp(m_sweepRow, -1.0f, 0.0f);
            m_rowDir = -m_rowDir;
        }
    }
    // Rows run from the top of the object (row 0) down to its bottom (row -1).
    const float aimY = hi.y + m_sweepRow * height;
    const eng::Vector2 finger(lo.x + m_sweepX * width, std::clamp(aimY - aimOffset, 0.0f, static_cast<float>(h - 1)));
    if (!m_held) Press(world, finger);
    else Move(world, finger);
}

void Autoplay::StepCollect(eng::World& world) {
    // Finishes the click before looking at the screen, since the press must be lifted even if the
    // screen is no longer the current one.
    if (m_clickStage == 1) {
        Click(world, m_pointer);
        SetPhase(Phase::WaitNextLevel);
        return;
    }
    auto* screen = dynamic_cast<LevelCompleteScreen*>(CurrentScreen());
    if (!screen || !m_completed) return;
    // Read the reward first, as a player would (and show it in a picture).
    if (m_settleFrames++ == 0) {
        m_completeShown = m_time;
        m_pictureWanted = true;
    }
    // Both limits must pass: at a high frame rate the delay is the longer one, at a very low rate
    // the six frames are.
    if (m_settleFrames < kScreenSettleFrames || m_time - m_completeShown < kCollectDelaySeconds) return;
    std::vector<eng::Button*> buttons;
    screen->GetGameObject().GetComponentsInChildren(buttons);
    for (eng::Button* button : buttons) {
        const auto& calls = button->OnClick().calls;
        // The button is recognised by the method its click is wired to, so renaming that method in
        // the content or the screen stops the driver here until the time limit.
        const bool collects = std::any_of(calls.begin(), calls.end(),
                                          [](const eng::Event::Call& c) { return c.method == "OnCollectPressed"; });
        if (!collects || !button->IsActiveAndEnabled() || !button->IsInteractable()) continue;
        // Read before the press, while the screen still shows this level's result.
        m_current.reward = screen->MoneyEarnt();
        Click(world, CentreOf(*button));
        return;
    }
}

void Autoplay::StepWaitNext(eng::World& world) {
    // The start screen alone isn't enough, because the previous object may still be the loaded
    // one; a higher load count shows that a new one has arrived.
    if (!dynamic_cast<StartScreen*>(CurrentScreen()) || m_loadedCount <= m_loadedAtLevelStart) return;
    // Taken before the next level's purchases, so the balance includes the reward but none of the
    // coming spending.
    if (PLGameplay::SimpleBank* bank = PLGameplay::SimpleBank::Instance()) m_current.balance = bank->Money();
    m_results.push_back(m_current);
    if (onLevelLine) onLevelLine(FormatLevel(m_current));
    if (static_cast<int>(m_results.size()) >= m_options.levels) {
        SetPhase(Phase::Done);
        return;
    }
    SetPhase(Phase::WaitStartScreen);
    // Counts the first settle frame in this same call. The result can be ignored, since one frame
    // is below kScreenSettleFrames and it can't be true yet.
    StepWaitStart(world);
}

std::string Autoplay::GroupThousands(std::int64_t value) {
    const bool negative = value < 0;
    // Digits of the magnitude, without overflowing on the most negative value.
    std::string digits;
    std::uint64_t v = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    // Runs at least once, so zero gives "0" and not an empty string.
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + v % 10));
        v /= 10;
    } while (v);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // The comma goes in where the digits left are a multiple of three: 1234567 has seven, so
        // commas come before the second and the fifth, giving 1,234,567. The test on i keeps one
        // from leading a number such as 123456.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

std::string Autoplay::FormatLevel(const AutoplayLevel& level) {
    char times[64];
    std::snprintf(times, sizeof times, "soap %.1f s  wash %.1f s", level.soapSeconds, level.washSeconds);
    return level.displayName + "  suds " + std::to_string(level.suds) + "  " + times + "  reward $" +
           GroupThousands(level.reward) + "  balance $" + GroupThousands(level.balance);
}

}  // namespace game
