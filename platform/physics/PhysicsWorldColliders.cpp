// Colliders: shapes at their scale, static objects, attachment to bodies, their settings.
#include "platform/physics/PhysicsWorldImpl.h"

#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include "platform/core/Log.h"

namespace eng {

namespace physics_world {

// Builds the Bullet shape for a description at a given scale. Primitives are sized with the
// absolute scale, so a mirrored object gets the same size, while the centre offset and the mesh
// vertices use the signed scale and do mirror. Sphere, box and capsule sizes are clamped to at
// least 1e-4, so a zero scale still gives a usable shape. The result owns the shape and all the
// data the shape points to.
BuiltShape BuildShape(const ColliderDesc& desc, glm::vec3 scale, bool forceConvex) {
    BuiltShape built;
    built.scale = scale;
    built.forcedConvex = forceConvex;
    const glm::vec3 s = glm::abs(scale);
    built.offset = desc.center * scale;
    // A sphere cannot stretch, so it follows the largest axis: radius 0.5 at scale (1, -3, 2)
    // gives 0.5 * 3 = 1.5.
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
            // Bullet's capsule height is the distance between the cap centres, so both caps are
            // subtracted from the full height. With radius 0.5, height 2, axis 1 and scale (1, 2,
            // 3), the radius is 0.5 * 3 = 1.5 and the cylinder 2 * 2 - 3 = 1. Where the caps use
            // up the height, the cylinder is 0 and the capsule becomes a sphere.
            const float cylinder = std::max(desc.height * s[axis] - 2.0f * radius, 0.0f);
            if (axis == 0) built.shape = std::make_unique<btCapsuleShapeX>(radius, cylinder);
            else if (axis == 1) built.shape = std::make_unique<btCapsuleShape>(radius, cylinder);
            else built.shape = std::make_unique<btCapsuleShapeZ>(radius, cylinder);
            break;
        }
        case ShapeType::Mesh: {
            if (desc.convex || forceConvex) {
                auto hull = std::make_unique<btConvexHullShape>();
                // Passing false puts off the bounding box update for each point; the single
                // recalcLocalAabb after the loop does it once.
                for (const glm::vec3& v : desc.vertices) hull->addPoint(ToBt(v * scale), false);
                hull->recalcLocalAabb();
                // The default margin would inflate the hull by 4 cm; keep it tight.
                hull->setMargin(0.005f);
                // Without vertices there is no hull to collide with, so an empty shape stands in
                // and callers still get a non-null shape pointer.
                if (desc.vertices.empty()) {
                    built.shape = std::make_unique<btEmptyShape>();
                    built.concave = true;
                } else {
                    built.shape = std::move(hull);
                }
                break;
            }
            // Bullet's index array refers to these buffers instead of copying them. Both must be
            // complete before it is built and stay unchanged while the shape lives. Moving a
            // BuiltShape is fine, because a moved vector keeps its heap storage.
            built.meshVertices.reserve(desc.vertices.size() * 3);
            for (const glm::vec3& v : desc.vertices) {
                const glm::vec3 p = v * scale;
                built.meshVertices.insert(built.meshVertices.end(), {p.x, p.y, p.z});
            }
            size_t dropped = 0;
            // Only whole triangles are read. Seven indices give two triangles, and the leftover
            // one is caught by the modulo test below, which logs the same warning as an index out
            // of range.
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
            // Reached when there were no whole triangles or every one was dropped; an empty shape
            // avoids building a BVH over nothing.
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

// Changes the size of an existing sphere or box without replacing the shape object, so a compound
// or collision object pointing to it stays valid. The casts rely on the shape having been built
// from the same desc.type. On false nothing has been written, and the caller must build a new
// shape; capsules and meshes end up there.
bool ResizeInPlace(BuiltShape& built, const ColliderDesc& desc, glm::vec3 scale) {
    if (!built.shape) return false;
    const glm::vec3 s = glm::abs(scale);
    if (desc.type == ShapeType::Sphere) {
        const float maxScale = std::max(s.x, std::max(s.y, s.z));
        static_cast<btSphereShape*>(built.shape.get())->setUnscaledRadius(std::max(desc.radius * maxScale, 1e-4f));
    } else if (desc.type == ShapeType::Box) {
        // As btBoxShape's constructor sizes itself: the margin is taken from inside the box.
        auto* box = static_cast<btBoxShape*>(built.shape.get());
        const btVector3 half = ToBt(glm::max(desc.halfExtents * s, glm::vec3(1e-4f)));
        // setSafeMargin can only lower the margin, to a tenth of the smallest half extent. A box
        // of half extent 0.1 gets margin 0.01 and inner size 0.09, which add up to 0.1 again. The
        // dimensions are written last because changing a box's margin also adjusts them.
        box->setSafeMargin(half);
        const btScalar m = box->getMargin();
        box->setImplicitShapeDimensions(half - btVector3(m, m, m));
    } else {
        return false;
    }
    built.scale = scale;
    built.offset = desc.center * scale;
    return true;
}

}  // namespace physics_world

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

// Rebuilds the shape if the scale or the need for a convex hull has changed, or if forced. The
// previous shape is returned rather than destroyed, so a caller can keep it alive until a body's
// compound no longer points to it. An empty result means that nothing was rebuilt or that there
// was no earlier shape.
BuiltShape PhysicsWorld::Impl::RefreshShape(ColliderRec& c, bool force) {
    const bool wantConvex = c.desc.type == ShapeType::Mesh && !c.desc.convex && NeedsConvex(c);
    // The comparison does not look at the description itself, so a caller that edits radius,
    // vertices or the like must pass force.
    if (!force && c.built.shape && c.built.scale == c.scale && c.built.forcedConvex == wantConvex) return {};
    if (wantConvex && !c.built.forcedConvex)
        Log::Warning("PhysicsWorld: a non-convex mesh collider on a dynamic body uses its convex hull");
    BuiltShape old = std::move(c.built);
    c.built = BuildShape(c.desc, c.scale, wantConvex);
    if (c.object) c.object->setCollisionShape(c.built.shape.get());
    return old;
}

void PhysicsWorld::Impl::MarkDirty(const btCollisionObject& o) {
    btVector3 mn, mx;
    o.getCollisionShape()->getAabb(o.getWorldTransform(), mn, mx);
    MarkBounds(mn, mx);
}

// Grows one box around everything marked so far. Marks at x 0..1 and x 5..6 give 0..6, including
// the gap between them.
void PhysicsWorld::Impl::MarkBounds(const btVector3& mn, const btVector3& mx) {
    if (!dirty) {
        dirtyMin = mn;
        dirtyMax = mx;
        dirty = true;
    } else {
        dirtyMin.setMin(mn);
        dirtyMax.setMax(mx);
    }
}

// Adds the area a static collider occupies right now to the dirty box. Callers that move or resize
// one call it before and after, so both the place it left and the place it reached are covered. A
// grouped collider marks only its own bounds, not those of the whole group. Triggers with their
// own object and colliders on bodies add nothing.
void PhysicsWorld::Impl::MarkStaticChange(const ColliderRec& c) {
    if (c.inWorld && c.body == 0 && !c.desc.isTrigger) {
        MarkDirty(*c.object);
    } else if (c.group != 0) {
        btVector3 mn, mx;
        c.built.shape->getAabb(ShapeTransform(c), mn, mx);
        MarkBounds(mn, mx);
    }
}

// Takes a collider out of its group or out of the world. It reads group, body and frame to find
// where the collider is listed, so it has to run before any of these change. The collision object
// itself is kept for a later Register.
void PhysicsWorld::Impl::Unregister(ColliderRec& c) {
    if (c.group != 0) {
        MarkStaticChange(c);
        LeaveGroup(c);
    }
    if (c.inWorld) {
        MarkStaticChange(c);
        world.removeCollisionObject(c.object.get());
        c.inWorld = false;
        if (c.body == 0) {
            std::vector<uint32_t>& loose = frames[c.frame].loose;
            // The index comes from the address, so c must be a reference into the colliders array
            // and never a copy.
            const uint32_t index = uint32_t(&c - colliders.data());
            loose.erase(std::remove(loose.begin(), loose.end(), index), loose.end());
        }
    }
}

// Puts a collider into the world in one of two ways: solid statics of a groupable type become
// children of a shared compound, and the others that own an object get one of their own. The shape
// must already be built. Disabled colliders are skipped, which makes the call harmless for them.
void PhysicsWorld::Impl::Register(uint32_t index) {
    ColliderRec& c = colliders[index];
    if (!c.alive || !c.desc.enabled || !OwnsObject(c)) return;
    if (c.body == 0 && !c.desc.isTrigger && Groupable(c.desc.type)) {
        JoinGroup(index);
        MarkStaticChange(c);
        return;
    }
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
    // The mask has all bits set, so this collider's side of Bullet's filter accepts every layer.
    world.addCollisionObject(&o, int(LayerBit(c.desc.layer)), -1);
    c.inWorld = true;
    if (c.body == 0) frames[c.frame].loose.push_back(index);
    MarkStaticChange(c);
}

// Bounding sphere of a child in the space of its compound, with the radius in the fourth
// component. For a box it reaches the corners: half extents (3, 4, 12) give 13. Any type other
// than a sphere is read as a box, so a new groupable type needs its own case here.
btVector4 PhysicsWorld::Impl::GroupChildSphere(const ColliderRec& c) const {
    const btVector3 centre = GroupChildTransform(c).getOrigin();
    const btScalar radius =
        c.desc.type == ShapeType::Sphere
            ? static_cast<const btSphereShape*>(c.built.shape.get())->getRadius()
            : static_cast<const btBoxShape*>(c.built.shape.get())->getHalfExtentsWithMargin().length();
    return btVector4(centre.x(), centre.y(), centre.z(), radius);
}

// Adds the collider to the group for its frame and layer, creating that group on first use. The
// compound's children, the children list and the spheres list run in parallel, and groupChild is
// the position in all three.
void PhysicsWorld::Impl::JoinGroup(uint32_t index) {
    ColliderRec& c = colliders[index];
    FrameRec& f = frames[c.frame];
    // Index 0 means no group, so slot 0 of the array can never hold a real one.
    uint32_t gi = 0;
    for (uint32_t candidate : f.groups)
        if (groups[candidate].layer == c.desc.layer) gi = candidate;
    if (gi == 0) {
        if (!freeGroups.empty()) {
            gi = freeGroups.back();
            freeGroups.pop_back();
        } else {
            gi = uint32_t(groups.size());
            groups.emplace_back();
        }
        GroupRec& g = groups[gi];
        g.alive = true;
        g.frame = c.frame;
        g.layer = c.desc.layer;
        // A slot reset by DestroyFrame has neither compound nor object, so both are made anew
        // here.
        if (!g.compound) g.compound = std::make_unique<GroupShape>();
        if (!g.object) g.object = std::make_unique<btCollisionObject>();
        g.object->setCollisionShape(g.compound.get());
        g.object->setUserIndex(KindGroup);
        g.object->setUserIndex2(int(gi));
        g.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        g.object->forceActivationState(ACTIVE_TAG);
        f.groups.push_back(gi);
    }
    // Looked up only now, because emplace_back above may have moved the whole array.
    GroupRec& g = groups[gi];
    c.group = gi;
    // Bullet appends new children, so the count before adding is the new child's index: with three
    // children present it gets 3.
    c.groupChild = g.compound->getNumChildShapes();
    g.compound->addChildShape(GroupChildTransform(c), c.built.shape.get());
    g.children.push_back(index);
    g.spheres.push_back(GroupChildSphere(c));
    g.boundsDirty = true;
    if (!g.inWorld) {
        // Entering the world reads the compound's bounds for the broadphase, so they are refreshed
        // first. Joining a group that is already in the world only sets boundsDirty, and many
        // joins then share one refresh.
        g.compound->TakeBoundsFromTree();
        g.object->setWorldTransform(f.pose);
        world.addCollisionObject(g.object.get(), int(LayerBit(g.layer)), -1);
        g.inWorld = true;
    }
}

// Removes a child by moving the last one into its place. With children [7, 9, 4], removing child 0
// leaves [4, 9], and collider 4 must learn that its groupChild is now 0. An emptied group stays
// listed in its frame, so JoinGroup can reuse it for the same layer.
void PhysicsWorld::Impl::LeaveGroup(ColliderRec& c) {
    GroupRec& g = groups[c.group];
    const int child = c.groupChild;
    // The compound moves its last child into the gap; the list follows.
    g.compound->removeChildShapeByIndex(child);
    g.children[size_t(child)] = g.children.back();
    g.children.pop_back();
    g.spheres[size_t(child)] = g.spheres.back();
    g.spheres.pop_back();
    // When the removed child was the last one, nothing moved and there is no index to correct.
    if (size_t(child) < g.children.size()) colliders[g.children[size_t(child)]].groupChild = child;
    c.group = 0;
    c.groupChild = -1;
    g.boundsDirty = true;
    if (g.children.empty() && g.inWorld) {
        // Out of the world while empty, so the broadphase keeps no pairs for it.
        world.removeCollisionObject(g.object.get());
        g.inWorld = false;
    }
}

// Brings the broadphase up to date with groups whose children changed. It is const so that const
// code can call it, and writes through a const_cast. Groups outside the world just lose the flag,
// since JoinGroup refreshes their bounds when they return.
void PhysicsWorld::Impl::FlushGroups() const {
    auto& self = const_cast<Impl&>(*this);
    for (GroupRec& g : self.groups) {
        if (!g.boundsDirty) continue;
        g.boundsDirty = false;
        if (!g.inWorld) continue;
        g.compound->TakeBoundsFromTree();
        self.world.updateSingleAabb(g.object.get());
    }
}

// Moves everything static in a frame. Each group moves as one object with its children untouched,
// so the cost depends on the number of groups and loose colliders, not on the grouped members. The
// old bounds are marked while the objects still stand at the old pose, and the new ones after the
// move.
void PhysicsWorld::Impl::MoveFrame(uint32_t frame, const btTransform& pose) {
    FrameRec& f = frames[frame];
    for (uint32_t gi : f.groups) {
        GroupRec& g = groups[gi];
        if (!g.inWorld) continue;
        MarkDirty(*g.object);
    }
    for (uint32_t ci : f.loose) MarkStaticChange(colliders[ci]);
    f.pose = pose;
    for (uint32_t gi : f.groups) {
        GroupRec& g = groups[gi];
        g.object->setWorldTransform(pose);
        if (!g.inWorld) continue;
        // updateSingleAabb reads the compound's bounds, so a pending refresh must happen before
        // it; clearing the flag spares FlushGroups from repeating it.
        if (g.boundsDirty) {
            g.compound->TakeBoundsFromTree();
            g.boundsDirty = false;
        }
        world.updateSingleAabb(g.object.get());
        MarkDirty(*g.object);
    }
    for (uint32_t ci : f.loose) {
        ColliderRec& c = colliders[ci];
        c.object->setWorldTransform(ShapeTransform(c));
        world.updateSingleAabb(c.object.get());
        MarkStaticChange(c);
    }
}

// Creates a collider at a world pose, static if the body handle is empty. Layer and body are
// checked before a slot is taken, so a failed call returns an empty handle and leaves nothing
// behind.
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
    // A reused slot still carries old values, so the placement fields are all reset. The
    // generation is left alone, as it tells the new handle from earlier ones.
    Impl::ColliderRec& c = w.colliders[index];
    c.alive = true;
    c.desc = desc;
    c.position = pose.position;
    c.rotation = glm::normalize(pose.rotation);
    c.scale = pose.scale;
    c.body = 0;
    c.child = -1;
    c.frame = 0;
    c.group = 0;
    c.groupChild = -1;
    if (b) {
        c.body = body.index;
        // World pose expressed relative to the body: with the body at x = 5 and the collider at x
        // = 7, neither rotated, the local x is 2.
        const btTransform local = w.BodyTransform(*b).inverse() * MakeTransform(pose.position, pose.rotation);
        c.localPosition = ToGlm(local.getOrigin());
        c.localRotation = ToGlm(local.getRotation());
        b->colliders.push_back(index);
    }
    // The body link is set before this, because the choice of a convex hull is made from the whole
    // record. Register comes later and needs the finished shape.
    w.RefreshShape(c, true);
    if (b) w.RebuildBody(body.index);
    w.Register(index);
    return w.HandleOf(index);
}

// Unlinks the collider first and frees it last: it leaves the world while body and frame are still
// known, the body is rebuilt without it while the shape still exists, and the object goes before
// the shape it points to. Raising the generation makes old handles to the slot stale.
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
    c->frame = 0;
    ++c->generation;
    w.ForgetPairs(collider.index);
    w.freeColliders.push_back(collider.index);
}

