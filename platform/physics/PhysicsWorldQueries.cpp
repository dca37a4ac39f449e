// Scene queries: rays, closest points, penetration and overlap tests.
#include "platform/physics/PhysicsWorldImpl.h"

#include <algorithm>
#include <optional>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

namespace eng {

namespace {

// The tests run in a fixed order: corners and edges first, with the interior left for whatever
// falls through. They reuse six dot products, so no square root is needed. For a=(0,0,0),
// b=(2,0,0), c=(0,2,0) and p=(1,-1,0), d1=2, d3=-2 and vc=-8, so edge ab answers with a + ab *
// (2/4) = (1,0,0).
glm::vec3 ClosestOnTriangle(glm::vec3 p, glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    // Region tests on the triangle's Voronoi regions.
    const glm::vec3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    // Behind a along both edges, so corner a is nearest. The corner and edge returns must stay
    // ahead of the interior formula, whose weights hold only inside the triangle.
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
    // d4-d3 and d5-d6 are how far p lies along edge bc, measured from b and from c. Both being
    // non-negative puts p between the two ends.
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // What is left projects into the interior: va, vb and vc are the unnormalised barycentric
    // weights, and dividing by their sum makes them add up to one.
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

}  // namespace

// Turns Bullet's ray hits into RayHit records. PrepareRay fills in the ray and the filter. The
// caller then chooses between two modes: `all` gathers every accepted hit in `hits`, otherwise
// `nearest` holds the best so far.
struct PhysicsWorld::Impl::RayCallback : btCollisionWorld::RayResultCallback {
    const Impl* impl = nullptr;
    uint32_t layerMask = 0xFFFFFFFFu;
    QueryTriggers triggers = QueryTriggers::Collide;
    bool all = false;
    bool skipGroups = false;  // answered by RaycastGroups
    btVector3 from, to;
    std::vector<RayHit> hits;       // every hit (all)
    std::optional<RayHit> nearest;  // the closest hit: no allocation for the common query

    // This replaces Bullet's own group and mask test, so filtering goes by the engine's records.
    // It is a coarse test per object; addSingleResult checks the exact collider.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (skipGroups && o->getUserIndex() == KindGroup) return false;
        return impl->QueryMayHit(o, layerMask, triggers);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const btCollisionObject* o = r.m_collisionObject;
        // Bullet gives no shape info for an object made of one plain convex shape, in which case
        // these defaults go to Resolve.
        int part = -2, index = -1;
        if (r.m_localShapeInfo) {
            part = r.m_localShapeInfo->m_shapePart;
            index = r.m_localShapeInfo->m_triangleIndex;
        }
        const btVector3 point = from.lerp(to, r.m_hitFraction);
        const uint32_t ci = impl->Resolve(o, part, index, point);
        // A body can pass the coarse test through one child while the ray meets another, so the
        // collider itself is checked here. Returning the unchanged fraction keeps a rejected hit
        // from shortening the ray and hiding what lies behind it.
        if (ci == 0 || !impl->QueryAccepts(ci, layerMask, triggers)) return m_closestHitFraction;
        // Bullet may hand over the normal in the object's local space; a normal is a direction, so
        // only the rotation applies to it.
        btVector3 normal =
            normalInWorldSpace ? r.m_hitNormalLocal : o->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (normal.length2() > 0) normal.normalize();
        RayHit hit;
        hit.collider = impl->HandleOf(ci);
        hit.userValue = impl->colliders[ci].desc.userValue;
        hit.point = ToGlm(point);
        hit.normal = ToGlm(normal);
        // The fraction runs from 0 at `from` to 1 at `to`: 0.25 on a ray 20 long is a distance of
        // 5.
        hit.distance = float(r.m_hitFraction) * float((to - from).length());
        m_collisionObject = o;
        if (all) {
            // m_closestHitFraction stays at its starting value in this mode, so Bullet keeps
            // reporting hits along the full length.
            hits.push_back(hit);
            return m_closestHitFraction;
        }
        // Shortening the ray makes Bullet skip anything farther, so a later accepted hit replaces
        // `nearest` with a closer one.
        m_closestHitFraction = r.m_hitFraction;
        nearest = hit;
        return r.m_hitFraction;
    }
};

// Collects the colliders that touch a probe object. One collider can produce several contact
// points, and `found` keeps its index once.
struct PhysicsWorld::Impl::OverlapCallback : btCollisionWorld::ContactResultCallback {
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
        // Bullet also reports points that are close but still apart, with a positive distance. A
        // distance of exactly zero counts as an overlap.
        if (cp.getDistance() > 0) return 0;
        // Bullet may pass the pair in either order. The part, index and contact point must all
        // come from the side that is not the probe, or Resolve would look up the wrong child.
        const bool firstIsProbe = w0->getCollisionObject() == probe;
        const btCollisionObject* other = firstIsProbe ? w1->getCollisionObject() : w0->getCollisionObject();
        const uint32_t ci = firstIsProbe ? impl->Resolve(other, part1, index1, cp.getPositionWorldOnB())
                                         : impl->Resolve(other, part0, index0, cp.getPositionWorldOnA());
        if (ci == 0 || !impl->QueryAccepts(ci, layerMask, triggers)) return 0;
        if (std::find(found.begin(), found.end(), ci) == found.end()) found.push_back(ci);
        return 0;
    }
};

