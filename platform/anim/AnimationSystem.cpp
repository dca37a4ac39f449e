/*
 * Keeps one process-wide list of enabled animators and, in a world's update, advances those that
 * belong to that world. An animator stores its own slot index, so registering appends and
 * unregistering only blanks the slot; blanks are closed up at the start of a later update. This
 * lets a pass run code that enables, disables or destroys animators without slots moving under its
 * loop.
 */
#include "platform/anim/AnimationSystem.h"

#include <vector>

#include "platform/anim/Animator.h"
#include "platform/core/Log.h"

namespace eng {
namespace {

struct Registry {
    std::vector<Ref<Animator>> list;
    size_t holes = 0;
    size_t live = 0;
    int iterating = 0;
};

// Never destroyed: animators in worlds that outlive static destruction still unregister safely.
Registry& GetRegistry() {
    static Registry* registry = new Registry();
    return *registry;
}

}  // namespace

void AnimationSystem::Register(Animator& animator) {
    if (animator.m_registryIndex >= 0) return;
    Registry& r = GetRegistry();
    animator.m_registryIndex = static_cast<int>(r.list.size());
    r.list.emplace_back(&animator);
    ++r.live;
}

void AnimationSystem::Unregister(Animator& animator) {
    // OnDisable and the destructor both end up here; whichever comes second finds -1, so the
    // counters change once.
    if (animator.m_registryIndex < 0) return;
    Registry& r = GetRegistry();
    const auto index = static_cast<size_t>(animator.m_registryIndex);
    if (index < r.list.size()) r.list[index] = nullptr;
    animator.m_registryIndex = -1;
    ++r.holes;
    --r.live;
}

size_t AnimationSystem::RegisteredCount() { return GetRegistry().live; }

void AnimationSystem::OnUpdate(World& world) {
    Registry& r = GetRegistry();
    // Closing blanks moves slots, so it waits until no pass is running. With [A, null, C], C goes
    // from slot 2 to slot 1 and its stored index is rewritten with it.
    if (r.holes > 0 && r.iterating == 0) {
        size_t keep = 0;
        for (size_t i = 0; i < r.list.size(); ++i) {
            Animator* a = r.list[i].Get();
            if (!a || a->m_registryIndex != static_cast<int>(i)) continue;
            a->m_registryIndex = static_cast<int>(keep);
            r.list[keep++] = r.list[i];
        }
        r.list.resize(keep);
        r.holes = 0;
    }
    const float scaled = world.Time().deltaTime;
    const float unscaled = world.Time().unscaledDeltaTime;
    // Animators enabled during the pass (an "active" curve woke them) start with the next frame.
    const size_t count = r.list.size();
    ++r.iterating;
    for (size_t i = 0; i < count && i < r.list.size(); ++i) {
        Animator* a = r.list[i].Get();
        if (!a || a->GetWorld() != &world || !a->IsActiveAndEnabled()) continue;
        // Catching per animator lets the others still advance and makes sure the decrement of
        // iterating is reached; without that, blanks would never be closed again.
        try {
            a->Update(a->UpdateMode() == AnimatorUpdateMode::UnscaledTime ? unscaled : scaled);
        } catch (const std::exception& e) {
            Log::Error("exception in " + a->Name() + " (Animator).Update: " + e.what());
        } catch (...) {
            Log::Error("unknown exception in " + a->Name() + " (Animator).Update");
        }
    }
    --r.iterating;
}

}  // namespace eng
