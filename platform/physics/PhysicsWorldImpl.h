#pragma once
// The physics world's private half: the records behind the handles and the helpers the files
// of each concept share (bodies, colliders, contacts, queries, ropes). Only those files include
// it; it is the one place besides them that names Bullet types.
#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletSoftBody/btSoftBody.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "platform/physics/PhysicsWorld.h"

namespace eng {
namespace physics_world {

// What a Bullet collision object stands for, kept in its user index; the record index is in
// user index 2.
enum ObjectKind : int { KindNone = 0, KindCollider = 1, KindBody = 2, KindRope = 3, KindGroup = 4 };

constexpr float kMinMass = 1e-7f;
constexpr float kMaxRayDistance = 1e5f;
constexpr float kMinRopeLink = 1e-3f;

inline btVector3 ToBt(glm::vec3 v) { return btVector3(v.x, v.y, v.z); }
inline glm::vec3 ToGlm(const btVector3& v) { return glm::vec3(float(v.x()), float(v.y()), float(v.z())); }
inline btQuaternion ToBt(glm::quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline glm::quat ToGlm(const btQuaternion& q) {
    return glm::quat(float(q.w()), float(q.x()), float(q.y()), float(q.z()));
}
inline btTransform MakeTransform(glm::vec3 position, glm::quat rotation) {
    return btTransform(ToBt(glm::normalize(rotation)), ToBt(position));
}
inline bool ValidLayer(int layer) { return layer >= 0 && layer < 32; }
inline uint32_t LayerBit(int layer) { return 1u << uint32_t(layer); }

// A collider's shape at one scale, with the buffers a triangle mesh reads from.
struct BuiltShape {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
    std::vector<btScalar> meshVertices;
    std::vector<int> meshIndices;
    glm::vec3 offset{0.0f};  // the scaled centre, in the collider's rotated frame
    glm::vec3 scale{1.0f};
    bool concave = false;
    bool forcedConvex = false;
};

// Builds the shape of `desc` at `scale`; `forceConvex` turns a triangle mesh into its hull.
BuiltShape BuildShape(const ColliderDesc& desc, glm::vec3 scale, bool forceConvex);
// Spheres and boxes change size without a new shape; false for the others.
bool ResizeInPlace(BuiltShape& built, const ColliderDesc& desc, glm::vec3 scale);
// Whether a static collider of this shape can be a child of its frame's group.
inline bool Groupable(ShapeType type) { return type == ShapeType::Sphere || type == ShapeType::Box; }

// A group's compound, whose bounds are taken from its children's tree in one step rather than
// by visiting every child.
struct GroupShape : btCompoundShape {
    GroupShape() : btCompoundShape(true, 0) {}
    void TakeBoundsFromTree() {
        const btDbvt* tree = getDynamicAabbTree();
        if (tree && tree->m_root) {
            m_localAabbMin = tree->m_root->volume.Mins();
            m_localAabbMax = tree->m_root->volume.Maxs();
        } else {
            m_localAabbMin = m_localAabbMax = btVector3(0, 0, 0);
        }
    }
};

// The dynamics world, except that static colliders and groups are left out of the per-step
// bounds refresh: their bounds change only through the world's own calls, which refresh them
// there, so unmoved statics settle into the broadphase's fixed tree.
class SteppedWorld : public btSoftRigidDynamicsWorld {
public:
    using btSoftRigidDynamicsWorld::btSoftRigidDynamicsWorld;
    void updateAabbs() override {
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btCollisionObject* o = m_collisionObjects[i];
            const int kind = o->getUserIndex();
            if (kind == KindGroup || (kind == KindCollider && !o->isKinematicObject())) continue;
            if (m_forceUpdateAllAabbs || o->isActive()) updateSingleAabb(o);
        }
    }
};

}  // namespace physics_world

using namespace physics_world;

struct PhysicsWorld::Impl {
    struct ColliderRec {
        uint32_t generation = 1;
        bool alive = false;
        ColliderDesc desc;
        // World pose while static; for attached colliders the offset from the body is used.
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
        uint32_t body = 0;
        glm::vec3 localPosition{0.0f};
        glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
        BuiltShape built;
        // Static spheres and boxes are children of their frame's group; other static colliders
        // and triggers are objects of their own; the other attached colliders are children of
        // their body's compound shape.
        std::unique_ptr<btCollisionObject> object;
        int child = -1;
        bool inWorld = false;
        // While static, position and rotation are relative to this frame.
        uint32_t frame = 0;
        uint32_t group = 0;  // 0: not in a group
        int groupChild = -1;
    };