bool PhysicsWorld::IsValid(ColliderHandle collider) const { return m_impl->Get(collider) != nullptr; }

bool PhysicsWorld::IsGroupedStatic(ColliderHandle collider) const {
    const Impl::ColliderRec* c = m_impl->Get(collider);
    return c && c->body == 0 && c->group != 0;
}

// Tells whether anything exists that could touch a static collider: a living body of whatever
// kind, or a living rope that is both simulated and set to collide.
bool PhysicsWorld::StaticsMayBeMet() const {
    for (const Impl::BodyRec& b : m_impl->bodies)
        if (b.alive) return true;
    for (const Impl::RopeRec& r : m_impl->ropes)
        if (r.alive && r.simulated && r.desc.collide) return true;
    return false;
}

// Takes the cheapest path the change allows. Statics are moved in place, and resized in place
// where possible; attached colliders get a new offset. What remains goes through Modify.
void PhysicsWorld::SetColliderPose(ColliderHandle collider, const Pose& pose) {
    Impl& w = *m_impl;
    Impl::ColliderRec* c = w.Get(collider);
    if (!c) return;
    const bool rescale = c->scale != pose.scale;
    if (c->body == 0 && c->group != 0) {
        // Grouped: the child moves (and grows or shrinks) in place within its compound.
        w.MarkStaticChange(*c);
        w.SetStaticWorldPose(*c, pose.position, pose.rotation);
        if (rescale) {
            c->scale = pose.scale;
            if (!ResizeInPlace(c->built, c->desc, c->scale)) {
                // Pose and scale are already stored, so the edit passed to Modify is empty; the
                // call is made for the rebuild alone.
                w.Modify(collider.index, [](Impl::ColliderRec&) {});
                return;
            }
        }
        Impl::GroupRec& g = w.groups[c->group];
        // Passing false leaves the compound's bounds as they are; boundsDirty has them refreshed
        // once later, however many children move.
        g.compound->updateChildTransform(c->groupChild, w.GroupChildTransform(*c), false);
        g.spheres[size_t(c->groupChild)] = w.GroupChildSphere(*c);
        g.boundsDirty = true;
        w.MarkStaticChange(*c);
        return;
    }
    if (c->body == 0 && !rescale) {
        // The common case for static colliders following their objects: move in place.
        w.SetStaticWorldPose(*c, pose.position, pose.rotation);
        if (c->inWorld) {
            w.MarkStaticChange(*c);
            c->object->setWorldTransform(w.ShapeTransform(*c));
            w.world.updateSingleAabb(c->object.get());
            w.MarkStaticChange(*c);
        }
        return;
    }
    if (c->body == 0 && c->inWorld && c->desc.type != ShapeType::Mesh) {
        // Static primitives that grow or shrink (suds) change their shape in place rather than
        // leaving and re-entering the broadphase; pairs drop what they built on the old size.
        w.MarkStaticChange(*c);
        w.SetStaticWorldPose(*c, pose.position, pose.rotation);
        c->scale = pose.scale;
        // Capsules always take this branch, since ResizeInPlace refuses them. The old shape lives
        // until the end of the block, after the object has switched to the new one.
        if (!ResizeInPlace(c->built, c->desc, c->scale)) {
            BuiltShape old = std::move(c->built);
            c->built = BuildShape(c->desc, c->scale, false);
            c->object->setCollisionShape(c->built.shape.get());
        }
        c->object->setWorldTransform(w.ShapeTransform(*c));
        w.world.getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(c->object->getBroadphaseHandle(),
                                                                                &w.dispatcher);
        w.world.updateSingleAabb(c->object.get());
        w.MarkStaticChange(*c);
        return;
    }
    if (c->body != 0 && !rescale) {
        // Attached colliders only change their offset from the body: update it in place.
        const btTransform local =
            w.BodyTransform(w.bodies[c->body]).inverse() * MakeTransform(pose.position, pose.rotation);
        const glm::vec3 localPosition = ToGlm(local.getOrigin());
        const glm::quat localRotation = ToGlm(local.getRotation());
        c->position = pose.position;
        c->rotation = glm::normalize(pose.rotation);
        // Tiny changes are ignored to save work on the body. The comparison is with the last
        // applied offset, which is not updated here, so small steps add up: at 4e-7 each, the
        // third reaches 1.2e-6 and is applied. The absolute dot product treats q and -q as the
        // same rotation.
        if (glm::all(glm::lessThan(glm::abs(localPosition - c->localPosition), glm::vec3(1e-6f))) &&
            std::abs(glm::dot(localRotation, c->localRotation)) > 1.0f - 1e-7f)
            return;
        c->localPosition = localPosition;
        c->localRotation = localRotation;
        Impl::BodyRec& b = w.bodies[c->body];
        // An attached collider with its own object in the world is handled through SyncTriggers;
        // one with a child index is part of the body's compound and is moved there.
        if (c->inWorld) {
            w.SyncTriggers(b);
        } else if (c->child >= 0) {
            b.compound->updateChildTransform(c->child,
                                             local * btTransform(btQuaternion::getIdentity(), ToBt(c->built.offset)));
            w.ApplyMass(b);
            if (b.inWorld) w.world.updateSingleAabb(b.rigid.get());
        }
        return;
    }
    // Left for this path are rescaled colliders on bodies, rescaled loose static meshes, and
    // rescaled statics that are not in the world.
    w.Modify(collider.index, [&](Impl::ColliderRec& r) {
        if (r.body == 0) {
            w.SetStaticWorldPose(r, pose.position, pose.rotation);
        } else {
            r.position = pose.position;
            r.rotation = glm::normalize(pose.rotation);
        }
        r.scale = pose.scale;
        if (r.body != 0) {
            const btTransform local =
                w.BodyTransform(w.bodies[r.body]).inverse() * MakeTransform(pose.position, pose.rotation);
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

// Moves a collider to another body, or makes it static if the handle is empty, without changing
// its place in the world. A collider at x = 12 attached to an unrotated body at x = 10 gets local
// x 2.
void PhysicsWorld::AttachCollider(ColliderHandle collider, BodyHandle body) {
    Impl& w = *m_impl;
    Impl::ColliderRec* c = w.Get(collider);
    if (!c) return;
    if (body && !w.Get(body)) {
        Log::Error("PhysicsWorld: AttachCollider: the body no longer exists");
        return;
    }
    if (c->body == body.index) return;
    // Read before the edit, because the transform depends on the body the collider is still
    // attached to.
    const btTransform world = w.ColliderTransform(*c);
    w.Modify(collider.index, [&](Impl::ColliderRec& r) {
        if (r.body != 0) {
            auto& list = w.bodies[r.body].colliders;
            list.erase(std::remove(list.begin(), list.end(), collider.index), list.end());
        }
        r.body = body.index;
        if (r.body == 0) {
            w.SetStaticWorldPose(r, world);
        } else {
            r.position = ToGlm(world.getOrigin());
            r.rotation = ToGlm(world.getRotation());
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

// Pairs are forgotten in both directions here, whereas SetColliderEnabled does so only when
// disabling.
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

// The layer is part of what selects a group and is also given to Bullet on registration, so
// writing the field alone would leave the collider under its old layer. Modify is used for that
// reason.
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

// Tag and user value are plain data that Bullet never sees, so they are written straight into the
// record without Modify.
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

// Replaces only the geometry; layer, trigger and enabled state, tag and user value of the collider
// stay, whatever the passed description says.
void PhysicsWorld::SetColliderShape(ColliderHandle collider, const ColliderDesc& shape) {
    Impl& w = *m_impl;
    Impl::ColliderRec* c = w.Get(collider);
    if (!c) return;
    const uint32_t oldBody = c->body;
    // The collider leaves its group or the world first, since a compound would otherwise keep
    // pointing to the replaced shape.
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
    // Forced, because scale and hull choice may be equal although the geometry differs. The old
    // shape is held until the function returns, so it outlives the rebuild of the body.
    BuiltShape old = w.RefreshShape(*c, true);
    if (oldBody != 0) w.RebuildBody(oldBody);
    w.Register(collider.index);
}

// A stale handle also yields Sphere, so only IsValid can tell the two apart.
ShapeType PhysicsWorld::ColliderShapeType(ColliderHandle collider) const {
    const Impl::ColliderRec* c = m_impl->Get(collider);
    return c ? c->desc.type : ShapeType::Sphere;
}

// Computed from the shape and its transform rather than from the broadphase, so it also works for
// disabled colliders. A stale handle gives a zero box at the origin.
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

// --- frames ---

FrameHandle PhysicsWorld::CreateFrame(glm::vec3 position, glm::quat rotation) {
    Impl& w = *m_impl;
    uint32_t index;
    if (!w.freeFrames.empty()) {
        index = w.freeFrames.back();
        w.freeFrames.pop_back();
    } else {
        index = uint32_t(w.frames.size());
        w.frames.emplace_back();
    }
    // A reused slot has had its group and loose lists emptied by DestroyFrame, so only the pose
    // and the alive flag need setting.
    Impl::FrameRec& f = w.frames[index];
    f.alive = true;
    f.pose = MakeTransform(position, rotation);
    return FrameHandle{index, f.generation};
}

// Colliders outlive their frame: each one is moved to frame 0 and keeps its world pose.
void PhysicsWorld::DestroyFrame(FrameHandle frame) {
    Impl& w = *m_impl;
    Impl::FrameRec* f = w.Get(frame);
    if (!f) return;
    // This must come before the groups are reset. As members leave, LeaveGroup takes each emptied
    // group out of the world, so no object is destroyed while Bullet still refers to it. Index 0
    // is skipped because it stands for no collider.
    for (uint32_t i = 1; i < w.colliders.size(); ++i)
        if (w.colliders[i].alive && w.colliders[i].frame == frame.index) SetColliderFrame(w.HandleOf(i), {});
    for (uint32_t gi : f->groups) {
        w.groups[gi] = Impl::GroupRec{};
        w.freeGroups.push_back(gi);
    }
    f->groups.clear();
    f->loose.clear();
    f->alive = false;
    ++f->generation;
    w.freeFrames.push_back(frame.index);
}

bool PhysicsWorld::IsValid(FrameHandle frame) const { return m_impl->Get(frame) != nullptr; }

void PhysicsWorld::SetFramePose(FrameHandle frame, glm::vec3 position, glm::quat rotation) {
    Impl& w = *m_impl;
    if (!w.Get(frame)) return;
    w.MoveFrame(frame.index, MakeTransform(position, rotation));
}

// Changes which frame a static collider follows while keeping its world pose; an empty handle
// returns it to frame 0.
void PhysicsWorld::SetColliderFrame(ColliderHandle collider, FrameHandle frame) {
    Impl& w = *m_impl;
    Impl::ColliderRec* c = w.Get(collider);
    if (!c) return;
    if (frame && !w.Get(frame)) {
        Log::Error("PhysicsWorld: SetColliderFrame: the frame no longer exists");
        return;
    }
    if (c->frame == frame.index) return;
    // While attached, the body determines the place, so the frame is only noted. It takes effect
    // when AttachCollider makes the collider static again.
    if (c->body != 0) {
        c->frame = frame.index;
        return;
    }
    const btTransform world = w.ColliderTransform(*c);
    w.Modify(collider.index, [&](Impl::ColliderRec& r) {
        r.frame = frame.index;
        w.SetStaticWorldPose(r, world);
    });
}

FrameHandle PhysicsWorld::ColliderFrame(ColliderHandle collider) const {
    const Impl::ColliderRec* c = m_impl->Get(collider);
    if (!c || c->frame == 0) return {};
    return FrameHandle{c->frame, m_impl->frames[c->frame].generation};
}

}  // namespace eng
