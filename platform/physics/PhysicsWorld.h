#pragma once
// The engine's physics world: bodies, colliders, contacts, queries and ropes over Bullet.
//
// Everything is addressed by generation-checked handles, so a handle to something removed
// resolves to nothing instead of dangling. Each collider carries a user value the component
// layer uses to map results back to its own objects. No Bullet type appears here.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace eng {

// A generation-checked handle to one kind of the world's objects; the kind is part of the type,
// so a body's handle never passes for a collider's. Index 0 is none.
template <class Kind>
struct PhysicsHandle {
    uint32_t index = 0;
    uint32_t generation = 0;
    explicit operator bool() const { return index != 0; }
    friend bool operator==(PhysicsHandle a, PhysicsHandle b) {
        return a.index == b.index && a.generation == b.generation;
    }
};
using ColliderHandle = PhysicsHandle<struct ColliderKind>;
using BodyHandle = PhysicsHandle<struct BodyKind>;
using FrameHandle = PhysicsHandle<struct FrameKind>;
using RopeHandle = PhysicsHandle<struct RopeKind>;

// A world pose. Scale is applied to the collider's shape (its sizes and centre).
struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
};

enum class ShapeType { Sphere, Box, Capsule, Mesh };

// Everything that describes a collider. Use the factories for the common cases.
struct ColliderDesc {
    ShapeType type = ShapeType::Sphere;
    glm::vec3 center{0.0f};           // in the collider's local space, before scale
    float radius = 0.5f;              // sphere, capsule
    glm::vec3 halfExtents{0.5f};      // box
    float height = 2.0f;              // capsule: full height, caps included
    int axis = 1;                     // capsule: 0 = x, 1 = y, 2 = z
    std::vector<glm::vec3> vertices;  // mesh, local space
    std::vector<uint32_t> indices;    // mesh, three per triangle
    bool convex = false;              // mesh: use the convex hull of the vertices

    int layer = 0;  // 0..31
    std::string tag;
    bool isTrigger = false;
    bool enabled = true;
    uint64_t userValue = 0;

    static ColliderDesc Sphere(float radius, glm::vec3 center = glm::vec3(0.0f));
    static ColliderDesc Box(glm::vec3 halfExtents, glm::vec3 center = glm::vec3(0.0f));
    static ColliderDesc Capsule(float radius, float height, int axis = 1, glm::vec3 center = glm::vec3(0.0f));
    static ColliderDesc Mesh(std::vector<glm::vec3> vertices, std::vector<uint32_t> indices, bool convex = false);
};

struct BodyDesc {
    float mass = 1.0f;
    bool isKinematic = false;
    bool useGravity = true;
    glm::vec3 velocity{0.0f};
    glm::vec3 angularVelocity{0.0f};  // radians per second
    float drag = 0.0f;                // linear damping
    float angularDrag = 0.05f;
};

enum class ForceMode {
    Force,           // mass-dependent, for one step
    Acceleration,    // mass-independent, for one step
    Impulse,         // mass-dependent, at once
    VelocityChange,  // mass-independent, at once
};

// Whether scene queries see trigger colliders.
enum class QueryTriggers { Collide, Ignore };

struct RayHit {
    ColliderHandle collider;
    uint64_t userValue = 0;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
};

struct ContactPoint {
    glm::vec3 point{0.0f};    // midway between the two surfaces
    glm::vec3 normal{0.0f};   // unit, from B's surface towards A
    float separation = 0.0f;  // negative while penetrating
};

enum class ContactEventType { CollisionEnter, CollisionStay, CollisionExit, TriggerEnter, TriggerStay, TriggerExit };

// One pair's event of the last step. For trigger events, A is the trigger (when both are
// triggers, A is simply the first of the pair). Pairs need a body on at least one side, and a
// solid pair needs a dynamic one; removed or disabled colliders end their pairs silently.
// Contact state is per collider, so the children of a compound body report on their own.
struct ContactEvent {
    ContactEventType type = ContactEventType::CollisionEnter;
    ColliderHandle a;
    ColliderHandle b;
    uint64_t userValueA = 0;
    uint64_t userValueB = 0;
    std::vector<ContactPoint> points;  // empty for exit events

    // The same event seen from B: colliders swapped, normals reversed.
    ContactEvent Flipped() const;
};

struct Penetration {
    glm::vec3 direction{0.0f};  // move A along this to separate it from B
    float distance = 0.0f;      // by this much
};

enum class RopeEnd { Start, End };

