/*
 * Walks a list of movements by index: PlayNext steps the index and Play either starts that
 * movement or uses up its time and reports it skipped. A started movement later calls
 * OnMovementFinished with its leftover seconds, which become m_timeOffset for the next PlayNext.
 * The place in the walk is m_current, m_backWards and m_timeOffset together. Awake has to fill the
 * list before Start or PlayPattern can play anything.
 */
#include "toolkit/Pattern.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

ENG_DEFINE_TYPE(PLGameplay::Pattern, eng::Component)

namespace PLGameplay {

void Pattern::Reflect(eng::TypeBuilder<Pattern>& t) {
    t.Field("m_speedMultiplier", &Pattern::m_speedMultiplier)
        .Field("m_timeOffset", &Pattern::m_timeOffset)
        .Field("m_pingpong", &Pattern::m_pingpong)
        .Field("m_playOnStart", &Pattern::m_playOnStart)
        .Method("PlayPattern", &Pattern::PlayPattern)
        .Method("StopPattern", &Pattern::StopPattern);
}

void Pattern::Awake() {
    m_movements.clear();
    for (const auto& c : GetGameObject().Components())
        if (auto* mv = dynamic_cast<PatternMovement*>(c.get()); mv && !mv->IsDestroyPending())
            m_movements.push_back(mv);
}

void Pattern::Start() {
    if (m_playOnStart) PlayNext();
}

// m_current is kept, so PlayPattern afterwards goes on with the next movement, not the stopped
// one.
void Pattern::StopPattern() {
    if (m_current < 0 || m_current >= static_cast<int>(m_movements.size())) return;
    if (PatternMovement* mv = m_movements[static_cast<size_t>(m_current)].Get()) mv->Stop(false);
}

// Durations 2 and 3 give 5, or 10 with ping-pong, where each movement plays once each way.
float Pattern::CycleDuration() const {
    float sum = 0.0f;
    for (const auto& ref : m_movements)
        if (const PatternMovement* mv = ref.Get()) sum += std::max(mv->Duration(), 0.0f);
    return m_pingpong ? 2.0f * sum : sum;
}

void Pattern::PlayNext() {
    const int count = static_cast<int>(m_movements.size());
    if (count == 0) return;
    // Skipping is a loop, not recursion: a long start offset skips many movements. One walk
    // through the whole sequence returns to the same place, so whole cycles are dropped first,
    // and a sequence that consumes no time is refused instead of spinning forever.
    const float cycle = CycleDuration();
    if (cycle > 0.0f && m_timeOffset >= cycle) m_timeOffset = std::fmod(m_timeOffset, cycle);
    // Two full ping-pong walks and a little more: 3 movements allow 16 steps, while one walk takes
    // 6.
    const int limit = 4 * count + 4;
    for (int steps = 0; steps < limit; ++steps) {
        m_current += m_backWards ? -1 : 1;
        if (m_backWards && m_current < 0) {
            m_current = 0;
            m_backWards = false;
        } else if (!m_backWards && m_current >= count) {
            // The movement at a turn plays twice, once each way: 0 1 2 2 1 0 0 1.
            if (m_pingpong) {
                m_backWards = true;
                m_current = count - 1;
            } else {
                m_current = 0;
            }
        }
        if (Play()) return;
    }
    eng::Log::Error(GetGameObject().Path() + ": Pattern: its movements take no time (offset " +
                    std::to_string(m_timeOffset) + "); the pattern stops");
    m_timeOffset = 0.0f;
}

bool Pattern::Play() {
    PatternMovement* mv = m_movements[static_cast<size_t>(m_current)].Get();
    if (!mv) return false;  // destroyed since: its place is skipped
    const float off = m_timeOffset;
    const float duration = mv->Duration();
    if (off < 0.0f) {
        if (duration <= 0.0f) return false;
        // The same movement again, its duration added until the offset is not negative.
        float next = off + duration;
        if (next < 0.0f) next += duration * std::ceil(-next / duration);
        m_timeOffset = std::max(next, 0.0f);
        // Undoes the step PlayNext is about to take, so it lands here again. Offset -9 with
        // duration 4 becomes 3.
        m_current += m_backWards ? 1 : -1;
        return false;
    }
    // Offset 5 with duration 2 passes 3 on; a movement of no length is skipped even at offset 0.
    if (off >= duration) {
        m_timeOffset = off - duration;
        return false;
    }
    // The movement stores this function and may outlive the pattern, hence a checked reference
    // instead of a bare pointer.
    eng::Ref<Pattern> self(this);
    auto done = [self](float leftover) {
        if (Pattern* p = self.Get()) p->OnMovementFinished(leftover);
    };
    if (m_backWards) mv->PlayBackwards(done, off, m_speedMultiplier);
    else mv->Play(done, off, m_speedMultiplier);
    return true;
}

void Pattern::OnMovementFinished(float leftover) {
    m_timeOffset = leftover;
    PlayNext();
}

}  // namespace PLGameplay
