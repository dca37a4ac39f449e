// Contacts: which pairs may meet, and the enter/stay/exit events of each step.
#include "platform/physics/PhysicsWorldImpl.h"

namespace eng {

// Turns Bullet's contact manifolds into enter, stay and exit events, and decides which objects may
// pair at all. PairAllowed answers the broadphase through PairFilter; GatherContacts then walks
// the manifolds, has Resolve name the collider on each side, and compares the result with the
// previous call's pairs. The events it queues wait until PollEvent hands them out. previousPairs
// and previousIndex must describe the same pairs in the same positions, so both are always updated
// together. A flipped event is the same contact seen from the other side, hence the negated
// normals.
ContactEvent ContactEvent::Flipped() const {
    ContactEvent e = *this;
    std::swap(e.a, e.b);
    std::swap(e.userValueA, e.userValueB);
    for (ContactPoint& p : e.points) p.normal = -p.normal;
    return e;
}

// Drops the collider's pairs without queuing an exit. If it still touches something at the next
// GatherContacts, that contact counts as new and reports an enter.
void PhysicsWorld::Impl::ForgetPairs(uint32_t index) {
    const size_t before = previousPairs.size();
    previousPairs.erase(std::remove_if(previousPairs.begin(), previousPairs.end(),
                                       [&](const PairData& p) { return p.a.index == index || p.b.index == index; }),
                        previousPairs.end());
    // Erasing shifts later pairs down, so stored positions go stale: with pair 1 of 0, 1, 2 gone,
    // pair 2 now sits at 1.
    if (previousPairs.size() != before) {
        previousIndex.clear();
        for (size_t i = 0; i < previousPairs.size(); ++i)
            previousIndex[PairKey(previousPairs[i].a.index, previousPairs[i].b.index)] = i;
    }
}

// An object of no known kind keeps zero layers and masks. A collider's own object never counts as
// dynamic, even on a dynamic body; its trigger flag is what lets it pass PairAllowed there.
PhysicsWorld::Impl::Side PhysicsWorld::Impl::Describe(const btCollisionObject* o) const {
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
    } else if (s.kind == KindGroup) {
        const GroupRec& g = groups[s.index];
        s.layers = LayerBit(g.layer);
        s.masks = layerMasks[g.layer];
    } else if (s.kind == KindRope) {
        const RopeRec& r = ropes[s.index];
        s.layers = LayerBit(r.desc.layer);
        s.masks = layerMasks[r.desc.layer];
        s.dynamic = true;
    }
    return s;
}

bool PhysicsWorld::Impl::PairAllowed(const btCollisionObject* o0, const btCollisionObject* o1) const {
    const Side a = Describe(o0), b = Describe(o1);
    if (a.kind == KindNone || b.kind == KindNone) return false;
    // Only a's layers are tested against b's masks, so the order of the objects is irrelevant only
    // while the layer table is symmetric.
    if ((a.layers & b.masks) == 0) return false;
    // Ropes are settled before the body rules, because a rope has no body and would otherwise be
    // refused against static colliders.
    if (a.kind == KindRope || b.kind == KindRope) {
        const Side& other = a.kind == KindRope ? b : a;
        const Side& rope = a.kind == KindRope ? a : b;
        return other.kind != KindRope && !other.trigger && ropes[rope.index].desc.collide;
    }
    // As in the engines game code expects: static colliders only meet things with a body,
    // parts of one body never meet, and solid kinematic or static pairs report nothing.
    if (!a.hasBody && !b.hasBody) return false;
    // A body's triggers are objects of their own, so they can overlap the body that carries them.
    if (a.body != 0 && a.body == b.body) return false;
    if (!a.trigger && !b.trigger && !a.dynamic && !b.dynamic) return false;
    return true;
}

