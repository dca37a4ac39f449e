#pragma once
// The world's physics: owns the PhysicsWorld, keeps it in step with the scene's physics
// components, runs it in the fixed step and delivers contact and trigger callbacks.
//
//   eng::PhysicsSystem physics;   // outlives the world's physics components
//   world.AddSystem(&physics);     // one system per world; remove it before it goes
//
// Components register as they are enabled on active objects and leave when disabled or
// destroyed; components enabled before the system was added join on its first step or query.
// Each fixed step: transforms that changed are pushed to the simulation, the simulation steps
// by the world's fixed delta, dynamic bodies write their poses back to their transforms, then
// OnCollisionEnter/Stay/Exit and OnTriggerEnter/Stay/Exit reach every awake component of the
// objects of both colliders (and of each collider's body object, for compound children, which
// hears each child's contacts on their own). Awake components hear them even while disabled,
// so a callback can enable them. Callbacks may destroy or disable anything, their own object
// included: what is gone by the time its turn comes is skipped.
//
// Queries see the scene as it is now: before each one, transforms that changed since the last
// push are pushed. Grouped static colliders (the suds) that moved or changed size are brought up
// to date only when something can meet them: a query, or a step with a body or a colliding rope
// in the world; until then a soaping frame's thousand growing suds cost Bullet nothing. The tracked transforms (the colliders', the bodies' and their ancestors')
// report their changes to the system's change log, so a push looks only at what changed and
// at what lies under it; a query after no change costs nothing. Static colliders ride their
// parent's frame in the simulation: when only the parent moved (rigidly, under uniform
// scales), the frame moves and the colliders under it are not even looked at.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/physics/PhysicsWorld.h"

namespace eng {

class Collider;
class Rigidbody;
class Rope;

class PhysicsSystem final : public System {
public:
    PhysicsSystem();
    ~PhysicsSystem() override;
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    // The system of the current world, else the most recently created one that still exists.
    static PhysicsSystem* Current();
    // The system of the component's world (none when its world has none).
    static PhysicsSystem* For(const Component& component);
    // Every system that exists, oldest first.
    static const std::vector<PhysicsSystem*>& All();
    // The collider a simulation collider's user value stands for; none once it is gone.
    static Collider* ColliderFromUserValue(uint64_t value);

    PhysicsWorld& Simulation() { return m_world; }
    const PhysicsWorld& Simulation() const { return m_world; }

    // Pushes every transform change since the last push to the simulation.
    void SyncTransforms();
    // Registers the physics components of `world` that are enabled and not yet registered.
    void Adopt(World& world);

    void OnFixedStep(World& world, float dt) override;
    void OnComponentDestroyed(Component& component) override;

    // Counts for tests and tools.
    size_t ColliderCount() const { return m_colliderCount; }
    size_t BodyCount() const { return m_bodyCount; }
    size_t TrackedTransformCount() const { return m_nodes.size(); }

    // Applies the process-wide settings (gravity, layer matrix) kept by Physics.
    void ApplySettings();

private:
    friend class Collider;
    friend class Rigidbody;
    friend class Rope;

    struct Node {
        // What every scan reads first.
        Transform* transform = nullptr;
        GameObject* object = nullptr;
        GameObject* parentObject = nullptr;  // as when tracked; compared, never followed
        int parent = -1;
        uint32_t live = 0;      // entities on this node and below
        uint32_t entities = 0;  // entities on this node
        int layer = 0;
        Vector3 position{0.0f};
        Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
        Vector3 scale{1.0f};
        bool changed = false;       // its world pose changed (itself or anything above)
        bool scaleChanged = false;  // its world scale changed
        bool uniform = true;        // it and everything above scale uniformly
        FrameHandle frame;          // the frame its static child colliders ride
        int firstEntity = -1;
        uint32_t handleIndex = 0, handleGeneration = 0;
        int firstChild = -1, nextSibling = -1;  // the nodes directly below
        // Children that need a look when this node moves rigidly (see Complex); an entry whose
        // child has turned simple since is skipped.
        std::vector<int> complexChildren;
        bool complex = false;  // carries a frame, a body, or a collider that does not ride
        bool inComplexList = false;
        uint32_t visited = 0;  // the push that last looked at it
    };
    enum class Kind : uint8_t { Collider, Body };
    struct Entity {
        Component* component = nullptr;
        Kind kind = Kind::Collider;
        int node = -1;
        int next = -1;          // next entity on the same node
        FrameHandle frame;      // colliders: the frame they were put in
        bool deferred = false;  // its pose waits in m_deferred
    };

    void RegisterCollider(Collider& collider);
    void UnregisterCollider(Collider& collider);
    void RegisterBody(Rigidbody& body);
    // reattach: hand its colliders to a body further up (not from a destructor: the scene may
    // be half torn down then).
    void UnregisterBody(Rigidbody& body, bool reattach = true);
    void RegisterRope(Rope& rope);
    void UnregisterRope(Rope& rope);
    void ColliderShapeChanged(Collider& collider);

    ColliderDesc DescFor(const Collider& collider) const;
    Pose PoseOf(const Transform& t) const;
    Rigidbody* FindBodyFor(const Collider& collider, const Rigidbody* excluding = nullptr) const;
    void Reattach(Collider& collider, const Rigidbody* excluding = nullptr);

    int AddEntity(Component& component, Kind kind);
    void RemoveEntity(int entity);
    int EnsureNode(Transform& t);
    void RebuildNodes();
    void Relink(int node);
    void Scan();
    // Looks at a node whose transform may have changed and, when it did, at what it carries
    // and what lies under it; false when the table is found out of date.
    bool Visit(int node);
    // Whether a rigid move of the node's parent asks anything of the node, kept in the
    // parent's list of such children.
    void RefreshComplexity(int node);
    // `moved`: the node's own local pose changed, so riders of its parent's frame move too.
    void PushEntities(Node& node, bool moved = true);
    // Pushes the poses that waited for something to meet them.
    void FlushDeferred();
    // The frame of the node's parent, created or brought to the parent's pose now; none for
    // roots.
    FrameHandle ParentFrame(int node);
    bool Rides(const Node& node, const Entity& entity) const;
    void PutInParentFrame(int entity);
    void WriteBack();
    void DeliverEvents(World& world);

    PhysicsWorld m_world;
    TransformChangeLog m_changes;  // the tracked transforms report here
    std::vector<TransformChangeLog::Entry> m_changed;
    std::vector<int> m_pending, m_walk;  // reused by every push
    std::vector<int> m_deferred;         // entities whose grouped static pose waits
    uint32_t m_visit = 0;
    std::vector<Node> m_nodes;
    std::unordered_map<uint64_t, int> m_nodeIndex;       // transform handle -> node
    std::unordered_map<uint64_t, FrameHandle> m_frames;  // transform handle -> its frame
    std::vector<Entity> m_entities;
    std::vector<int> m_freeEntities;
    std::vector<int> m_relink;  // reparented leaf nodes found by a scan
    size_t m_garbageNodes = 0;
    bool m_rebuild = false;
    bool m_scanning = false;
    size_t m_colliderCount = 0;
    size_t m_bodyCount = 0;
    std::vector<Rigidbody*> m_bodies;
    std::vector<Rope*> m_ropes;
    World* m_adopted = nullptr;
    std::vector<Ref<Component>> m_callTargets;  // reused while delivering
};

}  // namespace eng