// Checks the ray and sets up the callback; on false, `cb` is left as it was and must not be cast.
// The direction may have any usable length: (0,0,2) with a maxDistance of 10 ends 10 units along
// z.
bool PhysicsWorld::Impl::PrepareRay(RayCallback& cb, glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                    uint32_t layerMask, QueryTriggers triggers) const {
    const float len = glm::length(direction);
    // The comparisons are written negated so that NaN fails them too; a plain `len <= 1e-12f`
    // would let it through.
    if (!(len > 1e-12f) || !(maxDistance > 0.0f) || !std::isfinite(len)) return false;
    // An infinite maxDistance is allowed and ends up as kMaxRayDistance, which keeps the end point
    // finite for Bullet.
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

// The exact test for one collider: enabled, on a layer in the mask, and not a trigger when
// triggers are ignored. The index must be that of a real record, as it is not checked here.
bool PhysicsWorld::Impl::QueryAccepts(uint32_t collider, uint32_t layerMask, QueryTriggers triggers) const {
    const ColliderRec& c = colliders[collider];
    if (!c.desc.enabled) return false;
    if ((LayerBit(c.desc.layer) & layerMask) == 0) return false;
    return !(c.desc.isTrigger && triggers == QueryTriggers::Ignore);
}

// The cheap test for a whole Bullet object. A lone collider gets its final answer here, while a
// group or body passes once its layer bits meet the mask, leaving its children to QueryAccepts.
// Ropes and objects without a known kind are never hit.
bool PhysicsWorld::Impl::QueryMayHit(const btCollisionObject* o, uint32_t layerMask, QueryTriggers triggers) const {
    const int kind = o->getUserIndex();
    if (kind == KindCollider) return QueryAccepts(uint32_t(o->getUserIndex2()), layerMask, triggers);
    if (kind == KindGroup) {
        const GroupRec& g = groups[uint32_t(o->getUserIndex2())];
        return !g.children.empty() && (LayerBit(g.layer) & layerMask) != 0;
    }
    if (kind == KindBody) {
        const BodyRec& b = bodies[uint32_t(o->getUserIndex2())];
        return !b.children.empty() && (b.layerBits & layerMask) != 0;
    }
    return false;
}

// Works in two stages: grouped spheres and boxes first, in closed form, then Bullet for the rest.
// The order matters because a group hit shortens the Bullet ray, which then has less to visit.
std::optional<RayHit> PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                            uint32_t layerMask, QueryTriggers triggers) const {
    const Impl& w = *m_impl;
    const float len = glm::length(direction);
    if (!(len > 1e-12f) || !(maxDistance > 0.0f) || !std::isfinite(len)) return std::nullopt;
    const glm::vec3 unit = direction / len;
    float best = std::min(maxDistance, kMaxRayDistance);
    RayHit grouped;
    // `best` goes in as the length of the ray and comes back as the hit distance when a group is
    // hit.
    const bool inGroup = w.RaycastGroups(origin, unit, best, layerMask, triggers, grouped);
    // Everything else (meshes, triggers, bodies) through Bullet, only as far as the group hit.
    Impl::RayCallback cb;
    // The direction is already known to be good, but `best` may have shrunk; if the shortened ray
    // is refused, the group hit still stands.
    if (!w.PrepareRay(cb, origin, unit, best, layerMask, triggers))
        return inGroup ? std::optional<RayHit>(grouped) : std::nullopt;
    cb.skipGroups = true;
    w.world.rayTest(cb.from, cb.to, cb);
    // On equal distances the grouped hit wins.
    if (cb.nearest && (!inGroup || cb.nearest->distance < grouped.distance)) return cb.nearest;
    if (inGroup) return grouped;
    return std::nullopt;
}