    // A reference that static colliders ride: moving it moves them all at the cost of one.
    struct FrameRec {
        uint32_t generation = 1;
        bool alive = false;
        btTransform pose = btTransform::getIdentity();
        std::vector<uint32_t> groups;  // one per layer in use
        std::vector<uint32_t> loose;   // static colliders of their own objects
    };

    // The grouped static colliders of one frame and layer: one Bullet object over a compound.
    struct GroupRec {
        bool alive = false;
        uint32_t frame = 0;
        int layer = 0;
        std::unique_ptr<GroupShape> compound;
        std::unique_ptr<btCollisionObject> object;
        std::vector<uint32_t> children;  // compound child index -> collider
        // Compound child index -> the child's bounding sphere in the frame (centre, radius), side
        // by side for a fan's sweep over every child.
        std::vector<btVector4> spheres;
        bool inWorld = false;
        bool boundsDirty = false;
    };

    struct BodyRec {
        uint32_t generation = 1;
        bool alive = false;
        BodyDesc desc;
        std::unique_ptr<btRigidBody> rigid;
        std::unique_ptr<btCompoundShape> compound;
        std::unique_ptr<btEmptyShape> empty;
        std::vector<uint32_t> colliders;  // every attached collider
        std::vector<uint32_t> children;   // compound child index -> collider
        uint32_t layerBits = 0;
        uint32_t maskBits = 0;
        int concaveChildren = 0;
        bool inWorld = false;
    };

    struct RopeRec {
        uint32_t generation = 1;
        bool alive = false;
        RopeDesc desc;
        std::unique_ptr<btSoftBody> soft;
        std::vector<glm::vec3> initialPositions;
        std::vector<float> initialRest;
        std::vector<float> rest;
        glm::vec3 anchorStart{0.0f};
        glm::vec3 anchorEnd{0.0f};
        float cursor = 1.0f;
        bool simulated = true;
    };

    struct PairData {
        ColliderHandle a;
        ColliderHandle b;
        bool trigger = false;
        std::vector<ContactPoint> points;
    };

    struct PairFilter : btOverlapFilterCallback {
        const Impl* impl = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            // Two static objects never meet. Moving statics (suds on a turning object) meet
            // each other's bounds all the time, so this is answered before anything is looked up.
            const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
            const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
            // (Kinematic bodies carry the static flag too, through their zero mass.)
            if (o0->isStaticObject() && o1->isStaticObject() && !o0->isKinematicObject() && !o1->isKinematicObject())
                return false;
            return impl->PairAllowed(static_cast<const btCollisionObject*>(p0->m_clientObject),
                                     static_cast<const btCollisionObject*>(p1->m_clientObject));
        }
    };

