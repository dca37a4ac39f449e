/*
 * Builds a rope description from anchors and settings, and passes later changes on to the
 * simulation that runs the rope. Enabling registers the rope with a PhysicsSystem. While m_system
 * is set, lengths and points come from the simulation; otherwise they fall back to the stored
 * length, zero or an empty list. RopeCursor holds just a position and an optional rope reference,
 * and drives the Rope it finds through that class's own methods.
 */
#include "platform/physics/Rope.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/physics/PhysicsSystem.h"

namespace eng {

ENG_DEFINE_TYPE(Rope, Component)
ENG_DEFINE_TYPE(RopeCursor, Component)

void Rope::Reflect(TypeBuilder<Rope>& t) {
    t.Field("startAnchor", &Rope::m_startAnchor)
        .Field("endAnchor", &Rope::m_endAnchor)
        .Field("segmentCount", &Rope::m_segmentCount)
        .Field("restLength", &Rope::m_restLength)
        .Field("mass", &Rope::m_mass)
        .Field("solverIterations", &Rope::m_solverIterations)
        .Method("Reset", &Rope::Reset);
}

Rope::~Rope() {
    if (m_system) m_system->UnregisterRope(*this);
}

void Rope::OnEnable() {
    if (PhysicsSystem* system = PhysicsSystem::For(*this)) system->RegisterRope(*this);
}

void Rope::OnDisable() {
    if (m_system) m_system->UnregisterRope(*this);
}

RopeDesc Rope::Desc() const {
    RopeDesc d;
    const Transform* start = m_startAnchor.Get();
    d.start = start ? start->Position() : GetTransform().Position();
    // Negative, NaN and infinite lengths become 0, which stands for the distance between the ends.
    const float rest = std::isfinite(m_restLength) ? std::max(m_restLength, 0.0f) : 0.0f;
    // With no end anchor, a start at (0, 5, 0) and a rest length of 2 put the end at (0, 3, 0); a
    // rest length of 0 puts it at (0, 4.99, 0).
    if (const Transform* end = m_endAnchor.Get()) {
        d.end = end->Position();
    } else {
        // A free end starts hanging below the start.
        d.end = d.start + Vector3(0.0f, -std::max(rest, 0.01f), 0.0f);
    }
    // Two anchors at the same point would give the rope no direction to be laid out in, so the end
    // is lowered a little.
    if (d.end == d.start) d.end += Vector3(0.0f, -0.01f, 0.0f);
    d.segments = std::clamp(m_segmentCount, 1, 1000);
    d.restLength = rest;
    // The comparison is false for NaN too, so NaN falls back to 1 along with zero and negative
    // masses.
    d.mass = m_mass > 0.0f ? m_mass : 1.0f;
    d.iterations = std::clamp(m_solverIterations, 1, 100);
    d.fixStart = true;
    d.fixEnd = m_endAnchor.Get() != nullptr;
    d.layer = std::clamp(GetGameObject().Layer(), 0, 31);
    return d;
}

float Rope::RestLength() const { return m_system ? m_system->Simulation().RopeRestLength(m_handle) : m_restLength; }

float Rope::CalculatedLength() const { return m_system ? m_system->Simulation().RopeLength(m_handle) : 0.0f; }

void Rope::ChangeLength(float restLength) {
    if (!std::isfinite(restLength)) return;
    if (!m_system) {
        m_restLength = std::max(restLength, 0.0f);
        return;
    }
    // m_restLength is left alone here, as RestLength() asks the simulation while the rope is in
    // it.
    m_system->Simulation().ChangeRopeLength(m_handle, restLength);
}

float Rope::Cursor() const { return m_cursor; }

void Rope::SetCursor(float normalisedPosition) {
    // std::clamp would let NaN through, so it is turned away here; infinities are ignored too, not
    // clamped to an end.
    if (!std::isfinite(normalisedPosition)) return;
    m_cursor = std::clamp(normalisedPosition, 0.0f, 1.0f);
    if (m_system) m_system->Simulation().SetRopeCursor(m_handle, m_cursor);
}

void Rope::Reset() {
    if (m_system) m_system->Simulation().ResetRope(m_handle);
}

void Rope::ResetLayout() {
    if (m_system) m_system->Simulation().ResetRope(m_handle, true);
}

void Rope::Freeze(bool frozen) {
    m_frozen = frozen;
    if (m_system) m_system->Simulation().SetRopeSimulated(m_handle, !frozen);
}

std::vector<Vector3> Rope::Points() const {
    std::vector<Vector3> out;
    GetPoints(out);
    return out;
}

void Rope::GetPoints(std::vector<Vector3>& out) const {
    // Cleared before the test, so a rope outside physics yields an empty list and not the caller's
    // old points.
    out.clear();
    if (m_system) m_system->Simulation().RopePoints(m_handle, out);
}

// --- cursor --------------------------------------------------------------------------------

void RopeCursor::Reflect(TypeBuilder<RopeCursor>& t) {
    t.Field("rope", &RopeCursor::m_rope)
        .Field("position", &RopeCursor::m_position)
        .Method("ChangeCursorPosition", &RopeCursor::ChangeCursorPosition)
        .Method("ChangeLength", &RopeCursor::ChangeLength);
}

Rope* RopeCursor::GetRope() const {
    if (Rope* r = m_rope.Get()) return r;
    return GetComponent<Rope>();
}

void RopeCursor::OnEnable() {
    if (Rope* r = GetRope()) r->SetCursor(m_position);
}

void RopeCursor::ChangeCursorPosition(float normalisedPosition) {
    if (!std::isfinite(normalisedPosition)) return;
    m_position = std::clamp(normalisedPosition, 0.0f, 1.0f);
    if (Rope* r = GetRope()) r->SetCursor(m_position);
}

void RopeCursor::ChangeLength(float restLength) {
    if (Rope* r = GetRope()) {
        // The length changes at the rope's own cursor, which a direct SetCursor call may have
        // moved, so this position is set again first.
        r->SetCursor(m_position);
        r->ChangeLength(restLength);
    }
}

}  // namespace eng