namespace {

// Distance along a ray (given by its inverse direction) to where it enters an axis-aligned
// box, or -1 when it misses the box before `limit`.
inline float EnterBox(const btVector3& o, const btVector3& inv, const btVector3& mn, const btVector3& mx, float limit) {
    // Starting at 0 rather than at the first slab's entry makes an origin inside the box return 0,
    // so a tree node around the origin is still opened.
    float t0 = 0.0f, t1 = limit;
    for (int a = 0; a < 3; ++a) {
        // The ray crosses two parallel planes per axis; the sort below puts the nearer one first
        // whatever the sign of the direction. The box is hit while the latest entry is not past
        // the earliest exit.
        float n = float((mn[a] - o[a]) * inv[a]), f = float((mx[a] - o[a]) * inv[a]);
        if (n > f) std::swap(n, f);
        t0 = n > t0 ? n : t0;
        t1 = f < t1 ? f : t1;
        if (t0 > t1) return -1.0f;
    }
    return t0;
}

// Where a unit ray from outside first meets a sphere or box in the box's or sphere's own
// frame; -1 when it does not (or starts inside, as Bullet's ray test does not report those).
inline float RaySphere(const btVector3& o, const btVector3& d, const btVector3& centre, btScalar r, btVector3& normal) {
    const btVector3 m = o - centre;
    const btScalar b = m.dot(d), c = m.length2() - r * r;
    // c is zero or less when the origin is inside or on the sphere, and b is positive when the ray
    // points away from the centre.
    if (c <= 0 || b > 0) return -1.0f;
    // With a unit direction the quadratic's leading factor is 1 and drops out. A centre 5 ahead
    // with radius 1 gives b=-5, c=24 and disc=1, so t = 5 - 1 = 4.
    const btScalar disc = b * b - c;
    if (disc < 0) return -1.0f;
    const btScalar t = -b - std::sqrt(disc);
    normal = (m + d * t).normalized();
    return float(t);
}

inline float RayBox(const btVector3& o, const btVector3& d, const btVector3& half, float limit, btVector3& normal) {
    float t0 = 0.0f, t1 = limit;
    int axis = -1;
    for (int a = 0; a < 3; ++a) {
        // A ray parallel to this pair of faces never crosses them: it misses if it starts outside
        // them, otherwise the axis sets no limit. Skipping it also avoids dividing by zero.
        if (d[a] == 0) {
            if (o[a] < -half[a] || o[a] > half[a]) return -1.0f;
            continue;
        }
        float n = float((-half[a] - o[a]) / d[a]), f = float((half[a] - o[a]) / d[a]);
        if (n > f) std::swap(n, f);
        // The axis entered last is the face that is hit. From (-5,0,0) along +x to a box of half
        // size 1, x gives n=4 and f=6, so t0=4 and the normal is -x.
        if (n > t0) {
            t0 = n;
            axis = a;
        }
        if (f < t1) t1 = f;
        if (t0 > t1) return -1.0f;
    }
    if (axis < 0) return -1.0f;  // starts inside
    normal = btVector3(0, 0, 0);
    // The face that is entered looks back against the ray.
    normal[axis] = d[axis] > 0 ? -1 : 1;
    return t0;
}

}  // namespace

