// What the player sees, frame by frame: the real game scene drawn offscreen, each frame read back
// and compared with the same frame drawn again without one object, which gives exactly the
// pixels that object puts on the screen. Covers the launch framing, the hose's place on the
// screen whatever the finger does, the level-complete screen's first frame (no rope left
// hanging, one object only after COLLECT) and a fast click in the window.
#include <gtest/gtest.h>

#include <SDL.h>

#if defined(__SANITIZE_ADDRESS__)
#define LATHER_TEST_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LATHER_TEST_LSAN 1
#endif
#endif
#ifdef LATHER_TEST_LSAN
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "gameplay/cleaning/CleaningTarget.h"
#include "gameplay/cleaning/HoseController.h"
#include "gameplay/cleaning/Sud.h"
#include "gameplay/cleaning/SudsCannon.h"
#include "gameplay/cleaning/WaterEffects.h"
#include "gameplay/flow/LevelManager.h"
#include "gameplay/flow/PlayerController.h"
#include "gameplay/screens/GameScreen.h"
#include "gameplay/screens/LevelCompleteScreen.h"
#include "gameplay/screens/StartScreen.h"
#include "platform/audio/AudioSource.h"
#include "platform/backend/Application.h"
#include "platform/backend/OffscreenDisplay.h"
#include "platform/content/SceneManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/graphics/LineRenderer.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/RenderSystem.h"
#include "platform/render/RenderTypes.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "tests/support/Frames.h"
#include "tests/support/GameLaunch.h"
#include "tests/support/Pictures.h"
#include "tests/support/Pointer.h"
#include "ui/GameScreenManager.h"
#include "ui/ScreenManager.h"

namespace {

UI::Screen* CurrentScreen() {
    UI::ScreenManager* screens = UI::ScreenManager::Instance();
    return screens ? screens->GetCurrentScreen() : nullptr;
}

using testkit::Difference;
using testkit::Footprint;

class FramesTest : public ::testing::Test {
protected:
    // The game, drawn offscreen; false (and the test skipped) where there is no GL.
    bool Launch(int frames, float frameTime = 1.0f / 30.0f) {
        offscreen = std::make_unique<testkit::OffscreenGame>(fresh.DataDir());
        const bool launched = offscreen->Launch(frames, frameTime);
        app = &offscreen->App();
        runtime = &offscreen->Runtime();
        return launched;
    }

    eng::World& World() { return offscreen->World(); }
    int Width() const { return offscreen->Width(); }
    int Height() const { return offscreen->Height(); }
    eng::Image ReadPixels() { return offscreen->ReadPixels(); }

    // The pixels the given components (renderers, UI graphics) put on the frame just drawn; the
    // frame is drawn once more with them, as it was.
    Footprint FootprintOfComponents(const std::vector<eng::Component*>& parts) {
        return offscreen->FootprintOfComponents(parts);
    }
    // The pixels the meshes and lines under `roots` that `keep` picks put on the frame just drawn.
    template <class Filter>
    Footprint FootprintOf(const std::vector<eng::GameObject*>& roots, Filter keep) {
        std::vector<eng::Component*> parts = testkit::OffscreenGame::RenderersUnder(roots);
        std::erase_if(parts, [&](const eng::Component* c) { return !keep(*c); });
        return FootprintOfComponents(parts);
    }
    Footprint FootprintOf(const std::vector<eng::GameObject*>& roots) { return offscreen->FootprintOf(roots); }

    eng::GameObject* Find(const std::string& path) { return World().Find(path); }

    void Queue(eng::PointerEvent::Type type, float x, float y) { testkit::QueuePointer(World(), type, {x, y}); }

    testkit::FreshGame fresh{"frames"};
    std::unique_ptr<testkit::OffscreenGame> offscreen;
    eng::Application* app = nullptr;
    game::GameRuntime* runtime = nullptr;
    testkit::RenderProbe& probe() { return offscreen->probe; }
};

// The target of the level in play, without its suds.
eng::GameObject* TargetObject() {
    LevelManager* levels = LevelManager::Instance();
    CleaningTarget* target = levels ? levels->ActiveCleaningTarget() : nullptr;
    return target ? &target->GetGameObject() : nullptr;
}

}  // namespace

