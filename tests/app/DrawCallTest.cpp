// Draw calls of the real game scene, run headless by the application loop with the scripted
// player through every level: every frame of the idle start screen, soaping and washing stays
// within the budget of a phone's frame, the washing frames with everything on screen (the object
// under its suds, the hose, its spray, the water stream, the splash, sud pops, the HUD)
// included, and the water effects cost a fixed few calls however many suds burst. The counts
// are the render queue's, which the GL renderer's issued calls match (RenderGlTest).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "app/GameRuntime.h"
#include "core/savedata/Umbrella.h"
#include "core/singletons/SceneSingleton.h"
#include "core/startup/Debugger.h"
#include "haptics/HapticsManager.h"
#include "haptics/HapticsRecorder.h"
#include "platform/backend/Application.h"
#include "platform/content/Resources.h"
#include "platform/content/SceneManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/World.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/LineRenderer.h"
#include "platform/graphics/ParticleSystem.h"
#include "platform/graphics/RenderSystem.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDrawCallBudget = 12;

fs::path ContentDir() {
    const char* env = std::getenv("LATHER_CONTENT_DIR");
    return env && *env ? fs::path(env) : fs::path(LATHER_APP_TEST_CONTENT_DIR);
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += "\n  " + l;
    return text;
}

struct PhaseDraws {
    int frames = 0;
    int most = 0;
    std::vector<std::string> mostList;  // the draws of the frame with the most
};

// Whether the object at `path` draws something this frame.
template <class T>
T* Part(const char* path) {
    eng::World* w = eng::World::Current();
    eng::GameObject* o = w ? w->Find(path) : nullptr;
    return o ? o->GetComponent<T>() : nullptr;
}
bool ParticlesShown(const char* path) {
    auto* p = Part<eng::ParticleSystem>(path);
    return p && p->IsActiveAndEnabled() && p->ParticleCount() > 0;
}
bool LineShown(const char* path) {
    auto* l = Part<eng::LineRenderer>(path);
    return l && l->IsActiveAndEnabled() && l->PositionCount() >= 2;
}

