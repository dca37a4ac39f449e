#include "platform/physics/PhysicsSystem.h"

#include <algorithm>
#include <cstring>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/Rope.h"

namespace eng {

namespace {

std::vector<PhysicsSystem*>& LiveSystems() {
    static std::vector<PhysicsSystem*> systems;
    return systems;
}

uint64_t KeyOf(const Object& o) { return (uint64_t(o.HandleIndex()) << 32) | o.HandleGeneration(); }

// Templates name these types; touching them keeps their registration in any program that has
// a physics system, even one whose code never names them.
void RegisterTypes() {
    Collider::StaticType();
    SphereCollider::StaticType();
    BoxCollider::StaticType();
    CapsuleCollider::StaticType();
    MeshCollider::StaticType();
    Rigidbody::StaticType();
    Rope::StaticType();
    RopeCursor::StaticType();
}

// Once this share of the tracked transforms no longer leads to anything in physics, the
// table is rebuilt without them.
constexpr size_t kMinGarbageForRebuild = 256;

}  // namespace

PhysicsSystem::PhysicsSystem() {
    RegisterTypes();
    LiveSystems().push_back(this);
    ApplySettings();
}

PhysicsSystem::~PhysicsSystem() {
    // Transforms outliving the system stop reporting to it.
    for (const Node& n : m_nodes)
        if (HandleTable::Resolve(n.handleIndex, n.handleGeneration) == n.transform) m_changes.Unwatch(*n.transform);
    // Components outliving the system fall out of physics instead of dangling.
    for (Entity& e : m_entities) {
        if (!e.component) continue;
        if (e.kind == Kind::Collider) {
            auto* c = static_cast<Collider*>(e.component);
            c->m_system = nullptr;
            c->m_handle = {};
            c->m_attachedBody = nullptr;
            c->m_entity = -1;
        } else {
            auto* b = static_cast<Rigidbody*>(e.component);
            b->m_system = nullptr;
            b->m_handle = {};
            b->m_entity = -1;
        }
    }
    for (Rope* r : m_ropes) {
        r->m_system = nullptr;
        r->m_handle = {};
    }
    auto& live = LiveSystems();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

const std::vector<PhysicsSystem*>& PhysicsSystem::All() { return LiveSystems(); }

PhysicsSystem* PhysicsSystem::Current() {
    if (World* w = World::Current())
        if (auto* s = w->GetSystem<PhysicsSystem>()) {
            if (s->m_adopted != w) s->Adopt(*w);
            return s;
        }
    auto& live = LiveSystems();
    return live.empty() ? nullptr : live.back();
}

PhysicsSystem* PhysicsSystem::For(const Component& component) {
    World* w = component.GetWorld();
    return w ? w->GetSystem<PhysicsSystem>() : nullptr;
}

Collider* PhysicsSystem::ColliderFromUserValue(uint64_t value) {
    Object* o = HandleTable::Resolve(uint32_t(value >> 32), uint32_t(value));
    return o ? dynamic_cast<Collider*>(o) : nullptr;
}

void PhysicsSystem::ApplySettings() {
    m_world.SetGravity(Physics::Gravity());
    for (int a = 0; a < 32; ++a) {
        const uint32_t mask = Physics::LayerCollisionMask(a);
        for (int b = 0; b <= a; ++b) {
            const bool collide = (mask & (1u << uint32_t(b))) != 0;
            if (m_world.LayerCollision(a, b) != collide) m_world.SetLayerCollision(a, b, collide);
        }
    }
}

void PhysicsSystem::Adopt(World& world) {
    m_adopted = &world;
    for (Rigidbody* b : world.FindObjectsOfType<Rigidbody>())
        if (!b->m_system && b->IsActiveAndEnabled()) RegisterBody(*b);
    for (Collider* c : world.FindObjectsOfType<Collider>())
        if (!c->m_system && c->IsActiveAndEnabled()) RegisterCollider(*c);
    for (Rope* r : world.FindObjectsOfType<Rope>())
        if (!r->m_system && r->IsActiveAndEnabled()) RegisterRope(*r);
}

// --- registration --------------------------------------------------------------------------

Pose PhysicsSystem::PoseOf(const Transform& t) const {
    Pose p;
    p.position = t.Position();
    p.rotation = t.Rotation();
    p.scale = t.LossyScale();
    return p;
}

ColliderDesc PhysicsSystem::DescFor(const Collider& collider) const {
    ColliderDesc d = collider.ShapeDesc();
    const int layer = collider.GetGameObject().Layer();
    d.layer = layer >= 0 && layer < 32 ? layer : 0;
    d.isTrigger = collider.m_isTrigger;
    d.enabled = true;
    d.userValue = KeyOf(collider);
    return d;
}

Rigidbody* PhysicsSystem::FindBodyFor(const Collider& collider, const Rigidbody* excluding) const {
    for (const GameObject* o = &collider.GetGameObject(); o; o = o->Parent())
        for (const auto& c : o->Components())
            if (auto* b = dynamic_cast<Rigidbody*>(c.get()); b && b != excluding && b->m_system == this) return b;
    return nullptr;
}

void PhysicsSystem::Reattach(Collider& collider, const Rigidbody* excluding) {
    Rigidbody* body = FindBodyFor(collider, excluding);
    if (body == collider.m_attachedBody.Get()) return;
    m_world.AttachCollider(collider.m_handle, body ? body->m_handle : BodyHandle{});
    collider.m_attachedBody = body;
    if (collider.m_entity >= 0) RefreshComplexity(m_entities[size_t(collider.m_entity)].node);
}

void PhysicsSystem::RegisterCollider(Collider& collider) {
    if (collider.m_system) return;
    Rigidbody* body = FindBodyFor(collider);
    // Joining a body fixes the offset from the body's simulated pose, which must be current.
    if (body) SyncTransforms();
    const ColliderHandle h = m_world.CreateCollider(DescFor(collider), PoseOf(collider.GetTransform()),
                                                    body ? body->m_handle : BodyHandle{});
    if (!h) return;
    collider.m_system = this;
    collider.m_handle = h;
    collider.m_attachedBody = body;
    collider.m_entity = AddEntity(collider, Kind::Collider);
    PutInParentFrame(collider.m_entity);
    ++m_colliderCount;
}

void PhysicsSystem::UnregisterCollider(Collider& collider) {
    if (collider.m_system != this) return;
    m_world.DestroyCollider(collider.m_handle);
    RemoveEntity(collider.m_entity);
    collider.m_system = nullptr;
    collider.m_handle = {};
    collider.m_attachedBody = nullptr;
    collider.m_entity = -1;
    --m_colliderCount;
}

void PhysicsSystem::ColliderShapeChanged(Collider& collider) {
    if (collider.m_system != this) return;
    m_world.SetColliderShape(collider.m_handle, DescFor(collider));
}

void PhysicsSystem::RegisterBody(Rigidbody& body) {
    if (body.m_system) return;
    // Colliders below that join the body must be where their transforms are.
    SyncTransforms();
    const Pose pose = PoseOf(body.GetTransform());
    body.m_handle = m_world.CreateBody(body.Desc(), pose);
    body.m_system = this;
    body.m_moveQueued = false;
    body.ApplyConstraints();
    body.m_entity = AddEntity(body, Kind::Body);
    m_bodies.push_back(&body);
    ++m_bodyCount;
    std::vector<Collider*> below;
    body.GetGameObject().GetComponentsInChildren(below, false);
    for (Collider* c : below)
        if (c->m_system == this) Reattach(*c);
}

void PhysicsSystem::UnregisterBody(Rigidbody& body, bool reattach) {
    if (body.m_system != this) return;
    body.m_velocity = m_world.BodyVelocity(body.m_handle);
    body.m_angularVelocity = m_world.BodyAngularVelocity(body.m_handle);
    const std::vector<ColliderHandle> attached = m_world.BodyColliders(body.m_handle);
    // Its colliders stay where they are as static colliders, then join a body further up.
    m_world.DestroyBody(body.m_handle);
    body.m_handle = {};
    body.m_system = nullptr;
    RemoveEntity(body.m_entity);
    body.m_entity = -1;
    m_bodies.erase(std::remove(m_bodies.begin(), m_bodies.end(), &body), m_bodies.end());
    --m_bodyCount;
    for (ColliderHandle h : attached) {
        Collider* c = ColliderFromUserValue(m_world.ColliderUserValue(h));
        if (!c || c->m_system != this) continue;
        c->m_attachedBody = nullptr;
        if (reattach) Reattach(*c, &body);
    }
}

void PhysicsSystem::RegisterRope(Rope& rope) {
    if (rope.m_system) return;
    const RopeHandle h = m_world.CreateRope(rope.Desc());
    if (!h) return;
    rope.m_system = this;
    rope.m_handle = h;
    m_world.SetRopeCursor(h, rope.m_cursor);
    if (rope.m_frozen) m_world.SetRopeSimulated(h, false);
    m_ropes.push_back(&rope);
}

void PhysicsSystem::UnregisterRope(Rope& rope) {
    if (rope.m_system != this) return;
    m_world.DestroyRope(rope.m_handle);
    rope.m_system = nullptr;
    rope.m_handle = {};
    m_ropes.erase(std::remove(m_ropes.begin(), m_ropes.end(), &rope), m_ropes.end());
}

void PhysicsSystem::OnComponentDestroyed(Component& component) {
    // OnDisable has normally done this already; a component freed without one must not stay.
    if (auto* c = dynamic_cast<Collider*>(&component)) UnregisterCollider(*c);
    else if (auto* b = dynamic_cast<Rigidbody*>(&component)) UnregisterBody(*b);
    else if (auto* r = dynamic_cast<Rope*>(&component)) UnregisterRope(*r);
}

// --- the transform table -------------------------------------------------------------------
//
// Every transform that carries a collider or body, and every ancestor of one, has a node;
// parents come before their children. A node remembers the local pose last seen, so a scan
// finds what moved by comparing, and a moved node marks everything below it as moved. Nodes
// are found by handle, and a node is only followed while something in physics lies at or
// under it: entities leave physics before their objects are freed, and an ancestor node is
// checked against its handle before it is read, so a scan never touches a freed transform.

int PhysicsSystem::EnsureNode(Transform& t) {
    GameObject& object = t.GetGameObject();
    GameObject* parentObject = object.Parent();
    const int parent = parentObject ? EnsureNode(parentObject->GetTransform()) : -1;
    const uint64_t key = KeyOf(t);
    if (auto it = m_nodeIndex.find(key); it != m_nodeIndex.end()) {
        Node& n = m_nodes[size_t(it->second)];
        if (n.parentObject == parentObject && n.parent == parent) {
            if (n.live == 0) {
                n.position = t.LocalPosition();
                n.rotation = t.LocalRotation();
                n.scale = t.LocalScale();
                n.layer = object.Layer();
                n.uniform =
                    (parent < 0 || m_nodes[size_t(parent)].uniform) && n.scale.x == n.scale.y && n.scale.y == n.scale.z;
            }
            return it->second;
        }
        // Reparented since it was tracked: the old node is left behind; if things below it
        // are still tracked through it, the whole table is rebuilt before its next use.
        if (n.live > 0) m_rebuild = true;
    }
    Node n;
    n.transform = &t;
    n.object = &object;
    n.parentObject = parentObject;
    n.handleIndex = t.HandleIndex();
    n.handleGeneration = t.HandleGeneration();
    n.parent = parent;
    n.position = t.LocalPosition();
    n.rotation = t.LocalRotation();
    n.scale = t.LocalScale();
    n.layer = object.Layer();
    n.uniform = (parent < 0 || m_nodes[size_t(parent)].uniform) && n.scale.x == n.scale.y && n.scale.y == n.scale.z;
    if (auto f = m_frames.find(key); f != m_frames.end()) n.frame = f->second;
    const int index = int(m_nodes.size());
    if (parent >= 0) n.nextSibling = m_nodes[size_t(parent)].firstChild;
    m_nodes.push_back(std::move(n));
    ++m_garbageNodes;  // until something is registered at or below it
    m_nodeIndex[key] = index;
    m_changes.Watch(t);
    if (parent >= 0) {
        m_nodes[size_t(parent)].firstChild = index;
        RefreshComplexity(parent);
    }
    return index;
}

void PhysicsSystem::RefreshComplexity(int node) {
    Node& n = m_nodes[size_t(node)];
    // Conservative: a node taken for complex is only looked at for nothing.
    bool complex = n.firstChild >= 0;
    const FrameHandle parentFrame = n.parent >= 0 ? m_nodes[size_t(n.parent)].frame : FrameHandle{};
    for (int i = n.firstEntity; i >= 0 && !complex; i = m_entities[size_t(i)].next) {
        const Entity& e = m_entities[size_t(i)];
        complex = e.kind == Kind::Body || !e.frame || e.frame != parentFrame ||
                  static_cast<const Collider*>(e.component)->m_attachedBody.Get() != nullptr;
    }
    n.complex = complex;
    if (complex && !n.inComplexList && n.parent >= 0) {
        n.inComplexList = true;
        m_nodes[size_t(n.parent)].complexChildren.push_back(node);
    }
}

int PhysicsSystem::AddEntity(Component& component, Kind kind) {
    int index;
    if (!m_freeEntities.empty()) {
        index = m_freeEntities.back();
        m_freeEntities.pop_back();
    } else {
        index = int(m_entities.size());
        m_entities.emplace_back();
    }
    const int node = EnsureNode(component.GetTransform());
    Entity& e = m_entities[size_t(index)];
    e.component = &component;
    e.kind = kind;
    e.node = node;
    Node& n = m_nodes[size_t(node)];
    e.next = n.firstEntity;
    n.firstEntity = index;
    ++n.entities;
    for (int i = node; i >= 0; i = m_nodes[size_t(i)].parent)
        if (m_nodes[size_t(i)].live++ == 0) --m_garbageNodes;
    // A collider's standing is settled once it is in its frame.
    if (kind == Kind::Body) RefreshComplexity(node);
    return index;
}

void PhysicsSystem::RemoveEntity(int index) {
    if (index < 0 || size_t(index) >= m_entities.size()) return;
    Entity& e = m_entities[size_t(index)];
    if (!e.component) return;
    Node& n = m_nodes[size_t(e.node)];
    for (int* link = &n.firstEntity; *link >= 0; link = &m_entities[size_t(*link)].next)
        if (*link == index) {
            *link = e.next;
            break;
        }
    --n.entities;
    for (int i = e.node; i >= 0; i = m_nodes[size_t(i)].parent)
        if (--m_nodes[size_t(i)].live == 0) ++m_garbageNodes;
    const int node = e.node;
    e = Entity{};
    m_freeEntities.push_back(index);
    RefreshComplexity(node);
    if (m_garbageNodes >= kMinGarbageForRebuild && m_garbageNodes * 2 > m_nodes.size()) m_rebuild = true;
}

void PhysicsSystem::RebuildNodes() {
    m_rebuild = false;
    // Everything is pushed below; the table's transforms are watched afresh as it is rebuilt.
    m_changes.Take(m_changed);
    m_changed.clear();
    for (const Node& n : m_nodes)
        if (HandleTable::Resolve(n.handleIndex, n.handleGeneration) == n.transform) m_changes.Unwatch(*n.transform);
    m_nodes.clear();
    m_nodeIndex.clear();
    m_garbageNodes = 0;
    for (Entity& e : m_entities) {
        if (!e.component) continue;
        e.node = EnsureNode(e.component->GetTransform());
        Node& n = m_nodes[size_t(e.node)];
        e.next = n.firstEntity;
        n.firstEntity = int(&e - m_entities.data());
        ++n.entities;
        for (int i = e.node; i >= 0; i = m_nodes[size_t(i)].parent)
            if (m_nodes[size_t(i)].live++ == 0) --m_garbageNodes;
    }
    m_rebuild = false;
    for (auto it = m_frames.begin(); it != m_frames.end();) {
        if (m_nodeIndex.count(it->first) == 0) {
            m_world.DestroyFrame(it->second);
            it = m_frames.erase(it);
        } else {
            ++it;
        }
    }
    for (size_t i = 0; i < m_entities.size(); ++i)
        if (m_entities[i].component && m_entities[i].kind == Kind::Collider) PutInParentFrame(int(i));
    for (size_t i = 0; i < m_nodes.size(); ++i) RefreshComplexity(int(i));
    // Whatever moved while the table was out of date is pushed: every pose, once.
    for (Node& n : m_nodes) {
        n.changed = n.live > 0;
        n.scaleChanged = n.changed;
        if (n.frame && n.changed) m_world.SetFramePose(n.frame, n.transform->Position(), n.transform->Rotation());
        if (n.entities > 0) PushEntities(n);
    }
    // Reparenting may have put colliders under another body.
    for (Entity& e : m_entities)
        if (e.component && e.kind == Kind::Collider) Reattach(*static_cast<Collider*>(e.component));
}

FrameHandle PhysicsSystem::ParentFrame(int node) {
    const int parent = m_nodes[size_t(node)].parent;
    if (parent < 0) return {};
    Node& p = m_nodes[size_t(parent)];
    const Vector3 position = p.transform->Position();
    const Quaternion rotation = p.transform->Rotation();
    if (!p.frame || !m_world.IsValid(p.frame)) {
        p.frame = m_world.CreateFrame(position, rotation);
        m_frames[KeyOf(*p.transform)] = p.frame;
    } else {
        // Riders' poses are kept relative to the frame, so bringing it to the parent's pose
        // now is right for all of them.
        m_world.SetFramePose(p.frame, position, rotation);
    }
    return p.frame;
}

void PhysicsSystem::PutInParentFrame(int entity) {
    Entity& e = m_entities[size_t(entity)];
    e.frame = ParentFrame(e.node);
    m_world.SetColliderFrame(static_cast<Collider*>(e.component)->m_handle, e.frame);
    RefreshComplexity(e.node);
}

bool PhysicsSystem::Rides(const Node& n, const Entity& e) const {
    if (n.parent < 0 || !e.frame) return false;
    const Node& p = m_nodes[size_t(n.parent)];
    return p.frame == e.frame && !p.scaleChanged && p.uniform &&
           !static_cast<const Collider*>(e.component)->m_attachedBody;
}

void PhysicsSystem::PushEntities(Node& n, bool moved) {
    // The pose is read only for what is pushed: riders of a moved frame need nothing.
    Pose pose;
    bool posed = false;
    auto current = [&]() -> const Pose& {
        if (!posed) pose = PoseOf(*n.transform);
        posed = true;
        return pose;
    };
    // Bodies first: their colliders' offsets are taken against the bodies' new poses.
    for (int i = n.firstEntity; i >= 0; i = m_entities[size_t(i)].next) {
        const Entity& e = m_entities[size_t(i)];
        if (e.kind != Kind::Body) continue;
        auto* b = static_cast<Rigidbody*>(e.component);
        if (b->m_isKinematic) m_world.MoveBody(b->m_handle, current().position, current().rotation);
        else m_world.SetBodyPose(b->m_handle, current().position, current().rotation);
    }
    for (int i = n.firstEntity; i >= 0; i = m_entities[size_t(i)].next) {
        const Entity& e = m_entities[size_t(i)];
        if (e.kind != Kind::Collider) continue;
        if (!moved && Rides(n, e)) continue;  // carried by its frame
        const ColliderHandle handle = static_cast<Collider*>(e.component)->m_handle;
        if (m_world.IsGroupedStatic(handle)) {
            // Its pose is read when it is pushed, so a later turn of its frame is taken too.
            if (!m_entities[size_t(i)].deferred) {
                m_entities[size_t(i)].deferred = true;
                m_deferred.push_back(i);
            }
            continue;
        }
        m_world.SetColliderPose(handle, current());
    }
}

void PhysicsSystem::FlushDeferred() {
    for (int index : m_deferred) {
        Entity& e = m_entities[size_t(index)];
        if (!e.deferred) continue;  // removed since (its slot may serve another entity)
        e.deferred = false;
        m_world.SetColliderPose(static_cast<Collider*>(e.component)->m_handle, PoseOf(e.component->GetTransform()));
    }
    m_deferred.clear();
}

void PhysicsSystem::Scan() {
    m_changes.Take(m_changed);
    if (m_rebuild) {
        RebuildNodes();
        return;
    }
    m_pending.clear();
    for (const TransformChangeLog::Entry& e : m_changed) {
        if (HandleTable::Resolve(e.handleIndex, e.handleGeneration) != e.transform) continue;
        const auto it = m_nodeIndex.find((uint64_t(e.handleIndex) << 32) | e.handleGeneration);
        if (it != m_nodeIndex.end() && m_nodes[size_t(it->second)].live > 0) m_pending.push_back(it->second);
    }
    m_changed.clear();
    if (m_pending.empty()) return;
    // Parents come before their children in the table: a frame moves before its riders are
    // pushed against it.
    std::sort(m_pending.begin(), m_pending.end());
    ++m_visit;
    bool stale = false;
    for (int node : m_pending) {
        if (m_nodes[size_t(node)].visited == m_visit) continue;  // seen under a moved ancestor
        if (!Visit(node)) {
            stale = true;
            break;
        }
    }
    m_pending.clear();
    if (stale) {
        m_relink.clear();
        RebuildNodes();
        return;
    }
    for (int node : m_relink) Relink(node);
    m_relink.clear();
}

bool PhysicsSystem::Visit(int start) {
    m_walk.clear();
    m_walk.push_back(start);
    while (!m_walk.empty()) {
        const int index = m_walk.back();
        m_walk.pop_back();
        Node& n = m_nodes[size_t(index)];
        n.visited = m_visit;
        n.changed = n.scaleChanged = false;
        if (n.live == 0) continue;
        // An ancestor carries nothing of its own, so only its handle proves it still exists.
        if (n.entities == 0 && HandleTable::Resolve(n.handleIndex, n.handleGeneration) != n.transform) return false;
        if (n.object->Parent() != n.parentObject) {
            // A reparented leaf (a sud put on the object) moves to a node of its own; only a
            // reparented ancestor of tracked things needs the whole table rebuilt.
            if (n.live != n.entities) return false;
            m_relink.push_back(index);
            continue;
        }
        const Transform& t = *n.transform;
        const Node* parent = n.parent >= 0 ? &m_nodes[size_t(n.parent)] : nullptr;
        // Anything but the start was reached from a parent that changed in this push.
        const bool fromParent = index != start;
        bool changed = fromParent;
        bool scaleChanged = fromParent && parent->scaleChanged;
        bool moved = false;
        // Bitwise: cheaper than float compares, and a NaN that stays put is no change.
        if (std::memcmp(&t.LocalPosition(), &n.position, sizeof(Vector3)) != 0 ||
            std::memcmp(&t.LocalRotation(), &n.rotation, sizeof(Quaternion)) != 0 ||
            std::memcmp(&t.LocalScale(), &n.scale, sizeof(Vector3)) != 0) {
            if (std::memcmp(&t.LocalScale(), &n.scale, sizeof(Vector3)) != 0) scaleChanged = true;
            n.position = t.LocalPosition();
            n.rotation = t.LocalRotation();
            n.scale = t.LocalScale();
            changed = moved = true;
        }
        if (scaleChanged) {
            const Vector3& sc = n.scale;
            n.uniform = (!parent || parent->uniform) && sc.x == sc.y && sc.y == sc.z;
        }
        n.changed = changed;
        n.scaleChanged = scaleChanged;
        if (n.frame && changed) m_world.SetFramePose(n.frame, t.Position(), t.Rotation());
        if (n.entities > 0) {
            const int layer = n.object->Layer();
            if (layer != n.layer) {
                n.layer = layer;
                for (int i = n.firstEntity; i >= 0; i = m_entities[size_t(i)].next)
                    if (m_entities[size_t(i)].kind == Kind::Collider)
                        m_world.SetColliderLayer(static_cast<Collider*>(m_entities[size_t(i)].component)->m_handle,
                                                 layer >= 0 && layer < 32 ? layer : 0);
            }
            if (changed) PushEntities(n, moved);
        }
        if (!changed) continue;
        // Below a rigid move under uniform scales, riders are carried by the frame just moved:
        // only the children that carry more are looked at.
        if (scaleChanged || !n.uniform) {
            for (int c = n.firstChild; c >= 0; c = m_nodes[size_t(c)].nextSibling) m_walk.push_back(c);
        } else {
            for (int c : n.complexChildren)
                if (m_nodes[size_t(c)].complex) m_walk.push_back(c);
        }
    }
    return true;
}

void PhysicsSystem::Relink(int node) {
    struct Item {
        Component* component;
        Kind kind;
    };
    std::vector<Item> items;
    for (int i = m_nodes[size_t(node)].firstEntity; i >= 0; i = m_entities[size_t(i)].next)
        items.push_back({m_entities[size_t(i)].component, m_entities[size_t(i)].kind});
    auto entityOf = [](Item& item) -> int& {
        return item.kind == Kind::Collider ? static_cast<Collider*>(item.component)->m_entity
                                           : static_cast<Rigidbody*>(item.component)->m_entity;
    };
    for (Item& item : items) RemoveEntity(entityOf(item));
    for (Item& item : items) entityOf(item) = AddEntity(*item.component, item.kind);
    if (items.empty()) return;
    Node& fresh = m_nodes[size_t(m_entities[size_t(entityOf(items.front()))].node)];
    fresh.changed = true;
    PushEntities(fresh);
    fresh.changed = false;
    const int layer = fresh.layer >= 0 && fresh.layer < 32 ? fresh.layer : 0;
    for (Item& item : items)
        if (item.kind == Kind::Collider) {
            auto* c = static_cast<Collider*>(item.component);
            m_world.SetColliderLayer(c->m_handle, layer);
            PutInParentFrame(c->m_entity);
            Reattach(*c);
        }
}

void PhysicsSystem::SyncTransforms() {
    // Pushing never runs game code, but a rebuild may ask for a sync through Reattach.
    if (m_scanning) return;
    m_scanning = true;
    Scan();
    FlushDeferred();
    m_scanning = false;
}

// --- stepping ------------------------------------------------------------------------------

void PhysicsSystem::WriteBack() {
    for (Rigidbody* b : m_bodies) {
        const bool moved = b->m_moveQueued;
        b->m_moveQueued = false;
        if (b->m_isKinematic ? !moved : m_world.IsSleeping(b->m_handle)) continue;
        Transform& t = b->GetTransform();
        t.SetPositionAndRotation(m_world.BodyPosition(b->m_handle), m_world.BodyRotation(b->m_handle));
        // The simulation put it there: nothing to push back at the next scan.
        Node& n = m_nodes[size_t(m_entities[size_t(b->m_entity)].node)];
        n.position = t.LocalPosition();
        n.rotation = t.LocalRotation();
        n.scale = t.LocalScale();
    }
}

void PhysicsSystem::OnFixedStep(World& world, float dt) {
    if (m_adopted != &world) Adopt(world);
    if (!m_scanning) {
        m_scanning = true;
        Scan();
        // Grouped statics meet only bodies and colliding ropes.
        if (m_world.StaticsMayBeMet()) FlushDeferred();
        m_scanning = false;
    }
    for (Rope* r : m_ropes) {
        if (r->m_frozen) continue;
        const Transform* start = r->m_startAnchor.Get();
        m_world.SetRopeAnchor(r->m_handle, RopeEnd::Start, (start ? *start : r->GetTransform()).Position());
        if (const Transform* end = r->m_endAnchor.Get())
            m_world.SetRopeAnchor(r->m_handle, RopeEnd::End, end->Position());
    }
    for (Rigidbody* b : m_bodies) b->m_preStepVelocity = m_world.BodyVelocity(b->m_handle);
    m_world.Step(dt);
    WriteBack();
    DeliverEvents(world);
}

void PhysicsSystem::DeliverEvents(World& world) {
    // Callbacks may destroy, disable or enable anything, including the colliders of events
    // still to come: every object is re-resolved before each call.
    std::vector<Ref<Component>> targets;
    targets.swap(m_callTargets);
    auto gather = [&](const Ref<Collider>& self) {
        targets.clear();
        Collider* c = self.Get();
        if (!c) return;
        GameObject& own = c->GetGameObject();
        for (const auto& comp : own.Components()) targets.emplace_back(comp.get());
        if (Rigidbody* b = c->m_attachedBody.Get(); b && &b->GetGameObject() != &own)
            for (const auto& comp : b->GetGameObject().Components()) targets.emplace_back(comp.get());
    };
    auto callable = [](Component* comp) {
        return comp && comp->IsAwake() && !comp->IsDestroyPending() && !comp->GetGameObject().IsDestroyPending();
    };
    auto velocity = [](const Collider& c) {
        const Rigidbody* b = c.m_attachedBody.Get();
        return b ? b->m_preStepVelocity : Vector3(0.0f);
    };
    auto makeCollision = [&](Collider& self, Collider& other, const std::vector<ContactPoint>& points) {
        Collision col;
        col.collider = &other;
        col.gameObject = &other.GetGameObject();
        Rigidbody* otherBody = other.m_attachedBody.Get();
        col.rigidbody = otherBody;
        col.transform = otherBody ? &otherBody->GetTransform() : &other.GetTransform();
        col.thisCollider = &self;
        col.relativeVelocity = velocity(other) - velocity(self);
        col.contacts = points;
        return col;
    };

    ContactEvent e;
    while (m_world.PollEvent(e)) {
        const Ref<Collider> a = ColliderFromUserValue(e.userValueA);
        const Ref<Collider> b = ColliderFromUserValue(e.userValueB);
        if (!a || !b) continue;
        const bool collision = e.type == ContactEventType::CollisionEnter ||
                               e.type == ContactEventType::CollisionStay || e.type == ContactEventType::CollisionExit;
        if (collision) {
            const char* name = e.type == ContactEventType::CollisionEnter  ? "OnCollisionEnter"
                               : e.type == ContactEventType::CollisionStay ? "OnCollisionStay"
                                                                           : "OnCollisionExit";
            std::vector<ContactPoint> flipped = e.points;
            for (ContactPoint& p : flipped) p.normal = -p.normal;
            // Each side hears of the other, with normals pointing towards itself.
            for (int side = 0; side < 2; ++side) {
                const Ref<Collider>& self = side == 0 ? a : b;
                const Ref<Collider>& other = side == 0 ? b : a;
                if (!self || !other) break;
                const Collision record = makeCollision(*self, *other, side == 0 ? e.points : flipped);
                gather(self);
                for (const Ref<Component>& ref : targets) {
                    Component* comp = ref.Get();
                    if (!callable(comp)) continue;
                    world.Guard(comp, name, [&] {
                        if (e.type == ContactEventType::CollisionEnter) comp->OnCollisionEnter(record);
                        else if (e.type == ContactEventType::CollisionStay) comp->OnCollisionStay(record);
                        else comp->OnCollisionExit(record);
                    });
                }
            }
        } else {
            const char* name = e.type == ContactEventType::TriggerEnter  ? "OnTriggerEnter"
                               : e.type == ContactEventType::TriggerStay ? "OnTriggerStay"
                                                                         : "OnTriggerExit";
            for (int side = 0; side < 2; ++side) {
                const Ref<Collider>& self = side == 0 ? a : b;
                const Ref<Collider>& other = side == 0 ? b : a;
                gather(self);
                for (const Ref<Component>& ref : targets) {
                    Component* comp = ref.Get();
                    Collider* o = other.Get();
                    if (!o) break;
                    if (!callable(comp)) continue;
                    world.Guard(comp, name, [&] {
                        if (e.type == ContactEventType::TriggerEnter) comp->OnTriggerEnter(*o);
                        else if (e.type == ContactEventType::TriggerStay) comp->OnTriggerStay(*o);
                        else comp->OnTriggerExit(*o);
                    });
                }
            }
        }
    }
    targets.clear();
    m_callTargets.swap(targets);
}

}  // namespace eng