// Walks the bounds tree of each matching group, depth first, and measures the leaves. `direction`
// must have unit length, since t is used as a distance in both spaces. The walk uses the shared
// rayStack, so calls on one world must not overlap in time.
bool PhysicsWorld::Impl::RaycastGroups(glm::vec3 origin, glm::vec3 direction, float& best, uint32_t layerMask,
                                       QueryTriggers triggers, RayHit& hit) const {
    bool found = false;
    const btVector3 worldFrom = ToBt(origin);
    const btVector3 worldDir = ToBt(direction);
    // Record 0 is a placeholder made by the constructor, because index 0 means "not in a group".
    for (uint32_t gi = 1; gi < groups.size(); ++gi) {
        const GroupRec& g = groups[gi];
        if (!g.inWorld || g.children.empty() || (LayerBit(g.layer) & layerMask) == 0) continue;
        const btDbvt* tree = g.compound->getDynamicAabbTree();
        if (!tree || !tree->m_root) continue;
        // The ray in the frame's space, where the group's tree and children are kept.
        const btTransform& frame = frames[g.frame].pose;
        const btVector3 o = frame.invXform(worldFrom);
        // A vector times a matrix multiplies by the transpose, which undoes a rotation. The
        // direction must not take the frame's translation, as the origin does.
        const btVector3 d = worldDir * frame.getBasis();
        // A huge number stands in for the inverse of zero. For a slab from 0 to 1, an origin at 5
        // puts both planes far behind and misses; an origin at 0.5 puts one far behind and one far
        // ahead, so the axis sets no limit.
        const btVector3 inv(d.x() != 0 ? 1 / d.x() : btScalar(BT_LARGE_FLOAT),
                            d.y() != 0 ? 1 / d.y() : btScalar(BT_LARGE_FLOAT),
                            d.z() != 0 ? 1 / d.z() : btScalar(BT_LARGE_FLOAT));
        if (EnterBox(o, inv, tree->m_root->volume.Mins(), tree->m_root->volume.Maxs(), best) < 0) continue;
        rayStack.clear();
        rayStack.push_back(tree->m_root);
        while (!rayStack.empty()) {
            const btDbvtNode* node = rayStack.back();
            rayStack.pop_back();
            // `best` may have shrunk since this node was pushed, so it is tested again before
            // being opened.
            if (EnterBox(o, inv, node->volume.Mins(), node->volume.Maxs(), best) < 0) continue;
            if (node->isinternal()) {
                // The nearer child goes on top, so it is tried first and tightens `best`.
                const btDbvtNode* a = node->childs[0];
                const btDbvtNode* b = node->childs[1];
                const float ta = EnterBox(o, inv, a->volume.Mins(), a->volume.Maxs(), best);
                const float tb = EnterBox(o, inv, b->volume.Mins(), b->volume.Maxs(), best);
                if (ta >= 0 && tb >= 0) {
                    if (ta < tb) std::swap(a, b);
                    rayStack.push_back(a);
                    rayStack.push_back(b);
                } else if (ta >= 0) {
                    rayStack.push_back(a);
                } else if (tb >= 0) {
                    rayStack.push_back(b);
                }
                continue;
            }
            // A leaf carries the compound child index, and `children` maps that to the collider.
            // The two must stay in step when children come and go.
            const int child = node->dataAsInt;
            const uint32_t ci = g.children[size_t(child)];
            // The tree knows nothing of enabled flags or triggers, so they are checked per leaf.
            if (!QueryAccepts(ci, layerMask, triggers)) continue;
            const ColliderRec& c = colliders[ci];
            const btTransform& local = g.compound->getChildTransform(child);
            btVector3 normal;
            float t;
            // Groupable lets just spheres and boxes into groups, which is what makes the box cast
            // in the other branch valid. A new groupable shape needs its own branch here and in
            // RaycastFanGroups.
            if (c.desc.type == ShapeType::Sphere) {
                t = RaySphere(o, d, local.getOrigin(),
                              static_cast<const btSphereShape*>(c.built.shape.get())->getRadius(), normal);
            } else {
                const btVector3 half = static_cast<const btBoxShape*>(c.built.shape.get())->getHalfExtentsWithMargin();
                // A second change of space, from the frame to the box's own axes, where the box is
                // centred on the origin.
                t = RayBox(local.invXform(o), d * local.getBasis(), half, best, normal);
                normal = local.getBasis() * normal;
            }
            // Drops misses (-1), NaN and anything not strictly nearer; of two equal hits the first
            // one found stays.
            if (!(t >= 0.0f) || !(t < best)) continue;
            best = t;
            found = true;
            hit.collider = HandleOf(ci);
            hit.userValue = c.desc.userValue;
            // The frame only rotates and moves, so t is the same length in the world and the point
            // can be taken on the original ray.
            hit.point = origin + direction * t;
            hit.normal = ToGlm(frame.getBasis() * normal);
            hit.distance = t;
        }
    }
    return found;
}

