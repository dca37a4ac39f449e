#pragma once
// What contact callbacks and ray casts hand to game code. Every object reference is a Ref, so a
// record kept past a destruction reads as none instead of dangling.
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/physics/PhysicsWorld.h"

namespace eng {

class Collider;
class Rigidbody;

// Whether a query sees trigger colliders; UseGlobal follows Physics::QueriesHitTriggers().
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// A contact as seen by the object receiving the callback: the other collider, its object and
// body, and the contact points, whose normals point from the other collider towards this one.
struct Collision {
    Ref<Collider> collider;      // the other collider
    Ref<GameObject> gameObject;  // the other collider's object
    Ref<Rigidbody> rigidbody;    // the body the other collider belongs to, if any
    Ref<Transform> transform;    // the other body's transform, else the other collider's
    Ref<Collider> thisCollider;  // the collider of the receiving side that touched
    // The other side's velocity minus this side's, both as they were before the step that
    // made the contact (so an impact still shows its speed after the solver stopped it).
    Vector3 relativeVelocity{0.0f};
    std::vector<ContactPoint> contacts;  // empty for exits

    int ContactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int index) const { return contacts.at(static_cast<size_t>(index)); }
};

struct RaycastHit {
    Ref<Collider> collider;
    Ref<Rigidbody> rigidbody;    // the collider's body, if any
    Ref<Transform> transform;    // the body's transform when there is a body, else the collider's
    Ref<GameObject> gameObject;  // the collider's object
    Vector3 point{0.0f};
    Vector3 normal{0.0f};
    float distance = 0.0f;
};

}  // namespace eng
