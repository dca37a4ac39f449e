#pragma once
// Chains every PatternMovement on its object into a sequence played one after another,
// optionally walking back through it (ping-pong), carrying each movement's leftover time into
// the next so the chain keeps exact time. The sequence never ends by itself.
#include <vector>

#include "platform/content/Reflection.h"
#include "platform/core/Component.h"
#include "toolkit/PatternMovement.h"

namespace PLGameplay {

class Pattern : public eng::Component {
    ENG_OBJECT_TYPE(Pattern)
public:
    static void Reflect(eng::TypeBuilder<Pattern>& t);

    void Awake() override;
    void Start() override;

    void PlayPattern() { PlayNext(); }
    void StopPattern();

    int Current() const { return m_current; }
    bool BackWards() const { return m_backWards; }
    float TimeOffset() const { return m_timeOffset; }
    void SetTimeOffset(float seconds) { m_timeOffset = seconds; }
    void SetSpeedMultiplier(float speed) { m_speedMultiplier = speed; }
    void SetPingpong(bool on) { m_pingpong = on; }
    void SetPlayOnStart(bool on) { m_playOnStart = on; }
    const std::vector<eng::Ref<PatternMovement>>& Movements() const { return m_movements; }

private:
    void PlayNext();
    // Starts the current movement; false when it was skipped (the caller goes on to the next).
    bool Play();
    void OnMovementFinished(float leftover);
    // Seconds one full walk through the sequence takes (both ways with ping-pong).
    float CycleDuration() const;

    std::vector<eng::Ref<PatternMovement>> m_movements;
    int m_current = -1;
    bool m_backWards = false;
    float m_speedMultiplier = 1.0f;
    float m_timeOffset = 0.0f;
    bool m_pingpong = false;
    bool m_playOnStart = true;
};

}  // namespace PLGameplay
