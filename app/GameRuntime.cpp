/*
 * Wires the engine systems into an application's world and the platform's hooks into the game's
 * services. The constructor installs the audio and haptics factories, so it has to run before
 * start-up code asks for either service. Attach then builds the UI system, which needs the live
 * world, and registers the systems by pointer. Detach drops the hooks and frees GL, and the
 * destructor clears the factories.
 */
#include "app/GameRuntime.h"

#include "audio/AudioInterface.h"
#include "audio/AudioManager.h"
#include "core/startup/Bootstrap.h"
#include "core/startup/CoreEvents.h"
#include "core/startup/DeviceSettings.h"
#include "haptics/HapticsManager.h"
#include "platform/core/Log.h"

namespace game {
namespace {
// Headless runs are for tests and automation: a deterministic mix, no device needed.
eng::AudioBackendKind AudioKind(const eng::AppOptions& options) {
    return options.headless ? eng::AudioBackendKind::Null : eng::AudioBackendKind::Device;
}
}  // namespace

GameRuntime::GameRuntime(const eng::AppOptions& options) : m_audio(AudioKind(options)) {
    PLCore::Bootstrap::SetAudioManagerFactory(
        [](eng::Component* audioInterface) -> std::unique_ptr<PLCore::IAudioService> {
            auto manager = std::make_unique<PLAudio::AudioManager>();
            auto* delegate = dynamic_cast<PLAudio::AudioManager::IDelegate*>(audioInterface);
            // A null interface passes quietly and only one of the wrong type is logged. In both
            // cases Initialise still runs, with a null delegate.
            if (audioInterface && !delegate)
                eng::Log::Error("start-up: the audio interface '" + audioInterface->Name() +
                                "' is not an audio interface component");
            manager->Initialise(delegate);
            return manager;
        });
    PLCore::Bootstrap::SetHapticsManagerFactory(&PLHaptics::Haptics::HapticsManager::AddTo);
}

GameRuntime::~GameRuntime() {
    PLCore::Bootstrap::SetAudioManagerFactory(nullptr);
    PLCore::Bootstrap::SetHapticsManagerFactory(nullptr);
}

void GameRuntime::Attach(eng::Application& app) {
    eng::World& world = app.GetWorld();
    int framebuffer = app.GlFramebuffer();
    // A negative framebuffer means there is no GL target, so the render system keeps the renderer
    // it started with. Zero counts as valid, being GL's default framebuffer.
    if (framebuffer >= 0) m_render.UseGl(static_cast<uint32_t>(framebuffer));
    m_ui = std::make_unique<eng::UISystem>(world, &m_render);
    world.AddSystem(m_ui.get());
    world.AddSystem(&m_physics);
    world.AddSystem(&m_animation);
    world.AddSystem(&m_audio);
    world.AddSystem(&m_render);
    app.onBack = [] { PLCore::CoreEvents::SendSystemBackPressedEvent(); };
    // The relay is looked up at each warning, so no pointer to a scene object is kept here.
    app.onLowMemory = [&world] {
        if (auto* relay = world.FindObjectOfType<PLCore::AppDelegateLoudspeaker>()) relay->RecievedMemoryWarning();
    };
}

void GameRuntime::Detach(eng::Application& app) {
    app.onBack = nullptr;
    app.onLowMemory = nullptr;
    m_render.ReleaseGl();
}

}  // namespace game