// The collider a contact or ray hit on `o` belongs to; 0 when there is none.
uint32_t PhysicsWorld::Impl::Resolve(const btCollisionObject* o, int partId, int index,
                                     const btVector3& worldPoint) const {
    const int kind = o->getUserIndex();
    const uint32_t idx = uint32_t(o->getUserIndex2());
    if (kind == KindCollider) return idx;
    if (kind == KindGroup) {
        // Group children are primitives: contacts and hits name the child with part -1.
        const GroupRec& g = groups[idx];
        if (partId == -1 && index >= 0 && size_t(index) < g.children.size()) return g.children[size_t(index)];
        // A lone child needs no index. With several children and no usable index the answer is 0,
        // and GatherContacts drops the contact.
        return g.children.size() == 1 ? g.children[0] : 0;
    }
    if (kind != KindBody) return 0;
    const BodyRec& b = bodies[idx];
    if (b.children.empty()) return 0;
    if (b.children.size() == 1) return b.children[0];
    // Compound contacts name the child in the index with part -1; a triangle mesh child
    // overwrites both with its own part and triangle.
    if (partId == -1 && index >= 0 && size_t(index) < b.children.size()) return b.children[size_t(index)];
    // With a single concave child, indices that name no child can be taken as that mesh's part and
    // triangle.
    if (b.concaveChildren == 1)
        for (uint32_t ci : b.children)
            if (colliders[ci].built.concave) return ci;
    // Otherwise the child whose bounding box is nearest wins, by squared distance. A box spanning
    // x 0 to 2 and a point at x 5, level with it, give 9. A point inside several boxes scores 0
    // for each, and the first child is kept.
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

// Each call replaces the baseline for the next, so a second call without a step between would
// report pairs that just entered as staying.
void PhysicsWorld::Impl::GatherContacts() {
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
            // Bullet keeps points that are near but not touching; those have a positive distance.
            // Exactly 0 counts as touching.
            if (pt.getDistance() > 0) continue;
            uint32_t ca = Resolve(o0, pt.m_partId0, pt.m_index0, pt.getPositionWorldOnA());
            uint32_t cb = Resolve(o1, pt.m_partId1, pt.m_index1, pt.getPositionWorldOnB());
            if (ca == 0 || cb == 0 || ca == cb) continue;
            const ColliderRec& A = colliders[ca];
            const ColliderRec& B = colliders[cb];
            if (!A.desc.enabled || !B.desc.enabled) continue;
            // The broadphase saw a body's layer bits as a whole, so the two colliders' own layers
            // are checked here.
            if ((layerMasks[A.desc.layer] & LayerBit(B.desc.layer)) == 0) continue;
            const bool trigger = A.desc.isTrigger || B.desc.isTrigger;
            // normalWorldOnB points from body 1 towards body 0.
            btVector3 normal = pt.m_normalWorldOnB;
            // Puts a lone trigger first, otherwise the lower index, so a pair gets one key
            // whichever way Bullet lists it. Solid 3 against trigger 7 becomes (7, 3); solids 7
            // and 3 become (3, 7).
            bool swap = trigger ? (!A.desc.isTrigger) : (ca > cb);
            if (trigger && A.desc.isTrigger && B.desc.isTrigger) swap = ca > cb;
            if (swap) {
                std::swap(ca, cb);
                normal = -normal;
            }
            const uint64_t key = PairKey(ca, cb);
            auto it = currentIndex.find(key);
            if (it == currentIndex.end()) {
                // The map stores a position, not a pointer, because push_back may move the pairs.
                // The size is read before the push, so it is the new pair's position.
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
        // Keys carry no generation, so a reused index would look like a known pair unless
        // ForgetPairs had removed the old one.
        const bool known = previousIndex.count(PairKey(pd.a.index, pd.b.index)) != 0;
        if (pd.trigger) e.type = known ? ContactEventType::TriggerStay : ContactEventType::TriggerEnter;
        else e.type = known ? ContactEventType::CollisionStay : ContactEventType::CollisionEnter;
        e.a = pd.a;
        e.b = pd.b;
        e.userValueA = colliders[pd.a.index].desc.userValue;
        e.userValueB = colliders[pd.b.index].desc.userValue;
        // Copied, not moved, since the pair itself is kept as the next baseline.
        e.points = pd.points;
        events.push_back(std::move(e));
    }
    for (const PairData& pd : previousPairs) {
        if (currentIndex.count(PairKey(pd.a.index, pd.b.index)) != 0) continue;
        // Get also compares generations, so a pair whose collider was removed or disabled ends
        // without an exit event. Exit events that are sent carry no points.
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

// Colliders can vanish or be disabled while an event waits, so both are checked again on delivery
// and outdated events are discarded. When nothing valid remains, `event` is left untouched.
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

// An upper bound on what PollEvent will deliver, as it includes events that may yet be discarded.
size_t PhysicsWorld::PendingEventCount() const { return m_impl->events.size(); }

}  // namespace eng
