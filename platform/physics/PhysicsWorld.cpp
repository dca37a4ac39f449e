#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_map>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletSoftBody/btSoftBodyHelpers.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>

#include "platform/core/Log.h"

namespace eng {

namespace {

// What a Bullet collision object stands for, kept in its user index; the record index is in
// user index 2.
enum ObjectKind : int { KindNone = 0, KindCollider = 1, KindBody = 2, KindRope = 3 };

constexpr float kMinMass = 1e-7f;
constexpr float kMaxRayDistance = 1e5f;
constexpr float kMinRopeLink = 1e-3f;

btVector3 ToBt(glm::vec3 v) { return btVector3(v.x, v.y, v.z); }
glm::vec3 ToGlm(const btVector3& v) { return glm::vec3(float(v.x()), float(v.y()), float(v.z())); }
btQuaternion ToBt(glm::quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
glm::quat ToGlm(const btQuaternion& q) {
    return glm::quat(float(q.w()), float(q.x()), float(q.y()), float(q.z()));
}
btTransform MakeTransform(glm::vec3 position, glm::quat rotation) {
    return btTransform(ToBt(glm::normalize(rotation)), ToBt(position));
}
bool ValidLayer(int layer) { return layer >= 0 && layer < 32; }
uint32_t LayerBit(int layer) { return 1u << uint32_t(layer); }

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

BuiltShape BuildShape(const ColliderDesc& desc, glm::vec3 scale, bool forceConvex) {
    BuiltShape built;
    built.scale = scale;
    built.forcedConvex = forceConvex;
    const glm::vec3 s = glm::abs(scale);
    built.offset = desc.center * scale;
    const float maxScale = std::max(s.x, std::max(s.y, s.z));
    switch (desc.type) {
    case ShapeType::Sphere:
        built.shape = std::make_unique<btSphereShape>(std::max(desc.radius * maxScale, 1e-4f));
        break;
    case ShapeType::Box:
        built.shape = std::make_unique<btBoxShape>(ToBt(glm::max(desc.halfExtents * s, glm::vec3(1e-4f))));
        break;
    case ShapeType::Capsule: {
        const int axis = std::clamp(desc.axis, 0, 2);
        const float across = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
        const float radius = std::max(desc.radius * across, 1e-4f);
        const float cylinder = std::max(desc.height * s[axis] - 2.0f * radius, 0.0f);
        if (axis == 0) built.shape = std::make_unique<btCapsuleShapeX>(radius, cylinder);
        else if (axis == 1) built.shape = std::make_unique<btCapsuleShape>(radius, cylinder);
        else built.shape = std::make_unique<btCapsuleShapeZ>(radius, cylinder);
        break;
    }
    case ShapeType::Mesh: {
        if (desc.convex || forceConvex) {
            auto hull = std::make_unique<btConvexHullShape>();
            for (const glm::vec3& v : desc.vertices) hull->addPoint(ToBt(v * scale), false);
            hull->recalcLocalAabb();
            // The default margin would inflate the hull by 4 cm; keep it tight.
            hull->setMargin(0.005f);
            if (desc.vertices.empty()) {
                built.shape = std::make_unique<btEmptyShape>();
                built.concave = true;
            } else {
                built.shape = std::move(hull);
            }
            break;
        }
        built.meshVertices.reserve(desc.vertices.size() * 3);
        for (const glm::vec3& v : desc.vertices) {
            const glm::vec3 p = v * scale;
            built.meshVertices.insert(built.meshVertices.end(), {p.x, p.y, p.z});
        }
        size_t dropped = 0;
        for (size_t i = 0; i + 2 < desc.indices.size(); i += 3) {
            const uint32_t a = desc.indices[i], b = desc.indices[i + 1], c = desc.indices[i + 2];
            if (a >= desc.vertices.size() || b >= desc.vertices.size() || c >= desc.vertices.size()) {
                ++dropped;
                continue;
            }
            built.meshIndices.insert(built.meshIndices.end(), {int(a), int(b), int(c)});
        }
        if (dropped > 0 || desc.indices.size() % 3 != 0)
            Log::Warning("PhysicsWorld: mesh collider has triangles with indices out of range; they are ignored");
        built.concave = true;
        if (built.meshIndices.empty()) {
            built.shape = std::make_unique<btEmptyShape>();
            break;
        }
        built.meshInterface = std::make_unique<btTriangleIndexVertexArray>(
            int(built.meshIndices.size() / 3), built.meshIndices.data(), int(3 * sizeof(int)),
            int(desc.vertices.size()), built.meshVertices.data(), int(3 * sizeof(btScalar)));
        built.shape = std::make_unique<btBvhTriangleMeshShape>(built.meshInterface.get(), true);
        break;
    }
    }
    return built;
}

glm::vec3 ClosestOnTriangle(glm::vec3 p, glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    // Region tests on the triangle's Voronoi regions.
    const glm::vec3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) return a;
    const glm::vec3 bp = p - b;
    const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return a + ab * (d1 / (d1 - d3));
    const glm::vec3 cp = p - c;
    const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

}  // namespace

ColliderDesc ColliderDesc::Sphere(float radius, glm::vec3 center) {
    ColliderDesc d;
    d.type = ShapeType::Sphere;
    d.radius = radius;
    d.center = center;
    return d;
}

ColliderDesc ColliderDesc::Box(glm::vec3 halfExtents, glm::vec3 center) {
    ColliderDesc d;
    d.type = ShapeType::Box;
    d.halfExtents = halfExtents;
    d.center = center;
    return d;
}

ColliderDesc ColliderDesc::Capsule(float radius, float height, int axis, glm::vec3 center) {
    ColliderDesc d;
    d.type = ShapeType::Capsule;
    d.radius = radius;
    d.height = height;
    d.axis = axis;
    d.center = center;
    return d;
}

ColliderDesc ColliderDesc::Mesh(std::vector<glm::vec3> vertices, std::vector<uint32_t> indices, bool convex) {
    ColliderDesc d;
    d.type = ShapeType::Mesh;
    d.vertices = std::move(vertices);
    d.indices = std::move(indices);
    d.convex = convex;
    return d;
}

ContactEvent ContactEvent::Flipped() const {
    ContactEvent e = *this;
    std::swap(e.a, e.b);
    std::swap(e.userValueA, e.userValueB);
    for (ContactPoint& p : e.points) p.normal = -p.normal;
    return e;
}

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
        // Static colliders and triggers are objects of their own; the other attached colliders
        // are children of their body's compound shape.
        std::unique_ptr<btCollisionObject> object;
        int child = -1;
        bool inWorld = false;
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

    btSoftBodyRigidBodyCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btSoftRigidDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    uint32_t layerMasks[32];

    std::vector<ColliderRec> colliders;
    std::vector<BodyRec> bodies;
    std::vector<RopeRec> ropes;
    std::vector<uint32_t> freeColliders, freeBodies, freeRopes;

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

    ColliderHandle HandleOf(uint32_t index) const { return ColliderHandle{index, colliders[index].generation}; }
    BodyHandle BodyHandleOf(uint32_t index) const { return BodyHandle{index, bodies[index].generation}; }

    // --- transforms ---
    btTransform BodyTransform(const BodyRec& b) const { return b.rigid->getWorldTransform(); }