// Instead of walking the tree once per ray, goes over each child once and finds the rays that
// could meet it by their angle. RaycastFan must have checked the fan, passed unit directions and a
// unit normal, and filled fanBest with the ray length.
void PhysicsWorld::Impl::RaycastFanGroups(glm::vec3 origin, const glm::vec3& normal,
                                          const std::vector<glm::vec3>& directions, uint32_t layerMask,
                                          QueryTriggers triggers, std::vector<std::optional<RayHit>>& hits) const {
    const size_t count = directions.size();
    // In-plane axes: u down the middle of the fan, so every ray's angle lies within a quarter
    // turn of it and a sud's angular range never wraps onto the rays from the far side.
    glm::vec3 sum(0.0f);
    for (const glm::vec3& d : directions) sum += d;
    const glm::vec3 u = glm::normalize(sum), v = glm::cross(normal, u);
    // The rays in angle order (a fan cast in order is already sorted).
    fanOrder.resize(count);
    fanAngles.resize(count);
    fanSorted.resize(count);
    for (size_t i = 0; i < count; ++i) {
        fanOrder[i] = int(i);
        fanAngles[i] = std::atan2(glm::dot(directions[i], v), glm::dot(directions[i], u));
    }
    // fanOrder is still the identity here, so it can be left alone when the angles already ascend.
    if (!std::is_sorted(fanAngles.begin(), fanAngles.end()))
        std::sort(fanOrder.begin(), fanOrder.end(),
                  [&](int a, int b) { return fanAngles[size_t(a)] < fanAngles[size_t(b)]; });
    // The binary searches below need the angles themselves in ascending order, side by side.
    for (size_t i = 0; i < count; ++i) fanSorted[i] = fanAngles[size_t(fanOrder[i])];
    fanLocal.resize(count);
    const btVector3 worldFrom = ToBt(origin);
    for (uint32_t gi = 1; gi < groups.size(); ++gi) {
        const GroupRec& g = groups[gi];
        if (!g.inWorld || g.children.empty() || (LayerBit(g.layer) & layerMask) == 0) continue;
        // The fan in the frame's space, where the group's tree and children are kept.
        const btTransform& frame = frames[g.frame].pose;
        const btVector3 o = frame.invXform(worldFrom);
        const btVector3 n = ToBt(normal) * frame.getBasis();
        const btVector3 lu = ToBt(u) * frame.getBasis(), lv = ToBt(v) * frame.getBasis();
        // fanLocal is in angle order, whereas `directions`, fanBest and `hits` stay in the
        // caller's order.
        for (size_t i = 0; i < count; ++i) fanLocal[i] = ToBt(directions[size_t(fanOrder[i])]) * frame.getBasis();
        // Every child's bounding sphere against the fan's plane, side by side in memory: only
        // those the plane passes through can meet a ray.
        for (size_t child = 0; child < g.spheres.size(); ++child) {
            const btVector4& bound = g.spheres[child];
            const btVector3 m = btVector3(bound.x(), bound.y(), bound.z()) - o;
            // h is the signed distance of the sphere's centre from the fan's plane.
            const btScalar h = n.dot(m), radius = bound.w();
            if (std::abs(h) >= radius) continue;
            const uint32_t ci = g.children[child];
            if (!QueryAccepts(ci, layerMask, triggers)) continue;
            const ColliderRec& c = colliders[ci];
            const btTransform& local = g.compound->getChildTransform(int(child));
            const bool sphere = c.desc.type == ShapeType::Sphere;
            // The disc the plane cuts from the shape's bounding sphere, seen from the origin.
            const btScalar disc2 = radius * radius - h * h, x = m.dot(lu), y = m.dot(lv), l2 = x * x + y * y;
            size_t lo = 0, hi = count;
            // With the origin inside the disc, a ray at any angle may hit, so the full range
            // stays; the ratio would also be too large for asin. Outside it, radius 5 and h=3 give
            // disc2=16, and a centre 8 away in the plane gives asin(4/8), or 30 degrees either
            // side of mid.
            if (l2 > disc2) {
                const float mid = float(std::atan2(y, x)), half = float(std::asin(std::sqrt(disc2 / l2)));
                // lo and hi bound a half-open range that includes rays exactly on either edge.
                // These are candidates; the exact shape test follows.
                lo = size_t(std::lower_bound(fanSorted.begin(), fanSorted.end(), mid - half) - fanSorted.begin());
                hi = size_t(std::upper_bound(fanSorted.begin(), fanSorted.end(), mid + half) - fanSorted.begin());
            }
            for (size_t k = lo; k < hi; ++k) {
                // From the position in angle order back to the caller's ray number.
                const size_t ray = size_t(fanOrder[k]);
                const btVector3& d = fanLocal[k];
                float best = fanBest[ray];
                btVector3 hitNormal;
                float t;
                if (sphere) {
                    t = RaySphere(o, d, local.getOrigin(), radius, hitNormal);
                } else {
                    const btVector3 half =
                        static_cast<const btBoxShape*>(c.built.shape.get())->getHalfExtentsWithMargin();
                    t = RayBox(local.invXform(o), d * local.getBasis(), half, best, hitNormal);
                    hitNormal = local.getBasis() * hitNormal;
                }
                if (!(t >= 0.0f) || !(t < best)) continue;
                // The next child has to beat this distance, and RaycastFan later uses it as the
                // length of the ray it gives to Bullet.
                fanBest[ray] = t;
                RayHit hit;
                hit.collider = HandleOf(ci);
                hit.userValue = c.desc.userValue;
                hit.point = origin + directions[ray] * t;
                hit.normal = ToGlm(frame.getBasis() * hitNormal);
                hit.distance = t;
                hits[ray] = hit;
            }
        }
    }
}