struct RopeDesc {
    glm::vec3 start{0.0f};
    glm::vec3 end{1.0f, 0.0f, 0.0f};
    int segments = 16;
    float restLength = 0.0f;  // 0: the distance between start and end
    float mass = 1.0f;        // whole rope
    bool fixStart = true;     // anchored ends follow SetRopeAnchor; free ends hang
    bool fixEnd = true;
    int iterations = 8;    // position solver iterations per step
    int layer = 0;         // for collision with colliders
    bool collide = false;  // whether the rope's nodes collide with solid colliders
};

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // --- world ---
    void SetGravity(glm::vec3 gravity);
    glm::vec3 Gravity() const;
    // Runs one fixed step of dt seconds, then gathers the step's contact events (events of the
    // step before that were not drained are dropped).
    void Step(float dt);

    // Layer collision matrix (symmetric). Pairs whose layers may not collide neither collide
    // nor report. Everything collides with everything at first.
    void SetLayerCollision(int layerA, int layerB, bool collide);
    bool LayerCollision(int layerA, int layerB) const;
    // The bit mask of layers that `layer` collides with.
    uint32_t LayerCollisionMask(int layer) const;

    // --- bodies ---
    BodyHandle CreateBody(const BodyDesc& desc, const Pose& pose);
    // Removes the body; its colliders stay where they are, as static colliders.
    void DestroyBody(BodyHandle body);
    bool IsValid(BodyHandle body) const;

    // Teleports the body (and its colliders); for kinematic bodies this is the way to follow
    // their objects' transforms each step. Scale is ignored (it belongs to the colliders).
    void SetBodyPose(BodyHandle body, glm::vec3 position, glm::quat rotation);
    // Kinematic bodies: moves towards the pose during the next step, with the velocity that
    // takes, so dynamic bodies in the way are pushed rather than overlapped.
    void MoveBody(BodyHandle body, glm::vec3 position, glm::quat rotation);
    glm::vec3 BodyPosition(BodyHandle body) const;
    glm::quat BodyRotation(BodyHandle body) const;

    void SetBodyMass(BodyHandle body, float mass);
    float BodyMass(BodyHandle body) const;
    void SetBodyKinematic(BodyHandle body, bool kinematic);
    bool BodyKinematic(BodyHandle body) const;
    void SetBodyUseGravity(BodyHandle body, bool useGravity);
    bool BodyUseGravity(BodyHandle body) const;
    void SetBodyVelocity(BodyHandle body, glm::vec3 velocity);
    glm::vec3 BodyVelocity(BodyHandle body) const;
    void SetBodyAngularVelocity(BodyHandle body, glm::vec3 angularVelocity);
    glm::vec3 BodyAngularVelocity(BodyHandle body) const;
    void SetBodyDrag(BodyHandle body, float drag, float angularDrag);
    // Per-axis factors on the body's motion: 0 freezes a world axis, 1 leaves it free.
    void SetBodyMotionFactors(BodyHandle body, glm::vec3 linear, glm::vec3 angular);
    // Forces and accelerations last for the next step only; impulses act at once.
    void AddForce(BodyHandle body, glm::vec3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(BodyHandle body, glm::vec3 torque, ForceMode mode = ForceMode::Force);
    void WakeUp(BodyHandle body);
    bool IsSleeping(BodyHandle body) const;
    std::vector<ColliderHandle> BodyColliders(BodyHandle body) const;

    // --- colliders ---
    // A collider with no body is static (it can still be moved with SetColliderPose). With a
    // body it becomes part of that body, keeping its current offset from the body's pose.
    ColliderHandle CreateCollider(const ColliderDesc& desc, const Pose& pose, BodyHandle body = {});
    void DestroyCollider(ColliderHandle collider);
    bool IsValid(ColliderHandle collider) const;
    // A static sphere or box in its frame's group: it meets only bodies and colliding ropes.
    bool IsGroupedStatic(ColliderHandle collider) const;
    // Whether a step can meet grouped static colliders: a body or a colliding rope is in the world.
    bool StaticsMayBeMet() const;

    // For attached colliders this changes the offset from the body.
    void SetColliderPose(ColliderHandle collider, const Pose& pose);
    Pose ColliderPose(ColliderHandle collider) const;
    // Attaches a static collider to a body, or detaches it with an empty body handle.
    void AttachCollider(ColliderHandle collider, BodyHandle body);
    BodyHandle ColliderBody(ColliderHandle collider) const;

    void SetColliderEnabled(ColliderHandle collider, bool enabled);
    bool ColliderEnabled(ColliderHandle collider) const;
    void SetColliderTrigger(ColliderHandle collider, bool isTrigger);
    bool ColliderTrigger(ColliderHandle collider) const;
    void SetColliderLayer(ColliderHandle collider, int layer);
    int ColliderLayer(ColliderHandle collider) const;
    void SetColliderTag(ColliderHandle collider, std::string tag);
    std::string ColliderTag(ColliderHandle collider) const;
    void SetColliderUserValue(ColliderHandle collider, uint64_t value);
    uint64_t ColliderUserValue(ColliderHandle collider) const;
    // Replaces the shape (type, sizes, centre, mesh); layer, tag, flags and user value stay.
    void SetColliderShape(ColliderHandle collider, const ColliderDesc& shape);
    ShapeType ColliderShapeType(ColliderHandle collider) const;
    // World-space bounds.
    void ColliderBounds(ColliderHandle collider, glm::vec3& min, glm::vec3& max) const;

    // --- frames ---
    // A frame is a moving reference for static colliders (the suds on a turning object): a
    // static collider in a frame keeps its pose relative to the frame when the frame moves, so
    // moving a frame costs the same for a thousand colliders as for one. Static colliders start
    // in the world's frame; poses passed in and read back stay world poses.
    FrameHandle CreateFrame(glm::vec3 position, glm::quat rotation);
    // Its colliders stay where they are, in the world's frame.
    void DestroyFrame(FrameHandle frame);
    bool IsValid(FrameHandle frame) const;
    void SetFramePose(FrameHandle frame, glm::vec3 position, glm::quat rotation);
    // Puts a collider in a frame (an empty handle: the world's), keeping its world pose. The
    // frame applies while the collider has no body.
    void SetColliderFrame(ColliderHandle collider, FrameHandle frame);
    FrameHandle ColliderFrame(ColliderHandle collider) const;

    // --- events ---
    // Takes the next event of the last step. Events whose colliders were removed or disabled
    // since are skipped, so removing things while draining is safe.
    bool PollEvent(ContactEvent& event);
    size_t PendingEventCount() const;

    // --- queries ---
    std::optional<RayHit> Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                  uint32_t layerMask = 0xFFFFFFFFu,
                                  QueryTriggers triggers = QueryTriggers::Collide) const;
    // Every collider the ray meets, nearest first.
    // A flat fan of rays from one origin (every direction in one plane, spanning less than a
    // half turn, as a hose's spray): each ray's nearest hit, exactly as Raycast would give it,
    // in `hits` (one entry per direction, reused between calls). Grouped statics are culled by
    // the fan's plane once and each is tried only against the rays within its angle; rays that
    // are not such a fan are cast one by one.
    void RaycastFan(glm::vec3 origin, const std::vector<glm::vec3>& directions, float maxDistance, uint32_t layerMask,
                    QueryTriggers triggers, std::vector<std::optional<RayHit>>& hits) const;
    std::vector<RayHit> RaycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                   uint32_t layerMask = 0xFFFFFFFFu,
                                   QueryTriggers triggers = QueryTriggers::Collide) const;
    // The point of the collider nearest to `point`; a point inside a convex collider is its
    // own answer. Mesh colliders answer with the nearest point on their surface.
    glm::vec3 ClosestPoint(ColliderHandle collider, glm::vec3 point) const;
    // Whether A and B overlap at the given poses, and how to move A out of B.
    std::optional<Penetration> ComputePenetration(ColliderHandle a, const Pose& poseA, ColliderHandle b,
                                                  const Pose& poseB) const;
    // The same at the colliders' current poses.
    std::optional<Penetration> ComputePenetration(ColliderHandle a, ColliderHandle b) const;
    std::vector<ColliderHandle> OverlapSphere(glm::vec3 center, float radius, uint32_t layerMask = 0xFFFFFFFFu,
                                              QueryTriggers triggers = QueryTriggers::Collide) const;

    // --- ropes ---
    RopeHandle CreateRope(const RopeDesc& desc);
    void DestroyRope(RopeHandle rope);
    bool IsValid(RopeHandle rope) const;
    // Moves an anchored end; it stays there until moved again.
    void SetRopeAnchor(RopeHandle rope, RopeEnd end, glm::vec3 position);
    // Sum of the segments' rest lengths.
    float RopeRestLength(RopeHandle rope) const;
    // Sum of the simulated segments' current lengths.
    float RopeLength(RopeHandle rope) const;
    // Back to the layout and rest length the rope was created with, at rest.
    // `keepLength`: the nodes go back to their first layout, the rest lengths stay as they are.
    void ResetRope(RopeHandle rope, bool keepLength = false);
    // Where along the rope (0 = start, 1 = end) length changes add or remove rope.
    void SetRopeCursor(RopeHandle rope, float normalisedPosition);
    float RopeCursor(RopeHandle rope) const;
    // Changes the rest length to `restLength`, adding or removing rope at the cursor.
    void ChangeRopeLength(RopeHandle rope, float restLength);
    std::vector<glm::vec3> RopePoints(RopeHandle rope) const;
    // The same into `out`, reusing its memory (empty when the rope is gone).
    void RopePoints(RopeHandle rope, std::vector<glm::vec3>& out) const;
    // A rope that is not simulated keeps its points and lengths but takes no part in steps.
    void SetRopeSimulated(RopeHandle rope, bool simulated);
    bool RopeSimulated(RopeHandle rope) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace eng
