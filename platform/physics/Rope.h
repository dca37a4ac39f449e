#pragma once
// A simulated rope between two anchors (a hose line, a cable). The rope is made when the
// component is enabled, from the start anchor's position (else its own object's) to the end
// anchor's (else hanging straight down by the rest length); an end without an anchor hangs
// free. Anchored ends follow their transforms every physics step. Length changes add or remove
// rope at the cursor, a normalised position along the rope (0 = start, 1 = end).
#include <vector>

#include "platform/content/Reflection.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/physics/PhysicsWorld.h"

namespace eng {

class PhysicsSystem;

class Rope final : public Component {
    ENG_OBJECT_TYPE(Rope)
public:
    static void Reflect(TypeBuilder<Rope>& t);
    ~Rope() override;

    Transform* StartAnchor() const { return m_startAnchor.Get(); }
    void SetStartAnchor(Transform* anchor) { m_startAnchor = anchor; }
    Transform* EndAnchor() const { return m_endAnchor.Get(); }
    void SetEndAnchor(Transform* anchor) { m_endAnchor = anchor; }
    // Segment count and mass take effect when the rope is next made (enabled).
    int SegmentCount() const { return m_segmentCount; }
    void SetSegmentCount(int count) { m_segmentCount = count; }

    // The sum of the segments' rest lengths (the authored value while not simulated).
    float RestLength() const;
    // The sum of the simulated segments' current lengths.
    float CalculatedLength() const;
    // Changes the rest length, adding or removing rope at the cursor.
    void ChangeLength(float restLength);
    float Cursor() const;
    void SetCursor(float normalisedPosition);
    // Back to the layout and rest length the rope was made with, at rest.
    void Reset();
    // Back to the layout the rope was made with, at rest, keeping its current length.
    void ResetLayout();
    // A frozen rope stops simulating and keeps its current shape.
    void Freeze(bool frozen);
    bool IsFrozen() const { return m_frozen; }

    // The rope's points from start to end, in world space.
    std::vector<Vector3> Points() const;
    void GetPoints(std::vector<Vector3>& out) const;

    bool InPhysics() const { return static_cast<bool>(m_handle); }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsSystem;
    RopeDesc Desc() const;

    Ref<Transform> m_startAnchor;
    Ref<Transform> m_endAnchor;
    int m_segmentCount = 16;
    float m_restLength = 0.0f;  // 0: the distance between the ends when made
    float m_mass = 1.0f;
    int m_solverIterations = 8;
    float m_cursor = 1.0f;
    bool m_frozen = false;

    PhysicsSystem* m_system = nullptr;
    RopeHandle m_handle;
};

// A handle on a rope's length cursor, for content that refers to the cursor on its own.
class RopeCursor final : public Component {
    ENG_OBJECT_TYPE(RopeCursor)
public:
    static void Reflect(TypeBuilder<RopeCursor>& t);

    // The rope it works on: the "rope" field, else a Rope on the same object.
    Rope* GetRope() const;
    void SetRope(Rope* rope) { m_rope = rope; }
    float NormalizedPosition() const { return m_position; }
    void ChangeCursorPosition(float normalisedPosition);
    void ChangeLength(float restLength);

    void OnEnable() override;

private:
    Ref<Rope> m_rope;
    float m_position = 1.0f;
};

}  // namespace eng