    btTransform ColliderTransform(const ColliderRec& c) const {
        if (c.body != 0)
            return BodyTransform(bodies[c.body]) * MakeTransform(c.localPosition, c.localRotation);
        return MakeTransform(c.position, c.rotation);
    }

    btTransform ShapeTransform(const ColliderRec& c) const {
        return ColliderTransform(c) * btTransform(btQuaternion::getIdentity(), ToBt(c.built.offset));
    }

    bool NeedsConvex(const ColliderRec& c) const {
        return c.body != 0 && !c.desc.isTrigger && !bodies[c.body].desc.isKinematic;
    }

    // Rebuilds the shape if its scale or convexity no longer fits; returns the old one, which
    // must outlive the body rebuild that stops referencing it.
    BuiltShape RefreshShape(ColliderRec& c, bool force) {
        const bool wantConvex = c.desc.type == ShapeType::Mesh && !c.desc.convex && NeedsConvex(c);
        if (!force && c.built.shape && c.built.scale == c.scale && c.built.forcedConvex == wantConvex)
            return {};
        if (wantConvex && !c.built.forcedConvex)
            Log::Warning("PhysicsWorld: a non-convex mesh collider on a dynamic body uses its convex hull");
        BuiltShape old = std::move(c.built);
        c.built = BuildShape(c.desc, c.scale, wantConvex);
        if (c.object) c.object->setCollisionShape(c.built.shape.get());
        return old;
    }

    void MarkDirty(const btCollisionObject& o) {
        btVector3 mn, mx;
        o.getCollisionShape()->getAabb(o.getWorldTransform(), mn, mx);
        if (!dirty) {
            dirtyMin = mn;
            dirtyMax = mx;
            dirty = true;
        } else {
            dirtyMin.setMin(mn);
            dirtyMax.setMax(mx);
        }
    }

    void MarkStaticChange(const ColliderRec& c) {
        if (c.inWorld && c.body == 0 && !c.desc.isTrigger) MarkDirty(*c.object);
    }

