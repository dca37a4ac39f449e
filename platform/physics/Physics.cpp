/*
 * Answers scene queries and holds the process-wide physics settings. A query finds the current
 * PhysicsSystem, pushes moved transforms into it, asks its simulation, and turns the user values
 * that come back into live colliders. RaycastBatch does the push once, in its constructor, and
 * then reuses the system it found. The settings live in one shared object: a new PhysicsSystem
 * reads gravity and the layer masks from it as it is built, while later changes to those are
 * written both here and to every live system.
 */
#include "platform/physics/Physics.h"

#include <cmath>
#include <optional>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"

namespace eng {

namespace {

// Bit b of masks[a] is set when layers a and b collide. The table is symmetric, so either row
// answers for a pair; the constructor sets every bit, so all layers collide at first.
struct Settings {
    Vector3 gravity{0.0f, -9.81f, 0.0f};
    uint32_t masks[32];
    bool queriesHitTriggers = true;
    Settings() {
        for (uint32_t& m : masks) m = 0xFFFFFFFFu;
    }
};

// Built on first use, so a PhysicsSystem constructed at any point finds the defaults ready.
Settings& TheSettings() {
    static Settings settings;
    return settings;
}

// The static flag limits the warning to one per process, however many queries run without a
// system.
PhysicsSystem* ActiveSystem() {
    PhysicsSystem* s = PhysicsSystem::Current();
    if (!s) {
        static bool told = false;
        if (!told) Log::Warning("Physics: there is no physics system; queries find nothing");
        told = true;
    }
    return s;
}

// UseGlobal is resolved at each query, so a changed setting reaches the next ray, even in a batch
// that already exists.
QueryTriggers Triggers(QueryTriggerInteraction q) {
    if (q == QueryTriggerInteraction::UseGlobal)
        return TheSettings().queriesHitTriggers ? QueryTriggers::Collide : QueryTriggers::Ignore;
    return q == QueryTriggerInteraction::Collide ? QueryTriggers::Collide : QueryTriggers::Ignore;
}

// The user value packs the collider's handle index and generation. When it no longer resolves to a
// live collider, this returns false and leaves `hit` as it was, and callers treat the ray as a
// miss.
bool Fill(const RayHit& r, RaycastHit& hit) {
    Collider* c = PhysicsSystem::ColliderFromUserValue(r.userValue);
    if (!c) return false;
    Rigidbody* body = c->AttachedRigidbody();
    hit.collider = c;
    hit.rigidbody = body;
    hit.transform = body ? &body->GetTransform() : &c->GetTransform();
    hit.gameObject = &c->GetGameObject();
    hit.point = r.point;
    hit.normal = r.normal;
    hit.distance = r.distance;
    return true;
}

// Guards both the index into masks[32] and the shifts of a 32-bit value, where a shift by 32 would
// be undefined.
bool ValidLayer(int layer) { return layer >= 0 && layer < 32; }

}  // namespace

// On a miss `hit` keeps its earlier contents, so read it only after true. The mask converts bit
// for bit: AllLayers (-1) becomes 0xFFFFFFFF, and DefaultRaycastLayers (~4) becomes 0xFFFFFFFB.
bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask, QueryTriggerInteraction triggers) {
    PhysicsSystem* s = ActiveSystem();
    if (!s) return false;
    s->SyncTransforms();
    const std::optional<RayHit> r =
        s->Simulation().Raycast(origin, direction, maxDistance, uint32_t(layerMask), Triggers(triggers));
    return r && Fill(*r, hit);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    RaycastHit hit;
    return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, triggers);
}

// Uses the component's own world, with no fallback to another live system and no warning when
// there is none.
RaycastBatch::RaycastBatch(const Component& component) : m_system(PhysicsSystem::For(component)) {
    if (m_system) m_system->SyncTransforms();
}

bool RaycastBatch::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                           QueryTriggerInteraction triggers) const {
    if (!m_system) return false;
    const std::optional<RayHit> r =
        m_system->Simulation().Raycast(ray.origin, ray.direction, maxDistance, uint32_t(layerMask), Triggers(triggers));
    return r && Fill(*r, hit);
}

// Skips Fill, so no hit record is built for a caller that wants the collider alone.
Collider* RaycastBatch::FirstCollider(const Ray& ray, float maxDistance, int layerMask,
                                      QueryTriggerInteraction triggers) const {
    if (!m_system) return nullptr;
    const std::optional<RayHit> r =
        m_system->Simulation().Raycast(ray.origin, ray.direction, maxDistance, uint32_t(layerMask), Triggers(triggers));
    return r ? PhysicsSystem::ColliderFromUserValue(r->userValue) : nullptr;
}

void RaycastBatch::FirstColliders(const Vector3& origin, const std::vector<Vector3>& directions,
                                  std::vector<Collider*>& colliders, float maxDistance, int layerMask,
                                  QueryTriggerInteraction triggers) const {
    // One main thread: the world's answers go through one buffer that keeps its room.
    static std::vector<std::optional<RayHit>> found;
    // Done before the system check, so the caller gets one entry per direction, all null, even
    // without physics.
    colliders.assign(directions.size(), nullptr);
    if (!m_system) return;
    m_system->Simulation().RaycastFan(origin, directions, maxDistance, uint32_t(layerMask), Triggers(triggers), found);
    for (size_t i = 0; i < found.size(); ++i)
        if (found[i]) colliders[i] = PhysicsSystem::ColliderFromUserValue(found[i]->userValue);
}

