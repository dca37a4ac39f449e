#pragma once
// Advances every enabled animator on an active object once per frame, after Update and the
// routines (the world's OnUpdate hook) and before LateUpdate, so late updates see this frame's
// pose. Normal animators advance by the world's scaled frame time, UnscaledTime ones by the
// real frame time.
//
//   eng::AnimationSystem animation;   // outlives the world's frames
//   world.AddSystem(&animation);
//
// Animators enter a process-wide list when enabled and leave it when disabled, so no frame
// walks the scene; each system advances the animators of its own world.
#include <cstddef>

#include "platform/core/World.h"

namespace eng {

class Animator;

class AnimationSystem final : public System {
public:
    void OnUpdate(World& world) override;

    // Called by Animator::OnEnable / OnDisable.
    static void Register(Animator& animator);
    static void Unregister(Animator& animator);
    // Animators currently enabled on active objects, in every world.
    static size_t RegisteredCount();
};

}  // namespace eng
