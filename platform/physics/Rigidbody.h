#pragma once
// A rigid body. Its colliders are those on its object and on descendants with no nearer body.
// A dynamic body moves by the simulation and writes its pose back to its transform after each
// step; moving the transform of a dynamic body teleports it. A kinematic body follows its
// transform (or MovePosition / MoveRotation) and pushes dynamic bodies out of its way.
// Settings made while the body is not in physics are kept and applied when it enters.
#include "platform/content/Reflection.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/physics/PhysicsWorld.h"

namespace eng {

class PhysicsSystem;

// Axis locks, combinable as bits (the values content files use for "constraints").
namespace RigidbodyConstraints {
constexpr int None = 0;
constexpr int FreezePositionX = 2;
constexpr int FreezePositionY = 4;
constexpr int FreezePositionZ = 8;
constexpr int FreezeRotationX = 16;
constexpr int FreezeRotationY = 32;
constexpr int FreezeRotationZ = 64;
constexpr int FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ;
constexpr int FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ;
constexpr int FreezeAll = FreezePosition | FreezeRotation;
}  // namespace RigidbodyConstraints

class Rigidbody final : public Component {
    ENG_OBJECT_TYPE(Rigidbody)
public:
    static void Reflect(TypeBuilder<Rigidbody>& t);
    ~Rigidbody() override;

    float Mass() const { return m_mass; }
    void SetMass(float mass);
    float Drag() const { return m_drag; }
    void SetDrag(float drag);
    float AngularDrag() const { return m_angularDrag; }
    void SetAngularDrag(float angularDrag);
    bool UseGravity() const { return m_useGravity; }
    void SetUseGravity(bool useGravity);
    bool IsKinematic() const { return m_isKinematic; }
    void SetIsKinematic(bool isKinematic);
    int Constraints() const { return m_constraints; }
    void SetConstraints(int constraints);

    // World-space linear velocity, and angular velocity in radians per second.
    Vector3 Velocity() const;
    void SetVelocity(const Vector3& velocity);
    Vector3 AngularVelocity() const;
    void SetAngularVelocity(const Vector3& angularVelocity);

    // The body's pose in the simulation (its transform's pose until the body is in physics).
    Vector3 Position() const;
    Quaternion Rotation() const;

    // Force and Acceleration act during the next step only; Impulse and VelocityChange at once.
    // A body not in physics ignores them.
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    // Kinematic bodies travel to the pose during the next step (pushing what is in the way) and
    // their transform follows after it; dynamic bodies are placed there at once.
    void MovePosition(const Vector3& position);
    void MoveRotation(const Quaternion& rotation);

    bool IsSleeping() const;
    void WakeUp();

    bool InPhysics() const { return static_cast<bool>(m_handle); }
    BodyHandle Handle() const { return m_handle; }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsSystem;
    BodyDesc Desc() const;
    void ApplyConstraints();

    float m_mass = 1.0f;
    float m_drag = 0.0f;
    float m_angularDrag = 0.05f;
    bool m_useGravity = true;
    bool m_isKinematic = false;
    int m_constraints = RigidbodyConstraints::None;
    Vector3 m_velocity{0.0f};  // kept while not in physics
    Vector3 m_angularVelocity{0.0f};

    PhysicsSystem* m_system = nullptr;
    BodyHandle m_handle;
    int m_entity = -1;
    bool m_moveQueued = false;  // a kinematic MovePosition/MoveRotation awaits the step
    Vector3 m_preStepVelocity{0.0f};
};

}  // namespace eng