    void WakeDirty() {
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

    // --- registration ---
    bool OwnsObject(const ColliderRec& c) const { return c.body == 0 || c.desc.isTrigger; }

    void Unregister(ColliderRec& c) {
        if (c.inWorld) {
            MarkStaticChange(c);
            world.removeCollisionObject(c.object.get());
            c.inWorld = false;
        }
    }

    void Register(uint32_t index) {
        ColliderRec& c = colliders[index];
        if (!c.alive || !c.desc.enabled || !OwnsObject(c)) return;
        if (!c.object) c.object = std::make_unique<btCollisionObject>();
        btCollisionObject& o = *c.object;
        o.setCollisionShape(c.built.shape.get());
        o.setUserIndex(KindCollider);
        o.setUserIndex2(int(index));
        int flags = c.body != 0 ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
        if (c.desc.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        o.setCollisionFlags(flags);
        // Static colliders stay active (Bullet's default for collision objects) so that their
        // contacts with resting bodies are recomputed rather than kept from when both slept.
        o.forceActivationState(c.body != 0 ? DISABLE_DEACTIVATION : ACTIVE_TAG);
        o.setWorldTransform(ShapeTransform(c));
        world.addCollisionObject(&o, int(LayerBit(c.desc.layer)), -1);
        c.inWorld = true;
        MarkStaticChange(c);
    }

    void ApplyMass(BodyRec& b) {
        btRigidBody& r = *b.rigid;
        if (b.desc.isKinematic) {
            r.setCollisionFlags(r.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            r.setMassProps(0.0f, btVector3(0, 0, 0));
            r.forceActivationState(DISABLE_DEACTIVATION);
            r.setLinearVelocity(btVector3(0, 0, 0));
            r.setAngularVelocity(btVector3(0, 0, 0));
        } else {
            r.setCollisionFlags(r.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
            const float mass = std::max(b.desc.mass, kMinMass);
            btVector3 inertia(mass, mass, mass);
            if (!b.children.empty()) b.compound->calculateLocalInertia(mass, inertia);
            r.setMassProps(mass, inertia);
            r.updateInertiaTensor();
            if (r.getActivationState() == DISABLE_DEACTIVATION) r.forceActivationState(ACTIVE_TAG);
            r.activate(true);
        }
        if (b.desc.useGravity) {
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
    void RebuildBody(uint32_t index) {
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
            c.child = -1;
            if (!c.desc.enabled || c.desc.isTrigger) continue;
            const btTransform local = MakeTransform(c.localPosition, c.localRotation) *
                                      btTransform(btQuaternion::getIdentity(), ToBt(c.built.offset));
            compound->addChildShape(local, c.built.shape.get());
            c.child = int(b.children.size());
            b.children.push_back(ci);
            b.layerBits |= LayerBit(c.desc.layer);
            if (c.built.concave) ++b.concaveChildren;
        }
        b.maskBits = MaskOf(b.layerBits);
        b.rigid->setCollisionShape(b.children.empty() ? static_cast<btCollisionShape*>(b.empty.get())
                                                      : compound.get());
        b.compound = std::move(compound);
        ApplyMass(b);
        world.addRigidBody(b.rigid.get(), int(b.layerBits), -1);
        b.inWorld = true;
        SyncTriggers(b);
    }

    void SyncTriggers(BodyRec& b) {
        for (uint32_t ci : b.colliders) {
            ColliderRec& c = colliders[ci];
            if (!c.inWorld) continue;
            c.object->setWorldTransform(ShapeTransform(c));
            c.object->setInterpolationWorldTransform(c.object->getWorldTransform());
            world.updateSingleAabb(c.object.get());
        }
    }

    uint32_t MaskOf(uint32_t layerBits) const {
        uint32_t mask = 0;
        for (int l = 0; l < 32; ++l)
            if (layerBits & LayerBit(l)) mask |= layerMasks[l];
        return mask;
    }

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

    void ForgetPairs(uint32_t index) {
        const size_t before = previousPairs.size();
        previousPairs.erase(std::remove_if(previousPairs.begin(), previousPairs.end(),
                                           [&](const PairData& p) { return p.a.index == index || p.b.index == index; }),
                            previousPairs.end());
        if (previousPairs.size() != before) {
            previousIndex.clear();
            for (size_t i = 0; i < previousPairs.size(); ++i)
                previousIndex[PairKey(previousPairs[i].a.index, previousPairs[i].b.index)] = i;
        }
    }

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

    Side Describe(const btCollisionObject* o) const {
        Side s;
        s.kind = o->getUserIndex();
        s.index = uint32_t(o->getUserIndex2());
        if (s.kind == KindCollider) {
            const ColliderRec& c = colliders[s.index];
            s.layers = LayerBit(c.desc.layer);
            s.masks = layerMasks[c.desc.layer];
            s.body = c.body;
            s.hasBody = c.body != 0;
            s.trigger = c.desc.isTrigger;
        } else if (s.kind == KindBody) {
            const BodyRec& b = bodies[s.index];
            s.layers = b.layerBits;
            s.masks = b.maskBits;
            s.body = s.index;
            s.hasBody = true;
            s.dynamic = !b.desc.isKinematic;
        } else if (s.kind == KindRope) {
            const RopeRec& r = ropes[s.index];
            s.layers = LayerBit(r.desc.layer);
            s.masks = layerMasks[r.desc.layer];
            s.dynamic = true;
        }
        return s;
    }

    bool PairAllowed(const btCollisionObject* o0, const btCollisionObject* o1) const {
        const Side a = Describe(o0), b = Describe(o1);
        if (a.kind == KindNone || b.kind == KindNone) return false;
        if ((a.layers & b.masks) == 0) return false;
        if (a.kind == KindRope || b.kind == KindRope) {
            const Side& other = a.kind == KindRope ? b : a;
            const Side& rope = a.kind == KindRope ? a : b;
            return other.kind != KindRope && !other.trigger && ropes[rope.index].desc.collide;
        }
        // As in the engines game code expects: static colliders only meet things with a body,
        // parts of one body never meet, and solid kinematic or static pairs report nothing.
        if (!a.hasBody && !b.hasBody) return false;
        if (a.body != 0 && a.body == b.body) return false;
        if (!a.trigger && !b.trigger && !a.dynamic && !b.dynamic) return false;
        return true;
    }

    // The collider a contact or ray hit on `o` belongs to; 0 when there is none.
    uint32_t Resolve(const btCollisionObject* o, int partId, int index, const btVector3& worldPoint) const {
        const int kind = o->getUserIndex();
        const uint32_t idx = uint32_t(o->getUserIndex2());
        if (kind == KindCollider) return idx;
        if (kind != KindBody) return 0;
        const BodyRec& b = bodies[idx];
        if (b.children.empty()) return 0;
        if (b.children.size() == 1) return b.children[0];
        // Compound contacts name the child in the index with part -1; a triangle mesh child
        // overwrites both with its own part and triangle.
        if (partId == -1 && index >= 0 && size_t(index) < b.children.size()) return b.children[size_t(index)];
        if (b.concaveChildren == 1)
            for (uint32_t ci : b.children)
                if (colliders[ci].built.concave) return ci;
        uint32_t best = b.children[0];
        btScalar bestDistance = SIMD_INFINITY;
        for (uint32_t ci : b.children) {
            const ColliderRec& c = colliders[ci];
            btVector3 mn, mx;
            c.built.shape->getAabb(ShapeTransform(c), mn, mx);
            const btVector3 clamped(std::clamp(worldPoint.x(), mn.x(), mx.x()), std::clamp(worldPoint.y(), mn.y(), mx.y()),
                                    std::clamp(worldPoint.z(), mn.z(), mx.z()));
            const btScalar d = (clamped - worldPoint).length2();
            if (d < bestDistance) {
                bestDistance = d;
                best = ci;
            }
        }
        return best;
    }

    bool QueryAccepts(uint32_t collider, uint32_t layerMask, QueryTriggers triggers) const {
        const ColliderRec& c = colliders[collider];
        if (!c.desc.enabled) return false;
        if ((LayerBit(c.desc.layer) & layerMask) == 0) return false;
        return !(c.desc.isTrigger && triggers == QueryTriggers::Ignore);
    }

    bool QueryMayHit(const btCollisionObject* o, uint32_t layerMask, QueryTriggers triggers) const {
        const int kind = o->getUserIndex();
        if (kind == KindCollider) return QueryAccepts(uint32_t(o->getUserIndex2()), layerMask, triggers);
        if (kind == KindBody) {
            const BodyRec& b = bodies[uint32_t(o->getUserIndex2())];
            return !b.children.empty() && (b.layerBits & layerMask) != 0;
        }
        return false;
    }

    // --- contacts ---
    void GatherContacts() {
        std::vector<PairData> current;
        std::unordered_map<uint64_t, size_t> currentIndex;
        const int manifolds = dispatcher.getNumManifolds();
        for (int m = 0; m < manifolds; ++m) {
            const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
            const btCollisionObject* o0 = manifold->getBody0();
            const btCollisionObject* o1 = manifold->getBody1();
            if (o0->getUserIndex() == KindRope || o1->getUserIndex() == KindRope) continue;
            for (int p = 0; p < manifold->getNumContacts(); ++p) {
                const btManifoldPoint& pt = manifold->getContactPoint(p);
                if (pt.getDistance() > 0) continue;
                uint32_t ca = Resolve(o0, pt.m_partId0, pt.m_index0, pt.getPositionWorldOnA());
                uint32_t cb = Resolve(o1, pt.m_partId1, pt.m_index1, pt.getPositionWorldOnB());
                if (ca == 0 || cb == 0 || ca == cb) continue;
                const ColliderRec& A = colliders[ca];
                const ColliderRec& B = colliders[cb];
                if (!A.desc.enabled || !B.desc.enabled) continue;
                if ((layerMasks[A.desc.layer] & LayerBit(B.desc.layer)) == 0) continue;
                const bool trigger = A.desc.isTrigger || B.desc.isTrigger;
                // normalWorldOnB points from body 1 towards body 0.
                btVector3 normal = pt.m_normalWorldOnB;
                bool swap = trigger ? (!A.desc.isTrigger) : (ca > cb);
                if (trigger && A.desc.isTrigger && B.desc.isTrigger) swap = ca > cb;
                if (swap) {
                    std::swap(ca, cb);
                    normal = -normal;
                }
                const uint64_t key = PairKey(ca, cb);
                auto it = currentIndex.find(key);
                if (it == currentIndex.end()) {
                    it = currentIndex.emplace(key, current.size()).first;
                    PairData pd;
                    pd.a = HandleOf(ca);
                    pd.b = HandleOf(cb);
                    pd.trigger = trigger;
                    current.push_back(std::move(pd));
                }
                ContactPoint cp;
                cp.point = ToGlm((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * btScalar(0.5));
                cp.normal = ToGlm(normal);
                cp.separation = float(pt.getDistance());
                current[it->second].points.push_back(cp);
            }
        }

        for (const PairData& pd : current) {
            ContactEvent e;
            const bool known = previousIndex.count(PairKey(pd.a.index, pd.b.index)) != 0;
            if (pd.trigger) e.type = known ? ContactEventType::TriggerStay : ContactEventType::TriggerEnter;
            else e.type = known ? ContactEventType::CollisionStay : ContactEventType::CollisionEnter;
            e.a = pd.a;
            e.b = pd.b;
            e.userValueA = colliders[pd.a.index].desc.userValue;
            e.userValueB = colliders[pd.b.index].desc.userValue;
            e.points = pd.points;
            events.push_back(std::move(e));
        }
        for (const PairData& pd : previousPairs) {
            if (currentIndex.count(PairKey(pd.a.index, pd.b.index)) != 0) continue;
            const ColliderRec* a = Get(pd.a);
            const ColliderRec* b = Get(pd.b);
            if (!a || !b || !a->desc.enabled || !b->desc.enabled) continue;
            ContactEvent e;
            e.type = pd.trigger ? ContactEventType::TriggerExit : ContactEventType::CollisionExit;
            e.a = pd.a;
            e.b = pd.b;
            e.userValueA = a->desc.userValue;
            e.userValueB = b->desc.userValue;
            events.push_back(std::move(e));
        }
        previousPairs = std::move(current);
        previousIndex = std::move(currentIndex);
    }

    // --- queries ---
    struct RayCallback : btCollisionWorld::RayResultCallback {
        const Impl* impl = nullptr;
        uint32_t layerMask = 0xFFFFFFFFu;
        QueryTriggers triggers = QueryTriggers::Collide;
        bool all = false;
        btVector3 from, to;
        std::vector<RayHit> hits;     // every hit (all)
        std::optional<RayHit> nearest;  // the closest hit: no allocation for the common query

        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return impl->QueryMayHit(static_cast<const btCollisionObject*>(proxy->m_clientObject), layerMask, triggers);
        }

        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            const btCollisionObject* o = r.m_collisionObject;
            int part = -2, index = -1;
            if (r.m_localShapeInfo) {
                part = r.m_localShapeInfo->m_shapePart;
                index = r.m_localShapeInfo->m_triangleIndex;
            }
            const btVector3 point = from.lerp(to, r.m_hitFraction);
            const uint32_t ci = impl->Resolve(o, part, index, point);
            if (ci == 0 || !impl->QueryAccepts(ci, layerMask, triggers)) return m_closestHitFraction;
            btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                                  : o->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            if (normal.length2() > 0) normal.normalize();
            RayHit hit;
            hit.collider = impl->HandleOf(ci);
            hit.userValue = impl->colliders[ci].desc.userValue;
            hit.point = ToGlm(point);
            hit.normal = ToGlm(normal);
            hit.distance = float(r.m_hitFraction) * float((to - from).length());
            m_collisionObject = o;
            if (all) {
                hits.push_back(hit);
                return m_closestHitFraction;
            }
            m_closestHitFraction = r.m_hitFraction;
            nearest = hit;
            return r.m_hitFraction;
        }
    };

    struct OverlapCallback : btCollisionWorld::ContactResultCallback {
        const Impl* impl = nullptr;
        const btCollisionObject* probe = nullptr;
        uint32_t layerMask = 0;
        QueryTriggers triggers = QueryTriggers::Collide;
        std::vector<uint32_t> found;

        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return impl->QueryMayHit(static_cast<const btCollisionObject*>(proxy->m_clientObject), layerMask, triggers);
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int part0, int index0,
                                 const btCollisionObjectWrapper* w1, int part1, int index1) override {
            if (cp.getDistance() > 0) return 0;
            const bool firstIsProbe = w0->getCollisionObject() == probe;
            const btCollisionObject* other = firstIsProbe ? w1->getCollisionObject() : w0->getCollisionObject();
            const uint32_t ci = firstIsProbe ? impl->Resolve(other, part1, index1, cp.getPositionWorldOnB())
                                             : impl->Resolve(other, part0, index0, cp.getPositionWorldOnA());
            if (ci == 0 || !impl->QueryAccepts(ci, layerMask, triggers)) return 0;
            if (std::find(found.begin(), found.end(), ci) == found.end()) found.push_back(ci);
            return 0;
        }
    };

    bool PrepareRay(RayCallback& cb, glm::vec3 origin, glm::vec3 direction, float maxDistance,
                    uint32_t layerMask, QueryTriggers triggers) const {
        const float len = glm::length(direction);
        if (!(len > 1e-12f) || !(maxDistance > 0.0f) || !std::isfinite(len)) return false;
        const float distance = std::min(maxDistance, kMaxRayDistance);
        cb.impl = this;
        cb.layerMask = layerMask;
        cb.triggers = triggers;
        // Bullet's default ray filter group misses objects outside the default groups.
        cb.m_collisionFilterGroup = -1;
        cb.m_collisionFilterMask = int(layerMask);
        cb.from = ToBt(origin);
        cb.to = ToBt(origin + direction / len * distance);
        return true;
    }

    // --- ropes ---
    void ApplyRest(RopeRec& r) {
        // The link solver reads the squared rest length (m_c1), so both fields are written, as
        // setRestLengthScale does for the uniform case.
        btSoftBody& sb = *r.soft;
        for (int i = 0; i < sb.m_links.size(); ++i) {
            btSoftBody::Link& l = sb.m_links[i];
            l.m_rl = r.rest[size_t(i)];
            l.m_c1 = l.m_rl * l.m_rl;
        }
        sb.activate(true);
    }

    void ApplyAnchors(RopeRec& r) {
        btSoftBody& sb = *r.soft;
        auto pin = [](btSoftBody::Node& n, glm::vec3 p) {
            n.m_x = ToBt(p);
            n.m_q = n.m_x;
            n.m_v = btVector3(0, 0, 0);
        };
        if (r.desc.fixStart) pin(sb.m_nodes[0], r.anchorStart);
        if (r.desc.fixEnd) pin(sb.m_nodes[sb.m_nodes.size() - 1], r.anchorEnd);
    }
};

// ---------------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : m_impl(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::SetGravity(glm::vec3 gravity) {
    m_impl->SetGravity(gravity);
    for (Impl::BodyRec& b : m_impl->bodies)
        if (b.alive && b.desc.useGravity) b.rigid->setGravity(ToBt(gravity));
}

glm::vec3 PhysicsWorld::Gravity() const { return m_impl->gravity; }

void PhysicsWorld::Step(float dt) {
    Impl& w = *m_impl;
    w.events.clear();
    if (!(dt > 0.0f) || !std::isfinite(dt)) return;
    for (Impl::RopeRec& r : w.ropes)
        if (r.alive && r.simulated) w.ApplyAnchors(r);
    w.WakeDirty();
    // Zero sub-steps: exactly one step of dt, the caller owns the fixed-step loop.
    w.world.stepSimulation(dt, 0, dt);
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
    if (collide) {
        w.layerMasks[layerA] |= LayerBit(layerB);
        w.layerMasks[layerB] |= LayerBit(layerA);
    } else {
        w.layerMasks[layerA] &= ~LayerBit(layerB);
        w.layerMasks[layerB] &= ~LayerBit(layerA);
    }
    // Re-entering every object makes the broadphase filter its pairs again.
    for (uint32_t i = 1; i < w.colliders.size(); ++i) w.Unregister(w.colliders[i]);
    for (uint32_t i = 1; i < w.bodies.size(); ++i)
        if (w.bodies[i].alive) w.RebuildBody(i);
    for (uint32_t i = 1; i < w.colliders.size(); ++i) w.Register(i);
    for (Impl::RopeRec& r : w.ropes)
        if (r.alive && r.simulated) {
            w.world.removeSoftBody(r.soft.get());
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

// --- bodies ---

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
    btRigidBody::btRigidBodyConstructionInfo info(std::max(desc.mass, kMinMass), nullptr, b.empty.get());
    b.rigid = std::make_unique<btRigidBody>(info);
    b.rigid->setUserIndex(KindBody);
    b.rigid->setUserIndex2(int(index));
    const btTransform t = MakeTransform(pose.position, pose.rotation);
    b.rigid->setWorldTransform(t);
    b.rigid->setInterpolationWorldTransform(t);
    w.RebuildBody(index);
    if (!desc.isKinematic) {
        b.rigid->setLinearVelocity(ToBt(desc.velocity));
        b.rigid->setAngularVelocity(ToBt(desc.angularVelocity));
    }
    return w.BodyHandleOf(index);
}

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
        c.position = ToGlm(t.getOrigin());
        c.rotation = ToGlm(t.getRotation());
        c.body = 0;
        c.child = -1;
    }
    if (b->inWorld) {
        w.MarkDirty(*b->rigid);
        w.world.removeRigidBody(b->rigid.get());
    }
    b->inWorld = false;
    b->colliders.clear();
    b->children.clear();
    b->rigid.reset();
    b->compound.reset();
    for (uint32_t ci : attached) {
        BuiltShape old = w.RefreshShape(w.colliders[ci], false);
        w.Register(ci);
    }
    b->alive = false;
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

void PhysicsWorld::SetBodyDrag(BodyHandle body, float drag, float angularDrag) {
    Impl::BodyRec* b = m_impl->Get(body);
    if (!b) return;
    b->desc.drag = drag;
    b->desc.angularDrag = angularDrag;
    b->rigid->setDamping(std::clamp(drag, 0.0f, 1.0f), std::clamp(angularDrag, 0.0f, 1.0f));
}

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

bool PhysicsWorld::IsSleeping(BodyHandle body) const {
    const Impl::BodyRec* b = m_impl->Get(body);
    return b && b->rigid->getActivationState() == ISLAND_SLEEPING;
}

std::vector<ColliderHandle> PhysicsWorld::BodyColliders(BodyHandle body) const {
    std::vector<ColliderHandle> out;
    const Impl::BodyRec* b = m_impl->Get(body);
    if (!b) return out;
    for (uint32_t ci : b->colliders) out.push_back(m_impl->HandleOf(ci));
    return out;
}

// --- colliders ---

ColliderHandle PhysicsWorld::CreateCollider(const ColliderDesc& desc, const Pose& pose, BodyHandle body) {
    Impl& w = *m_impl;
    if (!ValidLayer(desc.layer)) {
        Log::Error("PhysicsWorld: CreateCollider: layer " + std::to_string(desc.layer) + " is out of range 0..31");
        return {};
    }
    Impl::BodyRec* b = nullptr;
    if (body) {
        b = w.Get(body);
        if (!b) {
            Log::Error("PhysicsWorld: CreateCollider: the body no longer exists");
            return {};
        }
    }
    uint32_t index;
    if (!w.freeColliders.empty()) {
        index = w.freeColliders.back();
        w.freeColliders.pop_back();
    } else {
        index = uint32_t(w.colliders.size());
        w.colliders.emplace_back();
    }
    Impl::ColliderRec& c = w.colliders[index];
    c.alive = true;
    c.desc = desc;
    c.position = pose.position;
    c.rotation = glm::normalize(pose.rotation);
    c.scale = pose.scale;
    c.body = 0;
    c.child = -1;
    if (b) {
        c.body = body.index;
        const btTransform local = w.BodyTransform(*b).inverse() * MakeTransform(pose.position, pose.rotation);
        c.localPosition = ToGlm(local.getOrigin());
        c.localRotation = ToGlm(local.getRotation());
        b->colliders.push_back(index);
    }
    w.RefreshShape(c, true);
    if (b) w.RebuildBody(body.index);
    w.Register(index);
    return w.HandleOf(index);
}

void PhysicsWorld::DestroyCollider(ColliderHandle collider) {
    Impl& w = *m_impl;
    Impl::ColliderRec* c = w.Get(collider);
    if (!c) return;
    w.Unregister(*c);
    const uint32_t bodyIndex = c->body;
    c->alive = false;
    if (bodyIndex != 0) {
        auto& list = w.bodies[bodyIndex].colliders;
        list.erase(std::remove(list.begin(), list.end(), collider.index), list.end());
        w.RebuildBody(bodyIndex);
    }
    c->object.reset();
    c->built = BuiltShape{};
    c->desc = ColliderDesc{};
    c->body = 0;
    ++c->generation;
    w.ForgetPairs(collider.index);
    w.freeColliders.push_back(collider.index);
}

bool PhysicsWorld::IsValid(ColliderHandle collider) const { return m_impl->Get(collider) != nullptr; }

void PhysicsWorld::SetColliderPose(ColliderHandle collider, const Pose& pose) {
    Impl& w = *m_impl;
    Impl::ColliderRec* c = w.Get(collider);
    if (!c) return;
    const bool rescale = c->scale != pose.scale;
    if (c->body == 0 && !rescale) {
        // The common case for static colliders following their objects: move in place.
        c->position = pose.position;
        c->rotation = glm::normalize(pose.rotation);
        if (c->inWorld) {
            w.MarkStaticChange(*c);
            c->object->setWorldTransform(w.ShapeTransform(*c));
            w.world.updateSingleAabb(c->object.get());
            w.MarkStaticChange(*c);
        }
        return;
    }
    if (c->body == 0 && c->inWorld && c->desc.type != ShapeType::Mesh) {
        // Static primitives that grow or shrink (suds) swap their shape in place rather than
        // leaving and re-entering the broadphase; pairs drop what they built on the old shape.
        w.MarkStaticChange(*c);
        c->position = pose.position;
        c->rotation = glm::normalize(pose.rotation);
        c->scale = pose.scale;
        BuiltShape old = std::move(c->built);
        c->built = BuildShape(c->desc, c->scale, false);
        c->object->setCollisionShape(c->built.shape.get());
        c->object->setWorldTransform(w.ShapeTransform(*c));
        w.world.getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(c->object->getBroadphaseHandle(),
                                                                                 &w.dispatcher);
        w.world.updateSingleAabb(c->object.get());
        w.MarkStaticChange(*c);
        return;
    }
    if (c->body != 0 && !rescale) {
        // Attached colliders only change their offset from the body: update it in place.
        const btTransform local = w.BodyTransform(w.bodies[c->body]).inverse() * MakeTransform(pose.position, pose.rotation);
        const glm::vec3 localPosition = ToGlm(local.getOrigin());
        const glm::quat localRotation = ToGlm(local.getRotation());
        c->position = pose.position;
        c->rotation = glm::normalize(pose.rotation);
        if (glm::all(glm::lessThan(glm::abs(localPosition - c->localPosition), glm::vec3(1e-6f))) &&
            std::abs(glm::dot(localRotation, c->localRotation)) > 1.0f - 1e-7f)
            return;
        c->localPosition = localPosition;
        c->localRotation = localRotation;
        Impl::BodyRec& b = w.bodies[c->body];
        if (c->inWorld) {
            w.SyncTriggers(b);
        } else if (c->child >= 0) {
            b.compound->updateChildTransform(c->child, local * btTransform(btQuaternion::getIdentity(), ToBt(c->built.offset)));
            w.ApplyMass(b);
            if (b.inWorld) w.world.updateSingleAabb(b.rigid.get());
        }
        return;
    }
    w.Modify(collider.index, [&](Impl::ColliderRec& r) {
        r.position = pose.position;
        r.rotation = glm::normalize(pose.rotation);
        r.scale = pose.scale;
        if (r.body != 0) {
            const btTransform local = w.BodyTransform(w.bodies[r.body]).inverse() * MakeTransform(pose.position, pose.rotation);
            r.localPosition = ToGlm(local.getOrigin());
            r.localRotation = ToGlm(local.getRotation());
        }
    });
}

Pose PhysicsWorld::ColliderPose(ColliderHandle collider) const {
    const Impl::ColliderRec* c = m_impl->Get(collider);
    if (!c) return {};
    const btTransform t = m_impl->ColliderTransform(*c);
    Pose p;
    p.position = ToGlm(t.getOrigin());
    p.rotation = ToGlm(t.getRotation());
    p.scale = c->scale;
    return p;
}

void PhysicsWorld::AttachCollider(ColliderHandle collider, BodyHandle body) {
    Impl& w = *m_impl;
    Impl::ColliderRec* c = w.Get(collider);
    if (!c) return;
    if (body && !w.Get(body)) {
        Log::Error("PhysicsWorld: AttachCollider: the body no longer exists");
        return;
    }
    if (c->body == body.index) return;
    const btTransform world = w.ColliderTransform(*c);
    w.Modify(collider.index, [&](Impl::ColliderRec& r) {
        if (r.body != 0) {
            auto& list = w.bodies[r.body].colliders;
            list.erase(std::remove(list.begin(), list.end(), collider.index), list.end());
        }
        r.position = ToGlm(world.getOrigin());
        r.rotation = ToGlm(world.getRotation());
        r.body = body.index;
        if (r.body != 0) {
            const btTransform local = w.BodyTransform(w.bodies[r.body]).inverse() * world;
            r.localPosition = ToGlm(local.getOrigin());
            r.localRotation = ToGlm(local.getRotation());
            w.bodies[r.body].colliders.push_back(collider.index);
        }
    });
}

BodyHandle PhysicsWorld::ColliderBody(ColliderHandle collider) const {
    const Impl::ColliderRec* c = m_impl->Get(collider);
    return c && c->body != 0 ? m_impl->BodyHandleOf(c->body) : BodyHandle{};
}

void PhysicsWorld::SetColliderEnabled(ColliderHandle collider, bool enabled) {
    Impl::ColliderRec* c = m_impl->Get(collider);
    if (!c || c->desc.enabled == enabled) return;
    m_impl->Modify(collider.index, [&](Impl::ColliderRec& r) { r.desc.enabled = enabled; });
    if (!enabled) m_impl->ForgetPairs(collider.index);
}

bool PhysicsWorld::ColliderEnabled(ColliderHandle collider) const {
    const Impl::ColliderRec* c = m_impl->Get(collider);
    return c && c->desc.enabled;
}

void PhysicsWorld::SetColliderTrigger(ColliderHandle collider, bool isTrigger) {
    Impl::ColliderRec* c = m_impl->Get(collider);
    if (!c || c->desc.isTrigger == isTrigger) return;
    m_impl->Modify(collider.index, [&](Impl::ColliderRec& r) { r.desc.isTrigger = isTrigger; });
    m_impl->ForgetPairs(collider.index);
}

bool PhysicsWorld::ColliderTrigger(ColliderHandle collider) const {
    const Impl::ColliderRec* c = m_impl->Get(collider);
    return c && c->desc.isTrigger;
}

void PhysicsWorld::SetColliderLayer(ColliderHandle collider, int layer) {
    Impl::ColliderRec* c = m_impl->Get(collider);
    if (!c || c->desc.layer == layer) return;
    if (!ValidLayer(layer)) {
        Log::Error("PhysicsWorld: SetColliderLayer: layer " + std::to_string(layer) + " is out of range 0..31");
        return;
    }
    m_impl->Modify(collider.index, [&](Impl::ColliderRec& r) { r.desc.layer = layer; });
}

int PhysicsWorld::ColliderLayer(ColliderHandle collider) const {
    const Impl::ColliderRec* c = m_impl->Get(collider);
    return c ? c->desc.layer : 0;
}

void PhysicsWorld::SetColliderTag(ColliderHandle collider, std::string tag) {
    Impl::ColliderRec* c = m_impl->Get(collider);
    if (c) c->desc.tag = std::move(tag);
}

std::string PhysicsWorld::ColliderTag(ColliderHandle collider) const {
    const Impl::ColliderRec* c = m_impl->Get(collider);
    return c ? c->desc.tag : std::string();
}

void PhysicsWorld::SetColliderUserValue(ColliderHandle collider, uint64_t value) {
    Impl::ColliderRec* c = m_impl->Get(collider);
    if (c) c->desc.userValue = value;
}

uint64_t PhysicsWorld::ColliderUserValue(ColliderHandle collider) const {
    const Impl::ColliderRec* c = m_impl->Get(collider);
    return c ? c->desc.userValue : 0;
}

void PhysicsWorld::SetColliderShape(ColliderHandle collider, const ColliderDesc& shape) {
    Impl& w = *m_impl;
    Impl::ColliderRec* c = w.Get(collider);
    if (!c) return;
    const uint32_t oldBody = c->body;
    w.Unregister(*c);
    c->desc.type = shape.type;
    c->desc.center = shape.center;
    c->desc.radius = shape.radius;
    c->desc.halfExtents = shape.halfExtents;
    c->desc.height = shape.height;
    c->desc.axis = shape.axis;
    c->desc.vertices = shape.vertices;
    c->desc.indices = shape.indices;
    c->desc.convex = shape.convex;
    BuiltShape old = w.RefreshShape(*c, true);
    if (oldBody != 0) w.RebuildBody(oldBody);
    w.Register(collider.index);
}

ShapeType PhysicsWorld::ColliderShapeType(ColliderHandle collider) const {
    const Impl::ColliderRec* c = m_impl->Get(collider);
    return c ? c->desc.type : ShapeType::Sphere;
}

void PhysicsWorld::ColliderBounds(ColliderHandle collider, glm::vec3& min, glm::vec3& max) const {
    const Impl::ColliderRec* c = m_impl->Get(collider);
    if (!c) {
        min = max = glm::vec3(0.0f);
        return;
    }
    btVector3 mn, mx;
    c->built.shape->getAabb(m_impl->ShapeTransform(*c), mn, mx);
    min = ToGlm(mn);
    max = ToGlm(mx);
}

// --- events ---

bool PhysicsWorld::PollEvent(ContactEvent& event) {
    Impl& w = *m_impl;
    while (!w.events.empty()) {
        ContactEvent e = std::move(w.events.front());
        w.events.pop_front();
        const Impl::ColliderRec* a = w.Get(e.a);
        const Impl::ColliderRec* b = w.Get(e.b);
        if (!a || !b || !a->desc.enabled || !b->desc.enabled) continue;
        event = std::move(e);
        return true;
    }
    return false;
}

size_t PhysicsWorld::PendingEventCount() const { return m_impl->events.size(); }

// --- queries ---

std::optional<RayHit> PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                                uint32_t layerMask, QueryTriggers triggers) const {
    Impl::RayCallback cb;
    if (!m_impl->PrepareRay(cb, origin, direction, maxDistance, layerMask, triggers)) return std::nullopt;
    m_impl->world.rayTest(cb.from, cb.to, cb);
    return cb.nearest;
}

std::vector<RayHit> PhysicsWorld::RaycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                                 uint32_t layerMask, QueryTriggers triggers) const {
    Impl::RayCallback cb;
    cb.all = true;
    if (!m_impl->PrepareRay(cb, origin, direction, maxDistance, layerMask, triggers)) return {};
    m_impl->world.rayTest(cb.from, cb.to, cb);
    // A mesh reports every triangle it is crossed at; keep each collider's nearest hit.
    std::sort(cb.hits.begin(), cb.hits.end(), [](const RayHit& a, const RayHit& b) {
        if (a.collider.index != b.collider.index) return a.collider.index < b.collider.index;
        return a.distance < b.distance;
    });
    cb.hits.erase(std::unique(cb.hits.begin(), cb.hits.end(),
                              [](const RayHit& a, const RayHit& b) { return a.collider == b.collider; }),
                  cb.hits.end());
    std::sort(cb.hits.begin(), cb.hits.end(),
              [](const RayHit& a, const RayHit& b) { return a.distance < b.distance; });
    return cb.hits;
}

glm::vec3 PhysicsWorld::ClosestPoint(ColliderHandle collider, glm::vec3 point) const {
    const Impl::ColliderRec* c = m_impl->Get(collider);
    if (!c) return point;
    const btTransform t = m_impl->ShapeTransform(*c);
    const btCollisionShape* shape = c->built.shape.get();
    if (c->desc.type == ShapeType::Box) {
        // Exact, where the support-point solver would round the corners by the shape margin.
        const btBoxShape* box = static_cast<const btBoxShape*>(shape);
        const glm::vec3 half = ToGlm(box->getHalfExtentsWithMargin());
        const glm::vec3 local = ToGlm(t.invXform(ToBt(point)));
        return ToGlm(t * ToBt(glm::clamp(local, -half, half)));
    }
    if (shape->isConvex()) {
        btGjkEpaSolver2::sResults results;
        const btScalar d = btGjkEpaSolver2::SignedDistance(ToBt(point), 0, static_cast<const btConvexShape*>(shape), t, results);
        if (d <= 0 || d == SIMD_INFINITY) return point;
        return ToGlm(results.witnesses[0]);
    }
    // Triangle meshes have no inside: answer with the nearest point on the surface.
    if (c->built.meshIndices.empty()) return point;
    const glm::vec3 local = ToGlm(t.invXform(ToBt(point)));
    const std::vector<btScalar>& v = c->built.meshVertices;
    auto vertex = [&](int i) { return glm::vec3(float(v[size_t(i) * 3]), float(v[size_t(i) * 3 + 1]), float(v[size_t(i) * 3 + 2])); };
    glm::vec3 best = local;
    float bestDistance = INFINITY;
    const std::vector<int>& idx = c->built.meshIndices;
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        const glm::vec3 q = ClosestOnTriangle(local, vertex(idx[i]), vertex(idx[i + 1]), vertex(idx[i + 2]));
        const glm::vec3 d = q - local;
        const float dd = glm::dot(d, d);
        if (dd < bestDistance) {
            bestDistance = dd;
            best = q;
        }
    }
    return ToGlm(t * ToBt(best));
}