// The very first frame already frames the object as the frames after it do (not low on the
// screen behind the upgrade buttons, as an unframed camera shows it).
TEST_F(FramesTest, TheFirstFrameFramesTheObject) {
    std::vector<Footprint> seen;
    if (!Launch(14)) GTEST_SKIP() << "no offscreen GL here";
    probe().onRender = [&](eng::World&) {
        eng::GameObject* target = TargetObject();
        seen.push_back(target ? FootprintOf({target}) : Footprint{});
    };
    EXPECT_EQ(app->Run(), 0);
    ASSERT_GE(seen.size(), 12u);
    const Footprint& settled = seen[11];
    ASSERT_GT(settled.count, 2000) << "the object is on the screen once framed";
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        ASSERT_GT(seen[i].count, 0) << "the object is drawn from the first frame";
        EXPECT_NEAR(seen[i].CentreY(), settled.CentreY(), 0.02 * Height());
        EXPECT_NEAR(seen[i].CentreX(), settled.CentreX(), 0.02 * Width());
        EXPECT_NEAR(static_cast<double>(seen[i].count) / settled.count, 1.0, 0.15);
    }
}

// Wherever the finger goes while washing, the hose body stays on the screen, in front of the
// floor and below the top bar; between levels it is fully out of sight.
TEST_F(FramesTest, TheHoseStaysOnScreenAboveTheFloorWhateverTheFingerDoes) {
    if (!Launch(-1)) GTEST_SKIP() << "no offscreen GL here";
    PlayerController* player = nullptr;
    struct Spot {
        const char* name;
        float x, y;  // share of the screen, y up
    };
    const std::vector<Spot> spots = {{"the end position (no move)", -1, -1}, {"the bottom edge", 0.5f, 0.0f},
                                     {"the top edge", 0.5f, 1.0f},           {"the bottom-right corner", 1.0f, 0.0f},
                                     {"the top-left corner", 0.0f, 1.0f},    {"far below the screen", 0.5f, -0.5f}};
    size_t spot = 0;
    int frame = 0, spotFrames = 0;
    bool pressed = false, washing = false, done = false;
    std::vector<Footprint> atSpot;
    Footprint atRest, topBar;
    float barBottom = 0.0f;  // rows from the top
    app->beforeFrame = [&](eng::Application&) {
        ++frame;
        if (frame == 8) {
            // Rest: on the start screen, before anything moved it.
            Queue(eng::PointerEvent::Type::Down, Width() * 0.5f, Height() * 0.55f);
            pressed = true;
        }
        if (!player) player = World().FindObjectOfType<PlayerController>();
        if (!pressed || !player) return;
        if (!washing) {
            washing = player->State() == PlayerController::ControllerState::WASHING;
            if (washing) {
                // A new press while washing, at the finger's place.
                Queue(eng::PointerEvent::Type::Up, Width() * 0.5f, Height() * 0.55f);
                spotFrames = 0;
            }
            return;
        }
        if (done) return;
        ++spotFrames;
        const Spot& s = spots[spot];
        if (spotFrames == 2 && s.x >= 0) Queue(eng::PointerEvent::Type::Down, s.x * Width(), s.y * Height());
        if (spotFrames > 2 && s.x >= 0 && spotFrames < 45)
            Queue(eng::PointerEvent::Type::Move, s.x * Width(), s.y * Height());
        if (spotFrames == 45 && s.x >= 0) Queue(eng::PointerEvent::Type::Up, s.x * Width(), s.y * Height());
    };
    probe().onRender = [&](eng::World& world) {
        eng::GameObject* hose = Find("Hose/HoseBody");
        if (frame == 4) atRest = FootprintOf({hose, Find("Hose/HoseLine")});
        if (!washing || done) return;
        if (spotFrames == 1 && spot == 0) {
            // The top bar's lowest edge: the game screen's images in the upper part of the screen.
            std::vector<eng::UIImage*> images;
            if (UI::Screen* screen = CurrentScreen()) screen->GetGameObject().GetComponentsInChildren(images);
            for (eng::UIImage* image : images) {
                const auto* rect = image->GetGameObject().GetComponent<eng::RectTransform>();
                if (!rect) continue;
                eng::Vector3 corners[4];
                rect->GetWorldCorners(corners);
                const float bottom = corners[0].y;
                if (bottom > 0.6f * Height()) barBottom = std::max(barBottom, Height() - bottom);
            }
        }
        if (spotFrames == 44) {
            // The body alone: the spray leaves from the nozzle's tip and may cover the nozzle.
            atSpot.push_back(FootprintOf({hose}, [&](const eng::Component& c) { return &c.GetGameObject() == hose; }));
            spotFrames = 0;
            if (++spot == spots.size()) {
                done = true;
                world.RequestQuit();
            }
        }
        if (world.Time().time > 60.0) world.RequestQuit();
    };
    EXPECT_EQ(app->Run(), 0);
    ASSERT_TRUE(done) << "the game reached washing and every spot was tried";
    EXPECT_EQ(atRest.count, 0) << "at rest the hose (and its line) is out of sight; " << atRest.count
                               << " pixels show, from row " << atRest.minY << ", column " << atRest.minX;
    ASSERT_GT(barBottom, 0.0f) << "the game screen has a top bar";
    const Footprint& reference = atSpot[0];
    ASSERT_GT(reference.count, 2000) << "the hose is in view when washing begins";
    for (size_t i = 0; i < atSpot.size(); ++i) {
        SCOPED_TRACE(std::string("finger at ") + spots[i].name);
        const Footprint& f = atSpot[i];
        // Held low, the body is further from the camera and shows about 0.7 of its size; sunk
        // into the floor, only the nozzle and then nothing was left.
        EXPECT_GE(f.count, reference.count * 0.6)
            << "the whole body shows (smaller further away), not sunk into the floor";
        EXPECT_GT(f.minX, 0) << "not off the left edge";
        EXPECT_LT(f.maxX, Width() - 1) << "not off the right edge";
        EXPECT_LT(f.maxY, Height() - 1) << "not off the bottom edge";
        EXPECT_GE(f.minY, barBottom) << "not over the top bar";
    }
}

