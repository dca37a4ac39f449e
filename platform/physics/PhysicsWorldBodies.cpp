// Rigid bodies: a compound of their solid colliders, mass, velocity, forces, sleep.
#include "platform/physics/PhysicsWorldImpl.h"

namespace eng {

// Keeps Bullet rigid bodies in step with records reached through handles. Creating a body or
// switching it to kinematic ends in RebuildBody, which gathers the solid collider shapes into a
// compound, has ApplyMass turn the description into mass, flags, gravity and damping, and puts the
// body back into the world. The mass, gravity and drag setters store the raw value in the
// description, so a later ApplyMass repeats it. Changes to static geometry collect in one dirty
// box, which WakeDirty uses up by waking sleeping dynamic bodies within 0.05 of it. Calls with a
// stale handle do nothing or return a neutral value.
void PhysicsWorld::Impl::WakeDirty() {
    if (!dirty) return;
    dirty = false;
    const btVector3 pad(0.05f, 0.05f, 0.05f);
    for (BodyRec& b : bodies) {
        if (!b.alive || b.desc.isKinematic || b.rigid->isActive()) continue;
        btVector3 mn, mx;
        b.rigid->getCollisionShape()->getAabb(b.rigid->getWorldTransform(), mn, mx);
        if (TestAabbAgainstAabb2(mn - pad, mx + pad, dirtyMin, dirtyMax)) b.rigid->activate(true);
    }
}

// Pushes the description into Bullet and can be repeated at will. A dynamic body is woken as a
// side effect, so callers must not reach this for changes that mean nothing. Mass has to be set
// before gravity, because setGravity turns the acceleration into a force using the current inverse
// mass.
void PhysicsWorld::Impl::ApplyMass(BodyRec& b) {
    btRigidBody& r = *b.rigid;
    if (b.desc.isKinematic) {
        r.setCollisionFlags(r.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Mass zero gives an infinite-mass body that contacts cannot push. DISABLE_DEACTIVATION
        // keeps it from falling asleep while it is being moved by hand.
        r.setMassProps(0.0f, btVector3(0, 0, 0));
        r.forceActivationState(DISABLE_DEACTIVATION);
        r.setLinearVelocity(btVector3(0, 0, 0));
        r.setAngularVelocity(btVector3(0, 0, 0));
    } else {
        r.setCollisionFlags(r.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        const float mass = std::max(b.desc.mass, kMinMass);
        // Without children there is no extent to derive inertia from, so this fallback stays: mass
        // 2 gives inertia 2 about each axis. With children, the compound replaces it with the
        // inertia of a box around them.
        btVector3 inertia(mass, mass, mass);
        if (!b.children.empty()) b.compound->calculateLocalInertia(mass, inertia);
        r.setMassProps(mass, inertia);
        // setMassProps changes the local inverse inertia; the world-space tensor has to be
        // recomputed from it before torques use it.
        r.updateInertiaTensor();
        // A body that was kinematic still has DISABLE_DEACTIVATION, which plain setActivationState
        // refuses to leave. Without the forced change it could not sleep again.
        if (r.getActivationState() == DISABLE_DEACTIVATION) r.forceActivationState(ACTIVE_TAG);
        r.activate(true);
    }
    if (b.desc.useGravity) {
        // The flag decides whether addRigidBody overwrites the body's gravity with the world's.
        // With gravity off it must be set, or re-entering the world would bring gravity back.
        r.setFlags(r.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        r.setGravity(ToBt(gravity));
    } else {
        r.setFlags(r.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        r.setGravity(btVector3(0, 0, 0));
    }
    r.setDamping(std::clamp(b.desc.drag, 0.0f, 1.0f), std::clamp(b.desc.angularDrag, 0.0f, 1.0f));
}

// Collects the body's solid colliders into a fresh compound and re-enters the world, so
// the broadphase forgets pairs made with the old shape.
void PhysicsWorld::Impl::RebuildBody(uint32_t index) {
    BodyRec& b = bodies[index];
    if (b.inWorld) {
        world.removeRigidBody(b.rigid.get());
        b.inWorld = false;
    }
    auto compound = std::make_unique<btCompoundShape>(true, int(b.colliders.size()));
    b.children.clear();
    b.layerBits = 0;
    b.concaveChildren = 0;
    for (uint32_t ci : b.colliders) {
        ColliderRec& c = colliders[ci];
        // Cleared before the filter, so a disabled or trigger collider does not keep a child index
        // into the previous compound.
        c.child = -1;
        if (!c.desc.enabled || c.desc.isTrigger) continue;
        const btTransform local = MakeTransform(c.localPosition, c.localRotation) *
                                  btTransform(btQuaternion::getIdentity(), ToBt(c.built.offset));
        // The compound borrows the shape and the collider keeps ownership. A collider's shape may
        // therefore be freed only after the compound holding it has been replaced.
        compound->addChildShape(local, c.built.shape.get());
        // Child index and position in b.children are the same number, counted over solid enabled
        // colliders. If the second of three is a trigger, the children are 0 and 1 and the trigger
        // stays at -1.
        c.child = int(b.children.size());
        b.children.push_back(ci);
        b.layerBits |= LayerBit(c.desc.layer);
        if (c.built.concave) ++b.concaveChildren;
    }
    b.maskBits = MaskOf(b.layerBits);
    // The rigid body is pointed at the new shape before the next line frees the old compound. The
    // btEmptyShape stands in when nothing solid is attached, since a rigid body needs some shape.
    b.rigid->setCollisionShape(b.children.empty() ? static_cast<btCollisionShape*>(b.empty.get()) : compound.get());
    b.compound = std::move(compound);
    ApplyMass(b);
    // The group bits are the union of the children's layers, and the mask of -1 accepts every
    // group. The layer masks are not applied by this call; their union is kept in maskBits.
    world.addRigidBody(b.rigid.get(), int(b.layerBits), -1);
    b.inWorld = true;
    SyncTriggers(b);
}

// Brings attached colliders that have their own collision object to the body's current pose. Solid
// ones move with the compound and are skipped, having no object in the world.
void PhysicsWorld::Impl::SyncTriggers(BodyRec& b) {
    for (uint32_t ci : b.colliders) {
        ColliderRec& c = colliders[ci];
        if (!c.inWorld) continue;
        c.object->setWorldTransform(ShapeTransform(c));
        c.object->setInterpolationWorldTransform(c.object->getWorldTransform());
        world.updateSingleAabb(c.object.get());
    }
}

// Unites the masks of the layers present: with layers 0 and 2 set, the result is layerMasks[0] |
// layerMasks[2]. No layers give 0.
uint32_t PhysicsWorld::Impl::MaskOf(uint32_t layerBits) const {
    uint32_t mask = 0;
    for (int l = 0; l < 32; ++l)
        if (layerBits & LayerBit(l)) mask |= layerMasks[l];
    return mask;
}

// Reuses a freed slot if there is one, otherwise grows the list. The reference into the list is
// taken after the growth, which could move the records.
BodyHandle PhysicsWorld::CreateBody(const BodyDesc& desc, const Pose& pose) {
    Impl& w = *m_impl;
    uint32_t index;
    if (!w.freeBodies.empty()) {
        index = w.freeBodies.back();
        w.freeBodies.pop_back();
    } else {
        index = uint32_t(w.bodies.size());
        w.bodies.emplace_back();
    }
    Impl::BodyRec& b = w.bodies[index];
    b.alive = true;
    b.desc = desc;
    b.empty = std::make_unique<btEmptyShape>();
    // The construction inertia is left at zero; RebuildBody below sets mass and inertia through
    // ApplyMass before the body enters the world.
    btRigidBody::btRigidBodyConstructionInfo info(std::max(desc.mass, kMinMass), nullptr, b.empty.get());
    b.rigid = std::make_unique<btRigidBody>(info);
    b.rigid->setUserIndex(KindBody);
    b.rigid->setUserIndex2(int(index));
    const btTransform t = MakeTransform(pose.position, pose.rotation);
    b.rigid->setWorldTransform(t);
    // Starting with both poses equal keeps a kinematic body from getting a velocity out of the
    // distance between the origin and its first pose.
    b.rigid->setInterpolationWorldTransform(t);
    w.RebuildBody(index);
    if (!desc.isKinematic) {
        b.rigid->setLinearVelocity(ToBt(desc.velocity));
        b.rigid->setAngularVelocity(ToBt(desc.angularVelocity));
    }
    return w.BodyHandleOf(index);
}

// Tears down in a fixed order: detach the colliders while the body can still give their poses,
// take the body out of the world, free it, then register the colliders as statics. Working from a
// copy of the list matters because the body's own list is cleared halfway.
void PhysicsWorld::DestroyBody(BodyHandle body) {
    Impl& w = *m_impl;
    Impl::BodyRec* b = w.Get(body);
    if (!b) return;
    // Its colliders stay behind as static colliders at their current world poses.
    const std::vector<uint32_t> attached = b->colliders;
    for (uint32_t ci : attached) {
        Impl::ColliderRec& c = w.colliders[ci];
        const btTransform t = w.ColliderTransform(c);
        w.Unregister(c);
        c.body = 0;
        c.child = -1;
        w.SetStaticWorldPose(c, t);
    }
    if (b->inWorld) {
        // Marked while the body still has its shape and pose, so that bodies resting on it wake up
        // once it is gone.
        w.MarkDirty(*b->rigid);
        w.world.removeRigidBody(b->rigid.get());
    }
    b->inWorld = false;
    b->colliders.clear();
    b->children.clear();
    b->rigid.reset();
    b->compound.reset();
    for (uint32_t ci : attached) {
        // With no body left, a mesh that was forced to its hull can return to its triangles. The
        // replaced shape lives until the end of this iteration.
        BuiltShape old = w.RefreshShape(w.colliders[ci], false);
        w.Register(ci);
    }
    b->alive = false;
    // Handles given out earlier carry the previous generation and so no longer match when the slot
    // is reused.
    ++b->generation;
    w.freeBodies.push_back(body.index);
}

bool PhysicsWorld::IsValid(BodyHandle body) const { return m_impl->Get(body) != nullptr; }

void PhysicsWorld::SetBodyPose(BodyHandle body, glm::vec3 position, glm::quat rotation) {
    Impl& w = *m_impl;
    Impl::BodyRec* b = w.Get(body);
    if (!b) return;
    const btTransform t = MakeTransform(position, rotation);
    b->rigid->setWorldTransform(t);
    // A teleport: no velocity is derived from the jump.
    b->rigid->setInterpolationWorldTransform(t);
    if (!b->desc.isKinematic) b->rigid->activate(true);
    if (b->inWorld) w.world.updateSingleAabb(b->rigid.get());
    w.SyncTriggers(*b);
}

// For a kinematic body, the gap between the interpolation pose and the new pose becomes velocity
// in the next step, so it can push and carry others. A dynamic body is teleported instead.
void PhysicsWorld::MoveBody(BodyHandle body, glm::vec3 position, glm::quat rotation) {
    Impl& w = *m_impl;
    Impl::BodyRec* b = w.Get(body);
    if (!b) return;
    if (!b->desc.isKinematic) {
        SetBodyPose(body, position, rotation);
        return;
    }
    // Leaving the interpolation pose behind lets the step derive the kinematic velocity.
    b->rigid->setWorldTransform(MakeTransform(position, rotation));
    if (b->inWorld) w.world.updateSingleAabb(b->rigid.get());
    w.SyncTriggers(*b);
}

glm::vec3 PhysicsWorld::BodyPosition(BodyHandle body) const {
    const Impl::BodyRec* b = m_impl->Get(body);
    return b ? ToGlm(b->rigid->getWorldTransform().getOrigin()) : glm::vec3(0.0f);
}

glm::quat PhysicsWorld::BodyRotation(BodyHandle body) const {
    const Impl::BodyRec* b = m_impl->Get(body);
    return b ? ToGlm(b->rigid->getWorldTransform().getRotation()) : glm::quat(1, 0, 0, 0);
}

// The description keeps the value as given and ApplyMass raises it to kMinMass for Bullet, so
// BodyMass may report less than the mass simulated.
void PhysicsWorld::SetBodyMass(BodyHandle body, float mass) {
    Impl::BodyRec* b = m_impl->Get(body);
    if (!b) return;
    b->desc.mass = mass;
    m_impl->ApplyMass(*b);
}

float PhysicsWorld::BodyMass(BodyHandle body) const {
    const Impl::BodyRec* b = m_impl->Get(body);
    return b ? b->desc.mass : 0.0f;
}

void PhysicsWorld::SetBodyKinematic(BodyHandle body, bool kinematic) {
    Impl& w = *m_impl;
    Impl::BodyRec* b = w.Get(body);
    if (!b || b->desc.isKinematic == kinematic) return;
    b->desc.isKinematic = kinematic;
    // Whether non-convex meshes may stay concave depends on this.
    std::vector<BuiltShape> old;
    for (uint32_t ci : b->colliders) old.push_back(w.RefreshShape(w.colliders[ci], false));
    w.RebuildBody(body.index);
}

bool PhysicsWorld::BodyKinematic(BodyHandle body) const {
    const Impl::BodyRec* b = m_impl->Get(body);
    return b && b->desc.isKinematic;
}

// Going through ApplyMass also wakes a dynamic body, so one asleep in mid-air starts to fall when
// gravity is turned on.
void PhysicsWorld::SetBodyUseGravity(BodyHandle body, bool useGravity) {
    Impl::BodyRec* b = m_impl->Get(body);
    if (!b) return;
    b->desc.useGravity = useGravity;
    m_impl->ApplyMass(*b);
}

bool PhysicsWorld::BodyUseGravity(BodyHandle body) const {
    const Impl::BodyRec* b = m_impl->Get(body);
    return b && b->desc.useGravity;
}

// Ignored for kinematic bodies, whose velocity comes from MoveBody. A zero velocity does not wake
// a sleeping body.
void PhysicsWorld::SetBodyVelocity(BodyHandle body, glm::vec3 velocity) {
    Impl::BodyRec* b = m_impl->Get(body);
    if (!b || b->desc.isKinematic) return;
    b->rigid->setLinearVelocity(ToBt(velocity));
    if (glm::dot(velocity, velocity) > 0.0f) b->rigid->activate(true);
}

glm::vec3 PhysicsWorld::BodyVelocity(BodyHandle body) const {
    const Impl::BodyRec* b = m_impl->Get(body);
    return b ? ToGlm(b->rigid->getLinearVelocity()) : glm::vec3(0.0f);
}

void PhysicsWorld::SetBodyAngularVelocity(BodyHandle body, glm::vec3 angularVelocity) {
    Impl::BodyRec* b = m_impl->Get(body);
    if (!b || b->desc.isKinematic) return;
    b->rigid->setAngularVelocity(ToBt(angularVelocity));
    if (glm::dot(angularVelocity, angularVelocity) > 0.0f) b->rigid->activate(true);
}

glm::vec3 PhysicsWorld::BodyAngularVelocity(BodyHandle body) const {
    const Impl::BodyRec* b = m_impl->Get(body);
    return b ? ToGlm(b->rigid->getAngularVelocity()) : glm::vec3(0.0f);
}

// Drag 3 is stored as 3 but reaches Bullet as 1, the same clamp ApplyMass uses.
void PhysicsWorld::SetBodyDrag(BodyHandle body, float drag, float angularDrag) {
    Impl::BodyRec* b = m_impl->Get(body);
    if (!b) return;
    b->desc.drag = drag;
    b->desc.angularDrag = angularDrag;
    b->rigid->setDamping(std::clamp(drag, 0.0f, 1.0f), std::clamp(angularDrag, 0.0f, 1.0f));
}

// The factors live in the rigid body, not in the description. They survive RebuildBody because it
// keeps the same btRigidBody. Linear (1, 0, 1) stops forces and impulses from moving the body
// along y.
void PhysicsWorld::SetBodyMotionFactors(BodyHandle body, glm::vec3 linear, glm::vec3 angular) {
    Impl::BodyRec* b = m_impl->Get(body);
    if (!b) return;
    b->rigid->setLinearFactor(ToBt(glm::clamp(linear, 0.0f, 1.0f)));
    b->rigid->setAngularFactor(ToBt(glm::clamp(angular, 0.0f, 1.0f)));
}

void PhysicsWorld::AddForce(BodyHandle body, glm::vec3 force, ForceMode mode) {
    Impl::BodyRec* b = m_impl->Get(body);
    if (!b || b->desc.isKinematic) return;
    btRigidBody& r = *b->rigid;
    const btVector3 f = ToBt(force);
    switch (mode) {
        // Bullet clears accumulated forces at the end of every step, so these last one step.
        case ForceMode::Force: r.applyCentralForce(f); break;
        // Scaled by the same clamped mass that Bullet divides by, so the mass cancels:
        // acceleration 3 on mass 2 applies force 6.
        case ForceMode::Acceleration: r.applyCentralForce(f * btScalar(std::max(b->desc.mass, kMinMass))); break;
        case ForceMode::Impulse: r.applyCentralImpulse(f); break;
        case ForceMode::VelocityChange: r.setLinearVelocity(r.getLinearVelocity() + f); break;
    }
    r.activate(true);
}

void PhysicsWorld::AddTorque(BodyHandle body, glm::vec3 torque, ForceMode mode) {
    Impl::BodyRec* b = m_impl->Get(body);
    if (!b || b->desc.isKinematic) return;
    btRigidBody& r = *b->rigid;
    const btVector3 t = ToBt(torque);
    switch (mode) {
        case ForceMode::Force: r.applyTorque(t); break;
        // Torque is inertia times angular acceleration, and Bullet stores the inverse tensor,
        // hence the inversion. With inertia 4 about an axis, an acceleration of 2 needs torque 8.
        case ForceMode::Acceleration: r.applyTorque(r.getInvInertiaTensorWorld().inverse() * t); break;
        case ForceMode::Impulse: r.applyTorqueImpulse(t); break;
        case ForceMode::VelocityChange: r.setAngularVelocity(r.getAngularVelocity() + t); break;
    }
    r.activate(true);
}

void PhysicsWorld::WakeUp(BodyHandle body) {
    Impl::BodyRec* b = m_impl->Get(body);
    if (b) b->rigid->activate(true);
}

// A body that merely wants to deactivate still counts as awake. Kinematic bodies do not report
// sleep, as ApplyMass disables deactivation for them.
bool PhysicsWorld::IsSleeping(BodyHandle body) const {
    const Impl::BodyRec* b = m_impl->Get(body);
    return b && b->rigid->getActivationState() == ISLAND_SLEEPING;
}

// Lists attached triggers and disabled colliders too, not just the compound's children.
std::vector<ColliderHandle> PhysicsWorld::BodyColliders(BodyHandle body) const {
    std::vector<ColliderHandle> out;
    const Impl::BodyRec* b = m_impl->Get(body);
    if (!b) return out;
    for (uint32_t ci : b->colliders) out.push_back(m_impl->HandleOf(ci));
    return out;
}

}  // namespace eng
