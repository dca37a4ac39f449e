#pragma once
// Scene queries and process-wide physics settings, over the current world's PhysicsSystem.
// Queries see colliders where their transforms are now. Without a physics system they find
// nothing (logged once).
#include <limits>
#include <vector>

#include "platform/core/Math.h"
#include "platform/physics/Collision.h"

namespace eng {

class Collider;
class Component;
class PhysicsSystem;

class Physics {
public:
    static constexpr int IgnoreRaycastLayer = 1 << 2;
    static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
    static constexpr int AllLayers = ~0;
    static constexpr float Infinity = std::numeric_limits<float>::infinity();

    // The first collider the ray meets within maxDistance on the layers of layerMask.
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance = Infinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = Infinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Infinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Ray& ray, float maxDistance = Infinity, int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Every collider the ray meets, nearest first.
    static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                              float maxDistance = Infinity, int layerMask = DefaultRaycastLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = Infinity,
                                              int layerMask = DefaultRaycastLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Colliders touching or inside the sphere. The pointers are valid until something is
    // destroyed; keep Refs to hold on to them.
    static std::vector<Collider*> OverlapSphere(const Vector3& position, float radius, int layerMask = AllLayers,
                                                QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Whether the two colliders overlap when their transforms are at the given poses (their
    // scales stay as they are), and the direction and distance to move A by to separate them.
    static bool ComputePenetration(const Collider& colliderA, const Vector3& positionA, const Quaternion& rotationA,
                                   const Collider& colliderB, const Vector3& positionB, const Quaternion& rotationB,
                                   Vector3& direction, float& distance);
    // The point of `collider` nearest to `point`, as Collider::ClosestPoint.
    static Vector3 ClosestPoint(const Vector3& point, const Collider& collider);

    // The layer collision matrix. Pairs of ignored layers neither collide nor report.
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);

    static Vector3 Gravity();
    static void SetGravity(const Vector3& gravity);
    // Whether queries see triggers when they ask with UseGlobal (default true).
    static bool QueriesHitTriggers();
    static void SetQueriesHitTriggers(bool hit);

    // Pushes pending transform changes to the simulation now (queries and steps do it anyway).
    static void SyncTransforms();

    // Process-wide settings every PhysicsSystem applies (used by PhysicsSystem).
    static uint32_t LayerCollisionMask(int layer);
};

// Rays against one world's scene as it stands when the batch is made: moved transforms reach the
// simulation once, not before every ray, so a fan of rays in a frame costs one push. A collider
// that leaves the simulation meanwhile (disabled, destroyed) is gone at once; one that moves or
// shrinks keeps its old place until the next push.
class RaycastBatch {
public:
    // The physics of `component`'s world (a world without one: every ray misses).
    explicit RaycastBatch(const Component& component);
    // As Physics::Raycast.
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Physics::Infinity,
                 int layerMask = Physics::DefaultRaycastLayers,
                 QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) const;
    // Only the collider the ray meets first, for a caller that needs nothing else of the hit
    // (valid until something is destroyed), or none.
    Collider* FirstCollider(const Ray& ray, float maxDistance = Physics::Infinity,
                            int layerMask = Physics::DefaultRaycastLayers,
                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) const;
    // A flat fan of rays from one origin, every direction in one plane (a hose's spray): the
    // collider each ray meets first, or none, as FirstCollider would give them one by one, in
    // one query (much cheaper for many rays). `colliders` is reused between calls.
    void FirstColliders(const Vector3& origin, const std::vector<Vector3>& directions,
                        std::vector<Collider*>& colliders, float maxDistance = Physics::Infinity,
                        int layerMask = Physics::DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) const;

private:
    PhysicsSystem* m_system;
};

}  // namespace eng