// How many pixels apart the nearest pixels of `a` and `b` lie (a large number when either is empty).
int Gap(const Footprint& a, const Footprint& b, int width) {
    std::vector<std::pair<int, int>> pa, pb;
    for (const auto& [f, out] : {std::pair{&a, &pa}, {&b, &pb}})
        for (size_t i = 0; i < f->mask.size(); ++i)
            if (f->mask[i]) out->emplace_back(static_cast<int>(i) % width, static_cast<int>(i) / width);
    long best = 1L << 30;
    for (const auto& [ax, ay] : pa)
        for (const auto& [bx, by] : pb)
            best = std::min(best, static_cast<long>(ax - bx) * (ax - bx) + static_cast<long>(ay - by) * (ay - by));
    return static_cast<int>(std::ceil(std::sqrt(static_cast<double>(best))));
}

// Of how many pixels of `a`, how many are also in `b`.
double Overlap(const Footprint& a, const Footprint& b) {
    if (a.count == 0 || a.mask.size() != b.mask.size()) return 0.0;
    int both = 0;
    for (size_t i = 0; i < a.mask.size(); ++i) both += a.mask[i] && b.mask[i];
    return static_cast<double>(both) / a.count;
}

// One level through the real input path: once the object is clean the hose leaves, so nothing
// hides the spin; the level-complete screen leaves the clean object undimmed; on its first
// frame the hose line hangs where it rests (no piece of it left where the hose was); and from
// COLLECT on only one object is drawn in any frame.
TEST_F(FramesTest, TheLevelCompleteScreenAndCollectShowNoLeftovers) {
    if (!Launch(-1)) GTEST_SKIP() << "no offscreen GL here";
    game::AutoplayOptions options;
    options.levels = 1;
    options.levelTimeLimit = 200.0f;
    game::Autoplay autoplay(options);
    autoplay.onLevelLine = [](const std::string&) {};
    autoplay.Attach(*app);
    bool completeSeen = false;
    Footprint ropeFirst, ropeLater;
    int completeFrames = 0;
    eng::Ref<CleaningTarget> previous;
    int objectsOverlapping = 0, switches = 0;
    double cleanAt = -1.0;
    Footprint hoseInSpin, object, panel;
    // The loops: how loud they were each frame, against what the player was doing.
    struct LoopSeen {
        int activeFrames = 0, playingWhileActive = 0;
        float largestStep = 0.0f, full = 0.0f, last = 0.0f;
        bool silentAtEnd = false;
    } water, foam;
    auto watchLoop = [](LoopSeen& seen, eng::GameObject* holder, bool active) {
        auto* source = holder ? holder->GetComponent<eng::AudioSource>() : nullptr;
        if (!source) return;
        const float volume = source->IsPlaying() ? source->Volume() : 0.0f;
        seen.largestStep = std::max(seen.largestStep, std::abs(volume - seen.last));
        seen.full = std::max(seen.full, volume);
        seen.last = volume;
        if (active) {
            ++seen.activeFrames;
            seen.playingWhileActive += volume > 0.0f;
        }
        seen.silentAtEnd = !source->IsPlaying();
    };
    Footprint stream, nozzle;
    int totalSuds = 0, sudsLeftAtClean = 0;
    probe().onRender = [&](eng::World& world) {
        auto* hoseController = Find("Hose/HoseBody/Nozzle")->GetComponent<HoseController>();
        if (CleaningTarget* t = LevelManager::Instance()->ActiveCleaningTarget();
            t && !t->IsSoaping() && !t->IsClean()) {
            totalSuds = t->TotalSuds();
            sudsLeftAtClean = t->GetNumSuds();
            // Mid-wash, while spraying: the stream from the nozzle to where the water lands.
            if (stream.mask.empty() && hoseController->HasStreamHit() && sudsLeftAtClean < totalSuds / 2) {
                stream = FootprintOf({Find("Hose/WaterFx/Stream")});
                nozzle = FootprintOf({Find("Hose/HoseBody/Nozzle")});
            }
        }
        auto* cannon = Find("World/LeftCannon")->GetComponent<SudsCannon>();
        watchLoop(water, Find("GameRoot/WaterLoop"), hoseController && hoseController->CanUpdate());
        watchLoop(foam, Find("GameRoot/FoamLoop"), cannon && cannon->ParticleIsActive());
        if (eng::GameObject* target = TargetObject();
            target && cleanAt < 0 && target->GetComponent<CleaningTarget>()->IsClean())
            cleanAt = world.Time().time;
        if (cleanAt >= 0 && hoseInSpin.mask.empty() && world.Time().time >= cleanAt + 0.6)
            hoseInSpin = FootprintOf({Find("Hose/HoseBody")});
        if (auto* complete = dynamic_cast<LevelCompleteScreen*>(CurrentScreen())) {
            eng::GameObject* line = Find("Hose/HoseLine");
            if (!completeSeen) ropeFirst = FootprintOf({line});
            if (++completeFrames == 12) {
                ropeLater = FootprintOf({line});
                object = FootprintOf({TargetObject()});
                std::vector<eng::Graphic*> graphics;
                complete->GetGameObject().GetComponentsInChildren(graphics);
                panel = FootprintOfComponents(std::vector<eng::Component*>(graphics.begin(), graphics.end()));
            }
            completeSeen = true;
        }
        LevelManager* levels = LevelManager::Instance();
        CleaningTarget* active = levels ? levels->ActiveCleaningTarget() : nullptr;
        if (active != previous.Get()) {
            if (CleaningTarget* old = previous.Get()) {
                ++switches;
                // The old object still exists this frame: it must not be in the picture.
                const Footprint f = FootprintOf({&old->GetGameObject()});
                if (f.count > 0) ++objectsOverlapping;
            }
            previous = active;
        }
        if (world.Time().time > 240.0) world.RequestQuit();
    };
    EXPECT_EQ(app->Run(), 0);
    EXPECT_TRUE(autoplay.Finished() && !autoplay.Failed()) << autoplay.FailureReason();
    ASSERT_TRUE(completeSeen);
    ASSERT_GE(completeFrames, 12);
    EXPECT_LE(ropeFirst.count, ropeLater.count + 200)
        << "first frame: " << ropeFirst.count << " pixels of hose line, 12 frames later " << ropeLater.count;
    EXPECT_EQ(switches, 1) << "COLLECT loads the next object";
    for (const auto& [name, seen] : {std::pair<const char*, LoopSeen&>{"water", water}, {"foam", foam}}) {
        SCOPED_TRACE(name);
        ASSERT_GT(seen.activeFrames, 30);
        EXPECT_GE(seen.playingWhileActive, seen.activeFrames - 8)
            << "the loop sounds while it should (after its fade-in)";
        EXPECT_GT(seen.full, 0.2f);
        EXPECT_LE(seen.largestStep, seen.full * 0.25f) << "it fades in and out over several frames, never cut off";
        EXPECT_TRUE(seen.silentAtEnd) << "and stops once faded out";
    }
    ASSERT_FALSE(stream.mask.empty()) << "the hose sprayed onto the object";
    EXPECT_GT(stream.count, 150) << "the water stream is drawn from the nozzle to where it lands";
    EXPECT_LE(Gap(stream, nozzle, Width()), 3) << "the stream leaves from the nozzle, not from a point beside it";
    auto* effects = Find("Hose/WaterFx")->GetComponent<WaterEffects>();
    ASSERT_NE(effects, nullptr);
    EXPECT_GE(effects->PopsEmitted(), totalSuds - sudsLeftAtClean - 1) << "every sud burst by the water pops";
    ASSERT_FALSE(hoseInSpin.mask.empty()) << "the spin was seen";
    EXPECT_EQ(hoseInSpin.count, 0) << "0.6 s into the clean spin the hose has left the picture";
    ASSERT_GT(object.count, 2000);
    EXPECT_LE(Overlap(object, panel), 0.1)
        << "the level-complete screen covers " << Overlap(object, panel) * 100 << " % of the clean object";
    EXPECT_EQ(objectsOverlapping, 0) << "the old object is not drawn once the next one is there";
}