TEST(DrawCallTest, EveryFrameOfEveryLevelStaysWithinTwelveDrawCallsAndTheWaterEffectsCostAFewAtMost) {
    const fs::path dataDir = fs::temp_directory_path() / ("lather-draws-" + std::to_string(::getpid()));
    fs::remove_all(dataDir);
    eng::Resources::SetContentRoot(ContentDir());
    eng::ProjectSettings::Load(ContentDir() / "ProjectSettings.json");
    PLCore::ResetAllSingletonsForTests();
    PLCore::Umbrella::Reset();
    PLCore::Debugger::Reset();
    PLHaptics::Haptics::HapticsManager::SetBackendFactory(
        [] { return std::make_unique<PLHaptics::Haptics::HapticsRecorder>(true); });

    using Phase = game::Autoplay::Phase;
    std::map<Phase, PhaseDraws> draws;
    PhaseDraws full;  // washing frames with the stream, the splash, pops and the spray all drawn
    int effectsMost = 0, mostPops = 0;
    int levels = 0;
    eng::LogCapture log;
    {
        eng::AppOptions options;
        options.headless = true;
        options.dataDir = dataDir;
        options.fixedFrameTime = 1.0f / 60.0f;
        game::GameRuntime runtime(options);
        eng::Application app(options);
        ASSERT_TRUE(app.Init());
        runtime.Attach(app);
        runtime.Render().RecordDrawList(true);
        game::AutoplayOptions autoplayOptions;
        autoplayOptions.levels = 8;  // every object once
        game::Autoplay autoplay(autoplayOptions);
        autoplay.onLevelLine = [&](const std::string&) { ++levels; };
        autoplay.Attach(app);
        int idleFrames = 120;
        Phase phase = Phase::Done;
        auto drive = app.beforeFrame;
        app.beforeFrame = [&](eng::Application& a) {
            // What the frame just drawn showed, counted under the phase it was drawn in.
            const eng::RenderSystem& render = runtime.Render();
            if (render.FramesRendered() > 0 && draws.count(phase)) {
                auto note = [&](PhaseDraws& d) {
                    ++d.frames;
                    if (render.Stats().drawCalls > d.most || d.mostList.empty()) {
                        d.most = render.Stats().drawCalls;
                        d.mostList = render.DrawList();
                    }
                };
                note(draws[phase]);
                if (phase == Phase::Washing && LineShown("Hose/WaterFx/Stream") &&
                    ParticlesShown("Hose/WaterFx/Splash") && ParticlesShown("Hose/WaterFx/Pops") &&
                    ParticlesShown("Hose/HoseBody/Nozzle/Water")) {
                    note(full);
                    // What the effects cost: the same frame drawn again with the camera not
                    // seeing them (on a layer no content uses; nothing else changes).
                    const int with = render.Stats().drawCalls;
                    constexpr int kUnseen = 30;
                    auto* camera = Part<eng::Camera>("MainCamera");
                    ASSERT_NE(camera, nullptr);
                    const int mask = camera->CullingMask();
                    std::vector<std::pair<eng::GameObject*, int>> effects;
                    for (const char* path : {"Hose/WaterFx/Stream", "Hose/WaterFx/Splash", "Hose/WaterFx/Pops"}) {
                        eng::GameObject* o = a.GetWorld().Find(path);
                        effects.emplace_back(o, o->Layer());
                        o->SetLayer(kUnseen);
                    }
                    camera->SetCullingMask(mask & ~(1 << kUnseen));
                    runtime.Render().Render(a.GetWorld());
                    effectsMost = std::max(effectsMost, with - runtime.Render().Stats().drawCalls);
                    camera->SetCullingMask(mask);
                    for (auto& [o, layer] : effects) o->SetLayer(layer);
                    runtime.Render().Render(a.GetWorld());
                    mostPops = std::max(mostPops, Part<eng::ParticleSystem>("Hose/WaterFx/Pops")->ParticleCount());
                }
            }
            phase = idleFrames > 0 ? Phase::WaitStartScreen : autoplay.GetPhase();
            if (phase == Phase::WaitStartScreen || phase == Phase::Soaping || phase == Phase::Washing) draws[phase];
            if (idleFrames > 0) --idleFrames;
            else if (drive) drive(a);
        };
        ASSERT_TRUE(eng::SceneManager::LoadScene("Game"));
        EXPECT_EQ(app.Run(), 0);
        EXPECT_TRUE(autoplay.Finished() && !autoplay.Failed()) << autoplay.FailureReason();
        app.beforeFrame = nullptr;
        runtime.Detach(app);
    }
    PLCore::ResetAllSingletonsForTests();
    PLCore::Umbrella::Reset();
    eng::Resources::UnloadAll();
    std::error_code ec;
    fs::remove_all(dataDir, ec);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << log.Text();

    auto check = [](const char* what, const PhaseDraws& d, int minFrames) {
        std::printf("%s: %d frames, at most %d draw calls:%s\n", what, d.frames, d.most, Lines(d.mostList).c_str());
        EXPECT_GE(d.frames, minFrames) << what;
        EXPECT_LE(d.most, kDrawCallBudget) << what << ", the frame with the most:" << Lines(d.mostList);
        // The list names each call the count counts.
        EXPECT_EQ(static_cast<int>(d.mostList.size()), d.most) << what;
    };
    check("start screen", draws[Phase::WaitStartScreen], 60);
    check("soaping", draws[Phase::Soaping], 60);
    check("washing", draws[Phase::Washing], 60);
    check("washing with the stream, the splash, pops and the spray", full, 10);
    EXPECT_EQ(levels, 8);
    // The stream, the splash and the pops: one line and two particle systems at most, even with
    // the droplets of many bursts in the air.
    std::printf("the water effects: at most %d draw calls, with up to %d pop droplets\n", effectsMost, mostPops);
    EXPECT_LE(effectsMost, 3);
    EXPECT_GT(effectsMost, 0);
    EXPECT_GE(mostPops, 30);
}

}  // namespace