namespace {

struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* a = nullptr;
    btScalar depth = 0;
    btVector3 direction{0, 0, 0};
    bool hit = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        const btScalar d = cp.getDistance();
        if (d < 0 && -d > depth) {
            depth = -d;
            // normalWorldOnB points towards the first object of the point.
            direction = w0->getCollisionObject() == a ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
            hit = true;
        }
        return 0;
    }
};

}  // namespace

std::optional<Penetration> PhysicsWorld::ComputePenetration(ColliderHandle a, const Pose& poseA, ColliderHandle b,
                                                            const Pose& poseB) const {
    Impl& w = *m_impl;
    const Impl::ColliderRec* ca = w.Get(a);
    const Impl::ColliderRec* cb = w.Get(b);
    if (!ca || !cb || a == b) return std::nullopt;
    // Shapes at other scales are built for the test only.
    BuiltShape tempA, tempB;
    const BuiltShape* shapeA = &ca->built;
    const BuiltShape* shapeB = &cb->built;
    if (poseA.scale != ca->scale) {
        tempA = BuildShape(ca->desc, poseA.scale, ca->built.forcedConvex);
        shapeA = &tempA;
    }
    if (poseB.scale != cb->scale) {
        tempB = BuildShape(cb->desc, poseB.scale, cb->built.forcedConvex);
        shapeB = &tempB;
    }
    btCollisionObject objA, objB;
    objA.setCollisionShape(shapeA->shape.get());
    objB.setCollisionShape(shapeB->shape.get());
    objA.setWorldTransform(MakeTransform(poseA.position, poseA.rotation) *
                           btTransform(btQuaternion::getIdentity(), ToBt(shapeA->offset)));
    objB.setWorldTransform(MakeTransform(poseB.position, poseB.rotation) *
                           btTransform(btQuaternion::getIdentity(), ToBt(shapeB->offset)));
    PenetrationCallback cbk;
    cbk.a = &objA;
    w.world.contactPairTest(&objA, &objB, cbk);
    if (!cbk.hit) return std::nullopt;
    Penetration p;
    btVector3 dir = cbk.direction;
    if (dir.length2() > 0) dir.normalize();
    p.direction = ToGlm(dir);
    p.distance = float(cbk.depth);
    return p;
}