// Gives one entry per direction, in the caller's order. The shared pass over the groups works for
// a flat fan narrower than a half turn; other input falls back to separate Raycast calls.
void PhysicsWorld::RaycastFan(glm::vec3 origin, const std::vector<glm::vec3>& directions, float maxDistance,
                              uint32_t layerMask, QueryTriggers triggers,
                              std::vector<std::optional<RayHit>>& hits) const {
    const Impl& w = *m_impl;
    const size_t count = directions.size();
    hits.assign(count, std::nullopt);
    if (count == 0) return;
    auto oneByOne = [&] {
        for (size_t i = 0; i < count; ++i) hits[i] = Raycast(origin, directions[i], maxDistance, layerMask, triggers);
    };
    // The fan's plane, from the two rays furthest apart; each direction must lie in it.
    glm::vec3 normal(0.0f);
    for (const glm::vec3& d : directions) {
        // One infinite or NaN component makes the sum non-finite. Such a ray, or one of no length,
        // would spoil the plane for the whole fan, so Raycast deals with each ray by itself.
        if (!std::isfinite(d.x + d.y + d.z) || !(glm::length(d) > 1e-12f)) return oneByOne();
        const glm::vec3 n = glm::cross(directions.front(), d);
        if (glm::length(n) > glm::length(normal)) normal = n;
    }
    // Rays that are all nearly parallel define no plane. A fan of one ray also ends here, as its
    // cross product with itself is zero.
    if (!(glm::length(normal) > 1e-6f * glm::length(directions.front()))) return oneByOne();
    normal = glm::normalize(normal);
    for (const glm::vec3& d : directions)
        if (std::abs(glm::dot(normal, d)) > 1e-4f * glm::length(d)) return oneByOne();
    // Less than a half turn: every ray on the same side of the mean direction.
    glm::vec3 sum(0.0f);
    for (const glm::vec3& d : directions) sum += glm::normalize(d);
    // Directions that cancel out have no mean: three rays 120 degrees apart sum to zero.
    if (!(glm::length(sum) > 1e-3f)) return oneByOne();
    const glm::vec3 mean = glm::normalize(sum);
    // A positive dot product keeps each ray less than a quarter turn from the mean, so the angles
    // measured by RaycastFanGroups cannot wrap around.
    for (const glm::vec3& d : directions)
        if (!(glm::dot(glm::normalize(d), mean) > 1e-3f)) return oneByOne();
    // `hits` already holds an empty entry per ray, which is the answer for a zero, negative or NaN
    // distance.
    if (!(maxDistance > 0.0f)) return;
    const float limit = std::min(maxDistance, kMaxRayDistance);
    // Must be set before RaycastFanGroups, which reads and lowers these values.
    w.fanBest.assign(count, limit);
    // Unit directions for the groups' closed forms; the caller's vector is left as it is.
    std::vector<glm::vec3>& unit = w.fanUnit;
    unit.resize(count);
    for (size_t i = 0; i < count; ++i) unit[i] = directions[i] / glm::length(directions[i]);  // as Raycast does
    w.RaycastFanGroups(origin, normal, unit, layerMask, triggers, hits);
    // Everything else (meshes, triggers, bodies) through Bullet, each ray only as far as its
    // group hit.
    for (size_t i = 0; i < count; ++i) {
        Impl::RayCallback cb;
        if (!w.PrepareRay(cb, origin, unit[i], w.fanBest[i], layerMask, triggers)) continue;
        cb.skipGroups = true;
        w.world.rayTest(cb.from, cb.to, cb);
        // Replaces the group hit when strictly nearer, the same rule for ties as in Raycast.
        if (cb.nearest && (!hits[i] || cb.nearest->distance < hits[i]->distance)) hits[i] = cb.nearest;
    }
}