namespace {

double Luminance(double r, double g, double b) {
    auto lin = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

double ContrastRatio(double l1, double l2) { return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05); }

}  // namespace

// On every level (each object and palette), the start screen's level title and TAP TO START
// stand out at least 4.5 : 1 against what lies right behind their letters.
TEST_F(FramesTest, StartScreenTextsAreLegibleOverEveryLevel) {
    if (!Launch(-1)) GTEST_SKIP() << "no offscreen GL here";
    constexpr int kLevels = 8;
    int level = 0, settle = 0;
    struct Seen {
        std::string text;
        double contrast;  // the 10th percentile over the letters' pixels
        int pixels;
    };
    std::vector<Seen> seen;
    bool done = false;
    probe().onRender = [&](eng::World& world) {
        if (done || !dynamic_cast<StartScreen*>(CurrentScreen()) || !TargetObject()) return;
        if (++settle < 10) return;
        std::vector<eng::Text*> texts;
        CurrentScreen()->GetGameObject().GetComponentsInChildren(texts);
        const eng::Image frameImage = ReadPixels();
        for (eng::Text* text : texts) {
            const std::string label = text->GetGameObject().Name();
            if (label != "LevelDisplay" && label != "TapToStart") continue;
            text->SetEnabled(false);
            runtime->Render().Render(world);
            const eng::Image behind = ReadPixels();
            text->SetEnabled(true);
            runtime->Render().Render(world);
            const Footprint letters = Difference(frameImage, behind);
            const eng::Color c = text->GetColor();
            const double lt = Luminance(c.r, c.g, c.b);
            std::vector<double> ratios;
            for (int y = 0; y < behind.height; ++y)
                for (int x = 0; x < behind.width; ++x) {
                    if (!letters.mask[static_cast<size_t>(y) * behind.width + x]) continue;
                    const uint8_t* b = behind.At(x, y);
                    ratios.push_back(ContrastRatio(lt, Luminance(b[0] / 255.0, b[1] / 255.0, b[2] / 255.0)));
                }
            std::sort(ratios.begin(), ratios.end());
            const double p10 = ratios.empty() ? 0.0 : ratios[ratios.size() / 10];
            seen.push_back({"level " + std::to_string(level + 1) + " " + label + " \"" + text->GetText() + "\"", p10,
                            letters.count});
        }
        settle = 0;
        if (++level == kLevels) {
            done = true;
            world.RequestQuit();
            return;
        }
        // The next level's object and palette under a fresh start screen.
        LevelManager::Instance()->LoadNextObject();
        GameScreenManager::ReplaceScreen(GameScreenManager::ScreenID::START_SCREEN, false);
    };
    EXPECT_EQ(app->Run(), 0);
    ASSERT_TRUE(done);
    ASSERT_EQ(seen.size(), static_cast<size_t>(2 * kLevels));
    for (const Seen& s : seen) {
        EXPECT_GT(s.pixels, 300) << s.text << " is drawn";
        EXPECT_GE(s.contrast, 4.5) << s.text;
    }
}