std::optional<Penetration> PhysicsWorld::ComputePenetration(ColliderHandle a, ColliderHandle b) const {
    if (!IsValid(a) || !IsValid(b)) return std::nullopt;
    return ComputePenetration(a, ColliderPose(a), b, ColliderPose(b));
}

std::vector<ColliderHandle> PhysicsWorld::OverlapSphere(glm::vec3 center, float radius, uint32_t layerMask,
                                                        QueryTriggers triggers) const {
    Impl& w = *m_impl;
    std::vector<ColliderHandle> out;
    if (!(radius >= 0.0f)) return out;
    btSphereShape sphere(std::max(radius, 1e-4f));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    Impl::OverlapCallback cb;
    cb.impl = &w;
    cb.probe = &probe;
    cb.layerMask = layerMask;
    cb.triggers = triggers;
    w.world.contactTest(&probe, cb);
    for (uint32_t ci : cb.found) out.push_back(w.HandleOf(ci));
    return out;
}

// --- ropes ---

RopeHandle PhysicsWorld::CreateRope(const RopeDesc& desc) {
    Impl& w = *m_impl;
    if (desc.segments < 1) {
        Log::Error("PhysicsWorld: CreateRope: a rope needs at least one segment");
        return {};
    }
    if (!ValidLayer(desc.layer)) {
        Log::Error("PhysicsWorld: CreateRope: layer out of range 0..31");
        return {};
    }
    uint32_t index;
    if (!w.freeRopes.empty()) {
        index = w.freeRopes.back();
        w.freeRopes.pop_back();
    } else {
        index = uint32_t(w.ropes.size());
        w.ropes.emplace_back();
    }
    Impl::RopeRec& r = w.ropes[index];
    r.alive = true;
    r.desc = desc;
    r.cursor = 1.0f;
    r.simulated = true;
    r.anchorStart = desc.start;
    r.anchorEnd = desc.end;
    const int fixeds = (desc.fixStart ? 1 : 0) | (desc.fixEnd ? 2 : 0);
    r.soft.reset(btSoftBodyHelpers::CreateRope(w.world.getWorldInfo(), ToBt(desc.start), ToBt(desc.end),
                                               desc.segments - 1, fixeds));
    btSoftBody& sb = *r.soft;
    sb.setUserIndex(KindRope);
    sb.setUserIndex2(int(index));
    sb.m_cfg.piterations = std::max(desc.iterations, 1);
    sb.m_cfg.kDP = 0.01f;
    sb.m_cfg.collisions = desc.collide ? int(btSoftBody::fCollision::SDF_RS) : 0;
    sb.m_materials[0]->m_kLST = 1.0f;
    // A rope at rest must still answer anchor moves and length changes at once.
    sb.setActivationState(DISABLE_DEACTIVATION);
    if (desc.fixStart && desc.fixEnd && desc.segments == 1) {
        // Two pinned nodes carry no mass.
    } else {
        sb.setTotalMass(std::max(desc.mass, kMinMass));
    }
    // Masses are final here; settle the constants now so the first step does not reset the
    // rest lengths to the stretched geometry.
    sb.updateConstants();
    sb.m_bUpdateRtCst = false;
    const float straight = glm::length(desc.end - desc.start);
    const float total = desc.restLength > 0.0f ? desc.restLength : straight;
    r.initialRest.assign(size_t(sb.m_links.size()), std::max(total / float(desc.segments), kMinRopeLink));
    r.rest = r.initialRest;
    r.initialPositions.clear();
    for (int i = 0; i < sb.m_nodes.size(); ++i) r.initialPositions.push_back(ToGlm(sb.m_nodes[i].m_x));
    w.ApplyRest(r);
    w.world.addSoftBody(&sb, int(LayerBit(desc.layer)), -1);
    return RopeHandle{index, r.generation};
}