    // Bullet's default pools hold 4,096 contact manifolds and 4,096 collision algorithms, built
    // (and so paged in) up front: about 4 MiB for a scene that has a few dozen contacts. Past a
    // pool's end Bullet allocates through the recycling allocator, so a larger scene only pays
    // its first use of each extra block.
    static btDefaultCollisionConstructionInfo SmallPools() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 128;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 128;
        return info;
    }
    btSoftBodyRigidBodyCollisionConfiguration config{SmallPools()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    SteppedWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    uint32_t layerMasks[32];

    std::vector<ColliderRec> colliders;
    std::vector<BodyRec> bodies;
    std::vector<RopeRec> ropes;
    std::vector<FrameRec> frames;
    std::vector<GroupRec> groups;
    std::vector<uint32_t> freeColliders, freeBodies, freeRopes, freeFrames, freeGroups;
    mutable std::vector<const btDbvtNode*> rayStack;  // reused by every ray through a group
    // Reused by every fan: the rays in angle order, their angles, their distances to beat, and
    // the rays turned into a group's frame.
    mutable std::vector<int> fanOrder;
    mutable std::vector<float> fanAngles, fanSorted, fanBest;
    mutable std::vector<btVector3> fanLocal;
    mutable std::vector<glm::vec3> fanUnit;
    std::vector<float> ropeWeights;  // reused by ChangeRopeLength

    // Bounds of solid static colliders that moved, appeared or went away since the last step:
    // Bullet never wakes a sleeping body for a static change, so Step does.
    btVector3 dirtyMin{0, 0, 0}, dirtyMax{0, 0, 0};
    bool dirty = false;

    std::vector<PairData> previousPairs;
    std::unordered_map<uint64_t, size_t> previousIndex;
    std::deque<ContactEvent> events;

    Impl() {
        for (uint32_t& m : layerMasks) m = 0xFFFFFFFFu;
        colliders.emplace_back();
        bodies.emplace_back();
        ropes.emplace_back();
        frames.emplace_back();
        frames[0].alive = true;  // the world's own frame, never moved
        groups.emplace_back();
        rayStack.reserve(128);
        filter.impl = this;
        world.getPairCache()->setOverlapFilterCallback(&filter);
        // Poses only change through this class, which refreshes the bounds it moves.
        world.setForceUpdateAllAabbs(false);
        // Find pairs once per step instead of at every move: statics that follow a turning
        // object move by the thousand between steps, and queries never read pairs.
        broadphase.m_deferedcollide = true;
        SetGravity(gravity);
    }

    ~Impl() {
        for (RopeRec& r : ropes)
            if (r.soft && r.simulated) world.removeSoftBody(r.soft.get());
        for (BodyRec& b : bodies)
            if (b.inWorld) world.removeRigidBody(b.rigid.get());
        for (ColliderRec& c : colliders)
            if (c.inWorld) world.removeCollisionObject(c.object.get());
        for (GroupRec& g : groups)
            if (g.inWorld) world.removeCollisionObject(g.object.get());
    }

    void SetGravity(glm::vec3 g) {
        gravity = g;
        world.setGravity(ToBt(g));
        world.getWorldInfo().m_gravity = ToBt(g);
    }

    // --- lookup ---
    ColliderRec* Get(ColliderHandle h) {
        if (h.index == 0 || h.index >= colliders.size()) return nullptr;
        ColliderRec& c = colliders[h.index];
        return c.alive && c.generation == h.generation ? &c : nullptr;
    }
    const ColliderRec* Get(ColliderHandle h) const { return const_cast<Impl*>(this)->Get(h); }
    BodyRec* Get(BodyHandle h) {
        if (h.index == 0 || h.index >= bodies.size()) return nullptr;
        BodyRec& b = bodies[h.index];
        return b.alive && b.generation == h.generation ? &b : nullptr;
    }
    const BodyRec* Get(BodyHandle h) const { return const_cast<Impl*>(this)->Get(h); }
    RopeRec* Get(RopeHandle h) {
        if (h.index == 0 || h.index >= ropes.size()) return nullptr;
        RopeRec& r = ropes[h.index];
        return r.alive && r.generation == h.generation ? &r : nullptr;
    }
    const RopeRec* Get(RopeHandle h) const { return const_cast<Impl*>(this)->Get(h); }
    FrameRec* Get(FrameHandle h) {
        if (h.index == 0 || h.index >= frames.size()) return nullptr;
        FrameRec& f = frames[h.index];
        return f.alive && f.generation == h.generation ? &f : nullptr;
    }
    const FrameRec* Get(FrameHandle h) const { return const_cast<Impl*>(this)->Get(h); }

    ColliderHandle HandleOf(uint32_t index) const { return ColliderHandle{index, colliders[index].generation}; }
    BodyHandle BodyHandleOf(uint32_t index) const { return BodyHandle{index, bodies[index].generation}; }

    // --- transforms ---
    btTransform BodyTransform(const BodyRec& b) const { return b.rigid->getWorldTransform(); }

    btTransform ColliderTransform(const ColliderRec& c) const {
        if (c.body != 0) return BodyTransform(bodies[c.body]) * MakeTransform(c.localPosition, c.localRotation);
        if (c.frame != 0) return frames[c.frame].pose * MakeTransform(c.position, c.rotation);
        return MakeTransform(c.position, c.rotation);
    }

    // Static colliders keep their pose relative to their frame.
    void SetStaticWorldPose(ColliderRec& c, const btTransform& worldPose) {
        const btTransform local = c.frame != 0 ? frames[c.frame].pose.inverseTimes(worldPose) : worldPose;
        c.position = ToGlm(local.getOrigin());
        c.rotation = ToGlm(local.getRotation());
    }
    void SetStaticWorldPose(ColliderRec& c, glm::vec3 position, glm::quat rotation) {
        if (c.frame == 0) {
            c.position = position;
            c.rotation = glm::normalize(rotation);
        } else {
            SetStaticWorldPose(c, MakeTransform(position, rotation));
        }
    }
    // The bounding sphere of a grouped collider in its frame: centre and radius.
    btVector4 GroupChildSphere(const ColliderRec& c) const;
    // The child transform of a grouped collider, in its frame.
    btTransform GroupChildTransform(const ColliderRec& c) const {
        return MakeTransform(c.position, c.rotation) * btTransform(btQuaternion::getIdentity(), ToBt(c.built.offset));
    }

    btTransform ShapeTransform(const ColliderRec& c) const {
        return ColliderTransform(c) * btTransform(btQuaternion::getIdentity(), ToBt(c.built.offset));
    }

    bool NeedsConvex(const ColliderRec& c) const {
        return c.body != 0 && !c.desc.isTrigger && !bodies[c.body].desc.isKinematic;
    }

    // --- registration ---
    bool OwnsObject(const ColliderRec& c) const { return c.body == 0 || c.desc.isTrigger; }

    // Rebuilds the shape if its scale or convexity no longer fits; returns the old one, which
    // must outlive the body rebuild that stops referencing it.
    BuiltShape RefreshShape(ColliderRec& c, bool force);
    void MarkDirty(const btCollisionObject& o);
    void MarkBounds(const btVector3& mn, const btVector3& mx);
    void MarkStaticChange(const ColliderRec& c);
    void Unregister(ColliderRec& c);
    void Register(uint32_t index);
    // Grouped colliders: joining and leaving their frame's group for their layer.
    void JoinGroup(uint32_t index);
    void LeaveGroup(ColliderRec& c);
    // Brings the bounds of groups whose children moved or changed size up to date.
    void FlushGroups() const;
    void MoveFrame(uint32_t frame, const btTransform& pose);

    // --- bodies ---
    void WakeDirty();
    void ApplyMass(BodyRec& b);
    // Collects the body's solid colliders into a fresh compound and re-enters the world, so
    // the broadphase forgets pairs made with the old shape.
    void RebuildBody(uint32_t index);
    void SyncTriggers(BodyRec& b);
    uint32_t MaskOf(uint32_t layerBits) const;

    // Takes a collider out of whatever it belongs to, applies `change`, and puts it back.
    template <typename Change>
    void Modify(uint32_t index, Change change) {
        ColliderRec& c = colliders[index];
        const uint32_t oldBody = c.body;
        Unregister(c);
        change(c);
        BuiltShape old = RefreshShape(c, false);
        if (oldBody != 0 && oldBody != c.body) RebuildBody(oldBody);
        if (c.body != 0) RebuildBody(c.body);
        Register(index);
        (void)old;
    }

    // --- contacts ---
    void ForgetPairs(uint32_t index);
    static uint64_t PairKey(uint32_t a, uint32_t b) { return (uint64_t(a) << 32) | b; }

    // --- filtering ---
    struct Side {
        int kind = KindNone;
        uint32_t index = 0;
        uint32_t layers = 0;
        uint32_t masks = 0;
        uint32_t body = 0;
        bool hasBody = false;
        bool dynamic = false;
        bool trigger = false;
    };
    Side Describe(const btCollisionObject* o) const;
    bool PairAllowed(const btCollisionObject* o0, const btCollisionObject* o1) const;
    // The collider a contact or ray hit on `o` belongs to; 0 when there is none.
    uint32_t Resolve(const btCollisionObject* o, int partId, int index, const btVector3& worldPoint) const;
    void GatherContacts();

    // --- queries ---
    struct RayCallback;
    struct OverlapCallback;
    bool PrepareRay(RayCallback& cb, glm::vec3 origin, glm::vec3 direction, float maxDistance, uint32_t layerMask,
                    QueryTriggers triggers) const;
    bool QueryAccepts(uint32_t collider, uint32_t layerMask, QueryTriggers triggers) const;
    bool QueryMayHit(const btCollisionObject* o, uint32_t layerMask, QueryTriggers triggers) const;
    // The nearest hit among grouped colliders, in closed form for spheres and boxes, nearest
    // nodes first; `best` is the distance to beat and becomes the hit's.
    bool RaycastGroups(glm::vec3 origin, glm::vec3 direction, float& best, uint32_t layerMask, QueryTriggers triggers,
                       RayHit& hit) const;
    // The same for a flat fan (see RaycastFan): `best` per ray, in, and hits where they improve.
    void RaycastFanGroups(glm::vec3 origin, const glm::vec3& normal, const std::vector<glm::vec3>& directions,
                          uint32_t layerMask, QueryTriggers triggers, std::vector<std::optional<RayHit>>& hits) const;

    // --- ropes ---
    void ApplyRest(RopeRec& r);
    void ApplyAnchors(RopeRec& r);
};

}  // namespace eng
