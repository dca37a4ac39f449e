/*
 * Adjusts the rope's rest length each frame from the ratio of its measured length to that rest
 * length. Start prepares the rope and enables Update; the LevelComplete event disables it and
 * leaves a request that the next LateUpdate carries out once.
 */
#include "gameplay/flow/RopeController.h"

#include "core/events/GameplayEvents.h"
#include "platform/core/Time.h"

ENG_DEFINE_TYPE(RopeController, eng::Component)

void RopeController::Reflect(eng::TypeBuilder<RopeController>& t) {
    t.Field("m_rope", &RopeController::m_rope).Field("m_ropeCursor", &RopeController::m_ropeCursor);
}

void RopeController::Awake() {
    GameplayEvents::LevelComplete.Subscribe<&RopeController::OnLevelComplete>(this);
    m_subscribed = true;
}

void RopeController::OnDestroy() {
    if (m_subscribed) GameplayEvents::LevelComplete.Unsubscribe<&RopeController::OnLevelComplete>(this);
    m_subscribed = false;
}

void RopeController::Start() {
    // Rope is let out and taken in at the far (hose) end.
    if (eng::RopeCursor* cursor = m_ropeCursor.Get()) cursor->ChangeCursorPosition(1.0f);
    if (eng::Rope* rope = m_rope.Get()) rope->Reset();
    // Set last, so Update can't change the length before the cursor and rope are set up.
    m_canUpdate = true;
}

// Only flags change here; the layout reset waits for LateUpdate, so several events before it lead
// to a single reset.
void RopeController::OnLevelComplete() {
    m_canUpdate = false;
    m_resetPending = true;
}

void RopeController::LateUpdate() {
    if (!m_resetPending) return;
    m_resetPending = false;
    eng::Rope* rope = m_rope.Get();
    if (!rope)
        if (eng::RopeCursor* cursor = m_ropeCursor.Get()) rope = cursor->GetRope();
    // The length stays frozen where the level left it.
    if (rope) rope->ResetLayout();
}

void RopeController::Update() {
    if (!m_canUpdate) return;
    eng::Rope* rope = m_rope.Get();
    eng::RopeCursor* cursor = m_ropeCursor.Get();
    // Without a rope of its own the controller measures the cursor's rope; length changes go
    // through the cursor whenever there is one.
    if (!rope && cursor) rope = cursor->GetRope();
    if (!rope) return;
    auto changeLength = [&](float length) {
        if (cursor) cursor->ChangeLength(length);
        else rope->ChangeLength(length);
    };

    const float restLength = rope->RestLength();
    if (restLength == 0.0f) {
        // The ratio below would divide by zero.
        changeLength(MIN_ROPE_SIZE);
        return;
    }
    const float length = rope->CalculatedLength();
    const float ratio = length / restLength;
    // Ratios from 1.6 to 2 leave the length alone. Above 2 the rope gains over 30 units per
    // second: rest 5 and length 12 give 2.4, so 1.4 * 30 * 0.02 s adds 0.84.
    if (ratio > TENS_UP) {
        changeLength(restLength + (ratio - TENS_UP + 1.0f) * 30.0f * eng::Time::DeltaTime());
    } else if (length > MIN_ROPE_SIZE && ratio < TENS_DOWN) {
        // Applied at once, without frame time: rest 10 and length 12 give 12 * 1.2 * 0.6 = 8.64.
        changeLength(length * ratio * 0.6f);
    }
}