void PhysicsWorld::DestroyRope(RopeHandle rope) {
    Impl& w = *m_impl;
    Impl::RopeRec* r = w.Get(rope);
    if (!r) return;
    if (r->simulated) w.world.removeSoftBody(r->soft.get());
    r->soft.reset();
    r->alive = false;
    ++r->generation;
    w.freeRopes.push_back(rope.index);
}

bool PhysicsWorld::IsValid(RopeHandle rope) const { return m_impl->Get(rope) != nullptr; }

void PhysicsWorld::SetRopeAnchor(RopeHandle rope, RopeEnd end, glm::vec3 position) {
    Impl::RopeRec* r = m_impl->Get(rope);
    if (!r) return;
    if (end == RopeEnd::Start) r->anchorStart = position;
    else r->anchorEnd = position;
    m_impl->ApplyAnchors(*r);
    r->soft->activate(true);
}

float PhysicsWorld::RopeRestLength(RopeHandle rope) const {
    const Impl::RopeRec* r = m_impl->Get(rope);
    if (!r) return 0.0f;
    // Read back from the simulation, so a rest length Bullet reset would show here.
    float total = 0.0f;
    const btSoftBody& sb = *r->soft;
    for (int i = 0; i < sb.m_links.size(); ++i) total += float(sb.m_links[i].m_rl);
    return total;
}

