/*
 * Keeps a body's settings in members and mirrors them into the physics simulation while the
 * component is registered there. OnEnable hands the body to a PhysicsSystem; OnDisable and the
 * destructor withdraw it. A non-null m_system is the sign that m_handle may be used, so methods
 * test it before touching the simulation. Setters store first and forward second, which lets
 * changes made outside physics wait in the members. Velocities and pose are read from the
 * simulation while registered, because its steps change them.
 */
#include "platform/physics/Rigidbody.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/physics/PhysicsSystem.h"

namespace eng {

ENG_DEFINE_TYPE(Rigidbody, Component)

void Rigidbody::Reflect(TypeBuilder<Rigidbody>& t) {
    t.Field("mass", &Rigidbody::m_mass)
        .Field("drag", &Rigidbody::m_drag)
        .Field("angularDrag", &Rigidbody::m_angularDrag)
        .Field("useGravity", &Rigidbody::m_useGravity)
        .Field("isKinematic", &Rigidbody::m_isKinematic)
        .Field("constraints", &Rigidbody::m_constraints)
        .Method("WakeUp", &Rigidbody::WakeUp);
}

Rigidbody::~Rigidbody() {
    if (m_system) m_system->UnregisterBody(*this, false);
}

void Rigidbody::OnEnable() {
    // For() can return null, and the body then stays out of physics with its settings held in the
    // members.
    if (PhysicsSystem* system = PhysicsSystem::For(*this)) system->RegisterBody(*this);
}

void Rigidbody::OnDisable() {
    if (m_system) m_system->UnregisterBody(*this);
}

BodyDesc Rigidbody::Desc() const {
    BodyDesc d;
    // Zero, negative, NaN and infinite masses become 1e-7, so the simulation gets a positive
    // finite mass: 2.5 passes through, -3 gives 1e-7. m_mass is not changed, so Mass() still
    // returns -3.
    d.mass = m_mass > 0.0f && std::isfinite(m_mass) ? m_mass : 1e-7f;
    d.isKinematic = m_isKinematic;
    d.useGravity = m_useGravity;
    d.velocity = m_velocity;
    d.angularVelocity = m_angularVelocity;
    d.drag = m_drag;
    d.angularDrag = m_angularDrag;
    return d;
}

void Rigidbody::ApplyConstraints() {
    if (!m_system) return;
    using namespace RigidbodyConstraints;
    // A set bit gives factor 0 (locked), a clear one 1 (free). Constraints of 66, FreezePositionX
    // | FreezeRotationZ, give linear {0, 1, 1} and angular {1, 1, 0}.
    auto free = [&](int bit) { return (m_constraints & bit) ? 0.0f : 1.0f; };
    m_system->Simulation().SetBodyMotionFactors(m_handle,
                                                {free(FreezePositionX), free(FreezePositionY), free(FreezePositionZ)},
                                                {free(FreezeRotationX), free(FreezeRotationY), free(FreezeRotationZ)});
}

void Rigidbody::SetMass(float mass) {
    m_mass = mass;
    // Goes through Desc() so that a mass changed later gets the same fallback as one in the body's
    // description.
    if (m_system) m_system->Simulation().SetBodyMass(m_handle, Desc().mass);
}

void Rigidbody::SetDrag(float drag) {
    m_drag = drag;
    // The simulation takes both drags in one call, so the unchanged one is sent along.
    if (m_system) m_system->Simulation().SetBodyDrag(m_handle, m_drag, m_angularDrag);
}

void Rigidbody::SetAngularDrag(float angularDrag) {
    m_angularDrag = angularDrag;
    if (m_system) m_system->Simulation().SetBodyDrag(m_handle, m_drag, m_angularDrag);
}

void Rigidbody::SetUseGravity(bool useGravity) {
    m_useGravity = useGravity;
    if (m_system) m_system->Simulation().SetBodyUseGravity(m_handle, useGravity);
}

void Rigidbody::SetIsKinematic(bool isKinematic) {
    if (m_isKinematic == isKinematic) return;
    m_isKinematic = isKinematic;
    // A move queued under the old mode must not carry over to the new one.
    m_moveQueued = false;
    if (!m_system) return;
    // The body leaves from where its object is now.
    m_system->SyncTransforms();
    m_system->Simulation().SetBodyKinematic(m_handle, isKinematic);
}

void Rigidbody::SetConstraints(int constraints) {
    m_constraints = constraints;
    ApplyConstraints();
}

Vector3 Rigidbody::Velocity() const { return m_system ? m_system->Simulation().BodyVelocity(m_handle) : m_velocity; }

void Rigidbody::SetVelocity(const Vector3& velocity) {
    m_velocity = velocity;
    if (m_system) m_system->Simulation().SetBodyVelocity(m_handle, velocity);
}

Vector3 Rigidbody::AngularVelocity() const {
    return m_system ? m_system->Simulation().BodyAngularVelocity(m_handle) : m_angularVelocity;
}

void Rigidbody::SetAngularVelocity(const Vector3& angularVelocity) {
    m_angularVelocity = angularVelocity;
    if (m_system) m_system->Simulation().SetBodyAngularVelocity(m_handle, angularVelocity);
}

Vector3 Rigidbody::Position() const {
    if (!m_system) return GetTransform().Position();
    // Syncing first lets transforms moved since the last sync reach the body; without it the pose
    // read back could be stale.
    m_system->SyncTransforms();
    return m_system->Simulation().BodyPosition(m_handle);
}

Quaternion Rigidbody::Rotation() const {
    if (!m_system) return GetTransform().Rotation();
    m_system->SyncTransforms();
    return m_system->Simulation().BodyRotation(m_handle);
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    if (m_system) m_system->Simulation().AddForce(m_handle, force, mode);
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    if (m_system) m_system->Simulation().AddTorque(m_handle, torque, mode);
}

void Rigidbody::MovePosition(const Vector3& position) {
    if (!m_system) {
        GetTransform().SetPosition(position);
        return;
    }
    m_system->SyncTransforms();
    PhysicsWorld& w = m_system->Simulation();
    // MoveBody takes a whole pose, so the body's present rotation is passed back in with the new
    // position.
    w.MoveBody(m_handle, position, w.BodyRotation(m_handle));
    m_moveQueued = true;
}

void Rigidbody::MoveRotation(const Quaternion& rotation) {
    if (!m_system) {
        GetTransform().SetRotation(rotation);
        return;
    }
    m_system->SyncTransforms();
    PhysicsWorld& w = m_system->Simulation();
    w.MoveBody(m_handle, w.BodyPosition(m_handle), rotation);
    m_moveQueued = true;
}

bool Rigidbody::IsSleeping() const { return m_system && m_system->Simulation().IsSleeping(m_handle); }

void Rigidbody::WakeUp() {
    if (m_system) m_system->Simulation().WakeUp(m_handle);
}

}  // namespace eng
