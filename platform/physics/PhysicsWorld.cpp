// The world as a whole: gravity, the step and the layer matrix.
#include "platform/physics/PhysicsWorldImpl.h"

#include "platform/core/Log.h"

namespace eng {

void UseRecycledBulletMemory();

// The comma operator runs UseRecycledBulletMemory first, so it has finished before Impl's
// constructor creates anything.
PhysicsWorld::PhysicsWorld() : m_impl((UseRecycledBulletMemory(), std::make_unique<Impl>())) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::SetGravity(glm::vec3 gravity) {
    m_impl->SetGravity(gravity);
    // Bullet keeps a gravity per rigid body, so live bodies need the new value too; those with
    // useGravity off are left as they are.
    for (Impl::BodyRec& b : m_impl->bodies)
        if (b.alive && b.desc.useGravity) b.rigid->setGravity(ToBt(gravity));
}

glm::vec3 PhysicsWorld::Gravity() const { return m_impl->gravity; }

void PhysicsWorld::Step(float dt) {
    Impl& w = *m_impl;
    // Cleared before dt is checked, so a rejected step still drops undrained events.
    w.events.clear();
    // The negated comparison also catches NaN, which would pass a plain dt <= 0 test.
    if (!(dt > 0.0f) || !std::isfinite(dt)) return;
    for (Impl::RopeRec& r : w.ropes)
        if (r.alive && r.simulated) w.ApplyAnchors(r);
    w.FlushGroups();
    w.WakeDirty();
    // Zero sub-steps: exactly one step of dt, the caller owns the fixed-step loop.
    w.world.stepSimulation(dt, 0, dt);
    // Runs on the poses the step has just produced, and before contacts are gathered.
    for (Impl::BodyRec& b : w.bodies)
        if (b.alive && !b.desc.isKinematic) w.SyncTriggers(b);
    for (Impl::RopeRec& r : w.ropes)
        if (r.alive && r.simulated) w.ApplyAnchors(r);
    w.GatherContacts();
}

void PhysicsWorld::SetLayerCollision(int layerA, int layerB, bool collide) {
    if (!ValidLayer(layerA) || !ValidLayer(layerB)) {
        Log::Error("PhysicsWorld: SetLayerCollision: layer out of range");
        return;
    }
    Impl& w = *m_impl;
    // Both masks change together to stay symmetric: for layers 3 and 5, mask 3 changes bit 5 and
    // mask 5 changes bit 3.
    if (collide) {
        w.layerMasks[layerA] |= LayerBit(layerB);
        w.layerMasks[layerB] |= LayerBit(layerA);
    } else {
        w.layerMasks[layerA] &= ~LayerBit(layerB);
        w.layerMasks[layerB] &= ~LayerBit(layerA);
    }
    // Re-entering every object makes the broadphase filter its pairs again.
    for (uint32_t i = 1; i < w.colliders.size(); ++i) w.Unregister(w.colliders[i]);
    // Bodies are rebuilt while no collider is registered; slot 0 is skipped because index 0 means
    // an empty handle.
    for (uint32_t i = 1; i < w.bodies.size(); ++i)
        if (w.bodies[i].alive) w.RebuildBody(i);
    for (uint32_t i = 1; i < w.colliders.size(); ++i) w.Register(i);
    for (Impl::RopeRec& r : w.ropes)
        if (r.alive && r.simulated) {
            w.world.removeSoftBody(r.soft.get());
            // The group is the rope's layer bit; the mask -1 has every bit set, so it excludes no
            // group itself.
            w.world.addSoftBody(r.soft.get(), int(LayerBit(r.desc.layer)), -1);
        }
}

bool PhysicsWorld::LayerCollision(int layerA, int layerB) const {
    if (!ValidLayer(layerA) || !ValidLayer(layerB)) return false;
    return (m_impl->layerMasks[layerA] & LayerBit(layerB)) != 0;
}

uint32_t PhysicsWorld::LayerCollisionMask(int layer) const {
    return ValidLayer(layer) ? m_impl->layerMasks[layer] : 0u;
}

}  // namespace eng