// Hits whose collider no longer resolves are dropped; the rest keep the simulation's order.
std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                            int layerMask, QueryTriggerInteraction triggers) {
    std::vector<RaycastHit> out;
    PhysicsSystem* s = ActiveSystem();
    if (!s) return out;
    s->SyncTransforms();
    for (const RayHit& r :
         s->Simulation().RaycastAll(origin, direction, maxDistance, uint32_t(layerMask), Triggers(triggers))) {
        RaycastHit hit;
        if (Fill(r, hit)) out.push_back(hit);
    }
    return out;
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                            QueryTriggerInteraction triggers) {
    return RaycastAll(ray.origin, ray.direction, maxDistance, layerMask, triggers);
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& position, float radius, int layerMask,
                                              QueryTriggerInteraction triggers) {
    std::vector<Collider*> out;
    PhysicsSystem* s = ActiveSystem();
    if (!s) return out;
    s->SyncTransforms();
    for (ColliderHandle h : s->Simulation().OverlapSphere(position, radius, uint32_t(layerMask), Triggers(triggers)))
        if (Collider* c = PhysicsSystem::ColliderFromUserValue(s->Simulation().ColliderUserValue(h))) out.push_back(c);
    return out;
}

// No transform sync here, since the caller supplies both poses; only the scales are read from the
// live transforms. The outputs are zeroed first, so every false return leaves them at zero.
bool Physics::ComputePenetration(const Collider& colliderA, const Vector3& positionA, const Quaternion& rotationA,
                                 const Collider& colliderB, const Vector3& positionB, const Quaternion& rotationB,
                                 Vector3& direction, float& distance) {
    direction = Vector3(0.0f);
    distance = 0.0f;
    PhysicsSystem* s = ActiveSystem();
    if (!s || !colliderA.InPhysics() || !colliderB.InPhysics()) return false;
    // A collider may be registered with another world's system, and its handle means nothing to
    // this simulation.
    if (!s->Simulation().IsValid(colliderA.Handle()) || !s->Simulation().IsValid(colliderB.Handle())) {
        Log::Error("Physics::ComputePenetration: the colliders are not in the current physics world");
        return false;
    }
    Pose a, b;
    a.position = positionA;
    a.rotation = rotationA;
    a.scale = colliderA.GetTransform().LossyScale();
    b.position = positionB;
    b.rotation = rotationB;
    b.scale = colliderB.GetTransform().LossyScale();
    const std::optional<Penetration> p =
        s->Simulation().ComputePenetration(colliderA.Handle(), a, colliderB.Handle(), b);
    if (!p) return false;
    direction = p->direction;
    distance = p->distance;
    return true;
}

Vector3 Physics::ClosestPoint(const Vector3& point, const Collider& collider) { return collider.ClosestPoint(point); }

void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    if (!ValidLayer(layerA) || !ValidLayer(layerB)) {
        Log::Error("Physics::IgnoreLayerCollision: layers must be 0..31, got " + std::to_string(layerA) + " and " +
                   std::to_string(layerB));
        return;
    }
    Settings& s = TheSettings();
    // For layers 2 and 5, bitA is 0x4 and bitB is 0x20: row 2 changes bit 5 and row 5 changes bit
    // 2, which keeps the table symmetric.
    const uint32_t bitA = 1u << uint32_t(layerA), bitB = 1u << uint32_t(layerB);
    if (ignore) {
        s.masks[layerA] &= ~bitB;
        s.masks[layerB] &= ~bitA;
    } else {
        s.masks[layerA] |= bitB;
        s.masks[layerB] |= bitA;
    }
    // LayerCollision is true when the pair collides, so equality with `ignore` means the system
    // holds the opposite of what is wanted. Systems already in the right state are left alone.
    for (PhysicsSystem* system : PhysicsSystem::All())
        if (system->Simulation().LayerCollision(layerA, layerB) == ignore)
            system->Simulation().SetLayerCollision(layerA, layerB, !ignore);
}

// An invalid layer reads as not ignored, without an error.
bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) {
    if (!ValidLayer(layerA) || !ValidLayer(layerB)) return false;
    return (TheSettings().masks[layerA] & (1u << uint32_t(layerB))) == 0;
}

// An invalid layer yields an empty mask, one that collides with nothing.
uint32_t Physics::LayerCollisionMask(int layer) { return ValidLayer(layer) ? TheSettings().masks[layer] : 0u; }

Vector3 Physics::Gravity() { return TheSettings().gravity; }

// Stored as well as pushed, because systems created later take their gravity from the settings.
void Physics::SetGravity(const Vector3& gravity) {
    TheSettings().gravity = gravity;
    for (PhysicsSystem* system : PhysicsSystem::All()) system->Simulation().SetGravity(gravity);
}

bool Physics::QueriesHitTriggers() { return TheSettings().queriesHitTriggers; }
void Physics::SetQueriesHitTriggers(bool hit) { TheSettings().queriesHitTriggers = hit; }

// Asks for the current system directly, so a call without one does nothing and does not use up the
// single warning.
void Physics::SyncTransforms() {
    if (PhysicsSystem* s = PhysicsSystem::Current()) s->SyncTransforms();
}

}  // namespace eng