float PhysicsWorld::RopeLength(RopeHandle rope) const {
    const Impl::RopeRec* r = m_impl->Get(rope);
    if (!r) return 0.0f;
    float total = 0.0f;
    const btSoftBody& sb = *r->soft;
    for (int i = 0; i < sb.m_links.size(); ++i)
        total += float((sb.m_links[i].m_n[1]->m_x - sb.m_links[i].m_n[0]->m_x).length());
    return total;
}

void PhysicsWorld::ResetRope(RopeHandle rope, bool keepLength) {
    Impl& w = *m_impl;
    Impl::RopeRec* r = w.Get(rope);
    if (!r) return;
    btSoftBody& sb = *r->soft;
    for (int i = 0; i < sb.m_nodes.size(); ++i) {
        btSoftBody::Node& n = sb.m_nodes[i];
        n.m_x = ToBt(r->initialPositions[size_t(i)]);
        n.m_q = n.m_x;
        n.m_v = btVector3(0, 0, 0);
        n.m_f = btVector3(0, 0, 0);
    }
    r->anchorStart = r->desc.start;
    r->anchorEnd = r->desc.end;
    if (keepLength) return;
    r->rest = r->initialRest;
    w.ApplyRest(*r);
}

void PhysicsWorld::SetRopeCursor(RopeHandle rope, float normalisedPosition) {
    Impl::RopeRec* r = m_impl->Get(rope);
    if (r) r->cursor = std::clamp(normalisedPosition, 0.0f, 1.0f);
}

