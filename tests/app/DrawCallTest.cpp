// Draw calls of the real game scene, run headless by the application loop with the scripted
// player: every frame of the idle start screen, soaping and washing stays within the budget of a
// phone's frame, the washing frames with everything on screen (the object under its suds, the
// hose, its spray, the water stream, the splash, sud pops, the HUD) included. The counts are the
// render queue's, which the GL renderer's issued calls match (RenderGlTest).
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
bool ParticlesShown(const char* path) {
    eng::World* w = eng::World::Current();
    eng::GameObject* o = w ? w->Find(path) : nullptr;
    eng::ParticleSystem* p = o ? o->GetComponent<eng::ParticleSystem>() : nullptr;
    return p && p->IsActiveAndEnabled() && p->ParticleCount() > 0;
}
bool LineShown(const char* path) {
    eng::World* w = eng::World::Current();
    eng::GameObject* o = w ? w->Find(path) : nullptr;
    eng::LineRenderer* l = o ? o->GetComponent<eng::LineRenderer>() : nullptr;
    return l && l->IsActiveAndEnabled() && l->PositionCount() >= 2;
}

TEST(DrawCallTest, EveryFrameOfTheStartScreenSoapingAndWashingStaysWithinTwelveDrawCalls) {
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
        autoplayOptions.levels = 1;
        game::Autoplay autoplay(autoplayOptions);
        autoplay.onLevelLine = [](const std::string&) {};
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
                    ParticlesShown("Hose/HoseBody/Nozzle/Water"))
                    note(full);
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
}

}  // namespace