std::vector<RayHit> PhysicsWorld::RaycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                             uint32_t layerMask, QueryTriggers triggers) const {
    Impl::RayCallback cb;
    cb.all = true;
    if (!m_impl->PrepareRay(cb, origin, direction, maxDistance, layerMask, triggers)) return {};
    // skipGroups stays false here, so Bullet finds the groups itself through their broadphase
    // bounds, and those must be current before the cast.
    m_impl->FlushGroups();
    m_impl->world.rayTest(cb.from, cb.to, cb);
    // A mesh reports every triangle it is crossed at; keep each collider's nearest hit.
    std::sort(cb.hits.begin(), cb.hits.end(), [](const RayHit& a, const RayHit& b) {
        if (a.collider.index != b.collider.index) return a.collider.index < b.collider.index;
        return a.distance < b.distance;
    });
    // unique compares neighbours only, which is why the first sort puts a collider's hits
    // together, nearest first. Distances 4 and 1.5 on collider 7 and 2 on collider 3 leave 1.5 and
    // 2.
    cb.hits.erase(std::unique(cb.hits.begin(), cb.hits.end(),
                              [](const RayHit& a, const RayHit& b) { return a.collider == b.collider; }),
                  cb.hits.end());
    // The first sort ordered by collider index, so the result is put in order of distance again.
    std::sort(cb.hits.begin(), cb.hits.end(), [](const RayHit& a, const RayHit& b) { return a.distance < b.distance; });
    return cb.hits;
}