float PhysicsWorld::RopeCursor(RopeHandle rope) const {
    const Impl::RopeRec* r = m_impl->Get(rope);
    return r ? r->cursor : 0.0f;
}

void PhysicsWorld::ChangeRopeLength(RopeHandle rope, float restLength) {
    Impl& w = *m_impl;
    Impl::RopeRec* r = w.Get(rope);
    if (!r || !std::isfinite(restLength)) return;
    const size_t n = r->rest.size();
    const float minTotal = kMinRopeLink * float(n);
    const float target = std::max(restLength, minTotal);
    float current = 0.0f;
    for (float l : r->rest) current += l;
    float delta = target - current;
    if (delta == 0.0f) return;
    // The node count is fixed (adding nodes would make Bullet reset every rest length), so
    // rope is added or removed by lengthening or shortening the links around the cursor,
    // most at the cursor and fading along the rope.
    std::vector<float> weight(n);
    for (size_t i = 0; i < n; ++i) {
        const float at = (float(i) + 0.5f) / float(n);
        const float d = (at - r->cursor) / 0.25f;
        weight[i] = std::exp(-d * d) + 1e-4f;
    }
    if (delta > 0.0f) {
        float sum = 0.0f;
        for (float x : weight) sum += x;
        for (size_t i = 0; i < n; ++i) r->rest[i] += delta * weight[i] / sum;
    } else {
        // Shrinking: links that reach the minimum pass the rest of their share on.
        float remaining = -delta;
        for (int pass = 0; pass < 64 && remaining > 1e-7f; ++pass) {
            float sum = 0.0f;
            for (size_t i = 0; i < n; ++i)
                if (r->rest[i] > kMinRopeLink) sum += weight[i];
            if (sum <= 0.0f) break;
            float taken = 0.0f;
            for (size_t i = 0; i < n; ++i) {
                if (r->rest[i] <= kMinRopeLink) continue;
                const float share = std::min(remaining * weight[i] / sum, r->rest[i] - kMinRopeLink);
                r->rest[i] -= share;
                taken += share;
            }
            remaining -= taken;
        }
    }
    w.ApplyRest(*r);
}

std::vector<glm::vec3> PhysicsWorld::RopePoints(RopeHandle rope) const {
    std::vector<glm::vec3> out;
    const Impl::RopeRec* r = m_impl->Get(rope);
    if (!r) return out;
    for (int i = 0; i < r->soft->m_nodes.size(); ++i) out.push_back(ToGlm(r->soft->m_nodes[i].m_x));
    return out;
}

void PhysicsWorld::SetRopeSimulated(RopeHandle rope, bool simulated) {
    Impl& w = *m_impl;
    Impl::RopeRec* r = w.Get(rope);
    if (!r || r->simulated == simulated) return;
    r->simulated = simulated;
    if (simulated) {
        // Resume from rest, so the pause does not turn into a jump.
        for (int i = 0; i < r->soft->m_nodes.size(); ++i) r->soft->m_nodes[i].m_v = btVector3(0, 0, 0);
        w.world.addSoftBody(r->soft.get(), int(LayerBit(r->desc.layer)), -1);
        r->soft->activate(true);
    } else {
        w.world.removeSoftBody(r->soft.get());
    }
}

bool PhysicsWorld::RopeSimulated(RopeHandle rope) const {
    const Impl::RopeRec* r = m_impl->Get(rope);
    return r && r->simulated;
}

}  // namespace eng
