#pragma once
// The engine systems a game run needs (physics, animation, audio, rendering, UI), made in the
// order their lifetimes require and attached to an application's world, plus the hooks that
// join the platform to the services (the back button, the audio manager for start-up).
#include <memory>

#include "platform/anim/AnimationSystem.h"
#include "platform/audio/AudioSystem.h"
#include "platform/backend/Application.h"
#include "platform/graphics/RenderSystem.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/ui/UISystem.h"

namespace game {

class GameRuntime {
public:
    // Call before Application::Init (the systems must outlive the world).
    explicit GameRuntime(const eng::AppOptions& options);
    ~GameRuntime();
    GameRuntime(const GameRuntime&) = delete;
    GameRuntime& operator=(const GameRuntime&) = delete;

    // Call after Application::Init: adds the systems to the world and picks the renderer.
    void Attach(eng::Application& app);
    // Call before the application goes (frees GL objects while the context is current).
    void Detach(eng::Application& app);

    eng::RenderSystem& Render() { return m_render; }
    eng::PhysicsSystem& Physics() { return m_physics; }

private:
    eng::PhysicsSystem m_physics;
    eng::AnimationSystem m_animation;
    eng::AudioSystem m_audio;
    eng::RenderSystem m_render;
    std::unique_ptr<eng::UISystem> m_ui;
};

}  // namespace game