// Every level, soaped to the end as a player soaps it: on the frame after soaping ends (the
// clean look already switched in under the suds) at most 5 % of the object's silhouette shows
// through the suds, and the whole object (a rocket's nose, a robot's antenna) is below the game
// screen's top bar.
TEST_F(FramesTest, AtTheEndOfSoapingTheSudsHideEveryObjectBelowTheTopBar) {
    if (!Launch(-1)) GTEST_SKIP() << "no offscreen GL here";
    constexpr int kLevels = 8;
    struct Seen {
        std::string level;
        int silhouette = 0, showing = 0, top = 0;
        float barBottom = 0.0f;
    };
    std::vector<Seen> seen;
    int level = 0, frame = 0, settle = 0;
    bool holding = false, soaped = false, done = false;
    PlayerController* player = nullptr;
    app->beforeFrame = [&](eng::Application&) {
        ++frame;
        if (done) return;
        if (!player) player = World().FindObjectOfType<PlayerController>();
        if (soaped && player && player->State() == PlayerController::ControllerState::WASHING) {
            // The next level, started afresh from its start screen once the hose has come in.
            Queue(eng::PointerEvent::Type::Up, Width() * 0.5f, Height() * 0.55f);
            holding = soaped = false;
            LevelManager::Instance()->LoadNextObject();
            GameScreenManager::ReplaceScreen(GameScreenManager::ScreenID::START_SCREEN, false);
            return;
        }
        if (!holding && dynamic_cast<StartScreen*>(CurrentScreen()) && TargetObject() && ++settle > 6) {
            Queue(eng::PointerEvent::Type::Down, Width() * 0.5f, Height() * 0.55f);
            holding = true;
            settle = 0;
        }
    };
    probe().onRender = [&](eng::World& world) {
        if (world.Time().time > 12.0 * kLevels) world.RequestQuit();
        if (done || !holding) return;
        CleaningTarget* target = LevelManager::Instance()->ActiveCleaningTarget();
        if (!target || target->IsSoaping() || !dynamic_cast<GameScreen*>(CurrentScreen())) return;
        if (soaped) return;
        soaped = true;
        std::vector<eng::MeshRenderer*> renderers;
        target->GetGameObject().GetComponentsInChildren(renderers);
        std::vector<eng::Component*> parts, suds;
        for (eng::MeshRenderer* r : renderers) (r->GetGameObject().GetComponent<Sud>() ? suds : parts).push_back(r);
        Seen s;
        s.level = LevelManager::Instance()->GetCurrentLevelDisplayName();
        s.showing = FootprintOfComponents(parts).count;
        for (eng::Component* c : suds) c->SetEnabled(false);
        runtime->Render().Render(world);
        const Footprint silhouette = FootprintOfComponents(parts);
        for (eng::Component* c : suds) c->SetEnabled(true);
        runtime->Render().Render(world);
        s.silhouette = silhouette.count;
        s.top = silhouette.minY;
        std::vector<eng::UIImage*> images;
        CurrentScreen()->GetGameObject().GetComponentsInChildren(images);
        for (eng::UIImage* image : images) {
            eng::Vector3 corners[4];
            image->GetGameObject().GetComponent<eng::RectTransform>()->GetWorldCorners(corners);
            if (corners[0].y > 0.6f * Height()) s.barBottom = std::max(s.barBottom, Height() - corners[0].y);
        }
        seen.push_back(s);
        if (++level == kLevels) {
            done = true;
            world.RequestQuit();
        }
    };
    EXPECT_EQ(app->Run(), 0);
    EXPECT_TRUE(done) << seen.size() << " levels soaped";
    for (const Seen& s : seen) {
        SCOPED_TRACE(s.level);
        ASSERT_GT(s.silhouette, 2000);
        EXPECT_LE(static_cast<double>(s.showing) / s.silhouette, 0.05)
            << s.showing << " of " << s.silhouette << " pixels of the object show through the suds";
        EXPECT_GE(s.top, s.barBottom) << "the object's top row is under the top bar (rows from the top)";
    }
}