// A stale handle, a point inside a box or convex shape, and a mesh without triangles all give back
// the point itself.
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
        // Clamping in the box's own space moves just the axes that stick out: with half size 1,
        // (3, 0.5, -2) becomes (1, 0.5, -1).
        return ToGlm(t * ToBt(glm::clamp(local, -half, half)));
    }
    if (shape->isConvex()) {
        btGjkEpaSolver2::sResults results;
        // The point is treated as a sphere of radius 0; the first witness is then the nearest
        // point on the shape.
        const btScalar d =
            btGjkEpaSolver2::SignedDistance(ToBt(point), 0, static_cast<const btConvexShape*>(shape), t, results);
        // Infinity is how the solver reports that it found no answer.
        if (d <= 0 || d == SIMD_INFINITY) return point;
        return ToGlm(results.witnesses[0]);
    }
    // Triangle meshes have no inside: answer with the nearest point on the surface.
    if (c->built.meshIndices.empty()) return point;
    // The search runs in the mesh's space so that the point is converted once rather than every
    // vertex. The transform has no scale, so the nearest point there is also the nearest in the
    // world.
    const glm::vec3 local = ToGlm(t.invXform(ToBt(point)));
    const std::vector<btScalar>& v = c->built.meshVertices;
    auto vertex = [&](int i) {
        return glm::vec3(float(v[size_t(i) * 3]), float(v[size_t(i) * 3 + 1]), float(v[size_t(i) * 3 + 2]));
    };
    glm::vec3 best = local;
    float bestDistance = INFINITY;
    const std::vector<int>& idx = c->built.meshIndices;
    // Three indices make one triangle; an incomplete group at the end is not read.
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        const glm::vec3 q = ClosestOnTriangle(local, vertex(idx[i]), vertex(idx[i + 1]), vertex(idx[i + 2]));
        const glm::vec3 d = q - local;
        // Squared distances rank the same as real ones, without a square root per triangle.
        const float dd = glm::dot(d, d);
        if (dd < bestDistance) {
            bestDistance = dd;
            best = q;
        }
    }
    return ToGlm(t * ToBt(best));
}

namespace {

// Keeps the deepest of the contact points Bullet reports for a pair, with the direction that moves
// `a` out of the other object.
struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* a = nullptr;
    btScalar depth = 0;
    btVector3 direction{0, 0, 0};
    bool hit = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        const btScalar d = cp.getDistance();
        // Overlap is a negative distance, and depth starts at 0, so shapes that merely touch are
        // no hit. Points at -0.02 and -0.05 leave a depth of 0.05.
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

// Tests the two shapes at the given poses, wherever the colliders are now, and leaves their
// records as they are. The direction is the way to move `a`, by the returned distance, to undo the
// deepest contact.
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
        // Passing on forcedConvex makes a mesh that stands as a hull in the world be tested as a
        // hull here too.
        tempA = BuildShape(ca->desc, poseA.scale, ca->built.forcedConvex);
        shapeA = &tempA;
    }
    if (poseB.scale != cb->scale) {
        tempB = BuildShape(cb->desc, poseB.scale, cb->built.forcedConvex);
        shapeB = &tempB;
    }
    // Temporary objects that never enter the world; the pair test needs just their shapes and
    // transforms.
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

// Runs a temporary sphere against the world. Colliders come back once each, in the order Bullet
// found them, not by distance.
std::vector<ColliderHandle> PhysicsWorld::OverlapSphere(glm::vec3 center, float radius, uint32_t layerMask,
                                                        QueryTriggers triggers) const {
    Impl& w = *m_impl;
    std::vector<ColliderHandle> out;
    // Negative and NaN radii find nothing. Zero is allowed, and the sphere below is then given a
    // tiny radius, so it acts as a test of a point.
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
    // The contact test picks its candidates by broadphase bounds, so a group with stale bounds
    // could be missed.
    w.FlushGroups();
    w.world.contactTest(&probe, cb);
    for (uint32_t ci : cb.found) out.push_back(w.HandleOf(ci));
    return out;
}

}  // namespace eng