// A click whose press and release reach the window in one frame starts the level, as a finger's
// tap does (the window holds the release back to the next frame).
TEST(WindowInput, AFastClickInOneFrameStartsTheLevel) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!driver) ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    bool started = false, windowed = false;
    {
        testkit::FreshGame fresh("window-click", testkit::Haptics::Platform);
        eng::AppOptions options;
        options.dataDir = fresh.DataDir();
        options.fixedFrameTime = 1.0f / 30.0f;
        options.frames = 40;
        testkit::GameLaunch launch(options);
        eng::Application& app = launch.App();
        {
#ifdef LATHER_TEST_LSAN
            // The GL driver that SDL loads for its window keeps what it allocates until the
            // process ends and is unloaded by then, so the leak checker cannot name it.
            __lsan::ScopedDisabler driverAllocations;
#endif
            ASSERT_TRUE(app.Init());
        }
        windowed = app.HasWindow();
        if (windowed) {
            launch.Attach();
            ASSERT_TRUE(eng::SceneManager::LoadScene("Game"));
            int frame = 0;
            app.beforeFrame = [&](eng::Application& a) {
                if (++frame != 15) return;
                // Press and release in one pump, on the object (outside every control).
                const int x = a.Display()->Width() / 2;
                const int y = a.Display()->Height() * 45 / 100;  // SDL's rows grow downwards
                for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
                    SDL_Event e{};
                    e.type = type;
                    e.button.button = SDL_BUTTON_LEFT;
                    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
                    e.button.x = x;
                    e.button.y = y;
                    SDL_PushEvent(&e);
                }
            };
            // The events pushed before this frame's step are pumped at the next frame.
            app.Run();
            started = dynamic_cast<GameScreen*>(CurrentScreen()) != nullptr;
        }
    }
    if (!driver) ::unsetenv("SDL_VIDEODRIVER");
    if (!windowed) GTEST_SKIP() << "no SDL window here";
    EXPECT_TRUE(started) << "the click started the level";
}
