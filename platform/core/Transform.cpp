/*
 * Keeps local position, rotation and scale as the source of truth and derives world values from
 * the parent chain on demand. Setters given world values convert them to local ones, store them
 * and mark the subtree stale; getters refresh the caches. Hierarchy edits move the owning
 * unique_ptr between a parent's child list and the world's root list. Each local or parent change
 * also reaches the watching change log, if there is one.
 */
#include "platform/core/Transform.h"

#include <algorithm>
#include <memory>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace eng {

const TypeInfo& Transform::StaticType() {
    // Built and registered once, on the first call, and never deleted, so references to the record
    // stay valid.
    static TypeInfo* info = [] {
        auto* t = new TypeInfo("Transform", &Component::StaticType());
        TypeRegistry::Add(*t);
        return t;
    }();
    return *info;
}

Transform* Transform::Parent() const {
    GameObject* p = GetGameObject().m_parent;
    return p ? &p->GetTransform() : nullptr;
}

Transform* Transform::Root() {
    Transform* t = this;
    while (Transform* p = t->Parent()) t = p;
    return t;
}

int Transform::ChildCount() const { return static_cast<int>(GetGameObject().m_children.size()); }

Transform* Transform::GetChild(int index) const {
    const auto& children = GetGameObject().m_children;
    if (index < 0 || index >= static_cast<int>(children.size())) return nullptr;
    return &children[static_cast<size_t>(index)]->GetTransform();
}

namespace {
// Returns null for an object without a parent; SetSiblingIndex then falls back to the world's root
// list.
std::vector<std::unique_ptr<GameObject>>* SiblingList(GameObject& o) {
    if (o.Parent()) return const_cast<std::vector<std::unique_ptr<GameObject>>*>(&o.Parent()->Children());
    return nullptr;
}
}  // namespace

int Transform::GetSiblingIndex() const {
    GameObject& self = GetGameObject();
    const std::vector<std::unique_ptr<GameObject>>* list = nullptr;
    if (self.m_parent) list = &self.m_parent->m_children;
    else if (self.m_world) list = &self.m_world->Roots();
    // An object with neither parent nor world has no siblings and reports 0.
    if (!list) return 0;
    for (size_t i = 0; i < list->size(); ++i)
        if ((*list)[i].get() == &self) return static_cast<int>(i);
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    GameObject& self = GetGameObject();
    std::vector<std::unique_ptr<GameObject>>* list = SiblingList(self);
    if (!list && self.m_world) list = const_cast<std::vector<std::unique_ptr<GameObject>>*>(&self.m_world->Roots());
    if (!list) return;
    auto it = std::find_if(list->begin(), list->end(), [&](const auto& p) { return p.get() == &self; });
    if (it == list->end()) return;
    // Ownership moves out before the erase, which would otherwise destroy this object and its
    // transform.
    std::unique_ptr<GameObject> owned = std::move(*it);
    list->erase(it);
    // Clamped after the erase, so the size is the last valid insert position: with three siblings
    // the list now holds two, and 1 << 30 becomes 2.
    index = std::clamp(index, 0, static_cast<int>(list->size()));
    list->insert(list->begin() + index, std::move(owned));
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->Parent())
        if (t == ancestor) return true;
    return false;
}

// Walks one name per pass and takes the first child that matches, without trying later children of
// the same name. For "A/B" it finds A, then searches A's children for B. An empty path returns
// this transform.
Transform* Transform::Find(std::string_view path) const {
    const GameObject* current = &GetGameObject();
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (const auto& child : current->m_children)
            if (child->Name() == part) {
                next = child.get();
                break;
            }
        if (!next) return nullptr;
        current = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return &current->GetTransform();
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    GameObject& self = GetGameObject();
    if (parent && parent->IsChildOf(this)) return;  // would make a cycle
    // World values are read before detaching, while the old parent chain still defines them.
    Vector3 worldPos = Position();
    Quaternion worldRot = Rotation();
    Vector3 worldScale = LossyScale();

    GameObject* newParent = parent ? &parent->GetGameObject() : nullptr;
    // A null parent keeps the object in its present world, where it becomes a root.
    World* world = newParent ? newParent->m_world : self.m_world;

    // Detach from the current owner.
    std::unique_ptr<GameObject> owned;
    if (self.m_parent) {
        auto& list = self.m_parent->m_children;
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &self; });
        owned = std::move(*it);
        list.erase(it);
    } else if (self.m_world) {
        auto& list = const_cast<std::vector<std::unique_ptr<GameObject>>&>(self.m_world->Roots());
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &self; });
        if (it != list.end()) {
            owned = std::move(*it);
            list.erase(it);
        }
    }
    if (!owned) return;  // a detached root can't be reparented by itself: use World::Adopt

    self.m_parent = newParent;
    if (newParent) {
        newParent->m_children.push_back(std::move(owned));
    } else if (world) {
        const_cast<std::vector<std::unique_ptr<GameObject>>&>(world->Roots()).push_back(std::move(owned));
    }
    // Runs only when the new parent belongs to a different world from the object's current one.
    if (world != self.m_world) self.SetWorldRecursive(world);

    if (worldPositionStays) {
        // Solves for the local values that reproduce the saved world ones under the new parent. A
        // world scale of 6 under a parent scale of 2 gives a local scale of 3.
        Quaternion parentRot = parent ? parent->Rotation() : Quat::Identity();
        m_localRotation = glm::normalize(glm::inverse(parentRot) * worldRot);
        m_localPosition = parent ? parent->InverseTransformPoint(worldPos) : worldPos;
        Vector3 parentScale = parent ? parent->LossyScale() : Vector3(1);
        // A parent axis scaled to 0 can't be undone, so the local scale becomes 0 instead of
        // infinity or NaN.
        auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
        m_localScale = {safeDiv(worldScale.x, parentScale.x), safeDiv(worldScale.y, parentScale.y),
                        safeDiv(worldScale.z, parentScale.z)};
    }
    // Needed even when the local values are kept, because the new parent changes the world values.
    MarkDirty();

    // A root has no parent to switch it off, so its parent state counts as active.
    if (world) world->ApplyActiveChange(self, newParent ? newParent->m_activeInHierarchy : true);
}

Vector3 Transform::LocalEulerAngles() const { return Quat::EulerAngles(m_localRotation); }
void Transform::SetLocalPosition(const Vector3& p) {
    m_localPosition = p;
    MarkDirty();
}
void Transform::SetLocalRotation(const Quaternion& q) {
    m_localRotation = glm::normalize(q);
    MarkDirty();
}
void Transform::SetLocalScale(const Vector3& s) {
    m_localScale = s;
    MarkDirty();
}
void Transform::SetLocalEulerAngles(const Vector3& d) { SetLocalRotation(Quat::Euler(d)); }
// Stores both before marking, so the subtree is walked once rather than twice.
void Transform::SetLocalPositionAndRotation(const Vector3& p, const Quaternion& q) {
    m_localPosition = p;
    m_localRotation = glm::normalize(q);
    MarkDirty();
}

void TransformChangeLog::Watch(Transform& t) { t.m_changeLog = this; }

void TransformChangeLog::Unwatch(Transform& t) {
    if (t.m_changeLog == this) t.m_changeLog = nullptr;
}

// The handle is stored with the pointer because the transform may be gone by the time the list is
// taken.
void TransformChangeLog::Add(Transform& t) {
    t.m_changeListed = true;
    m_entries.push_back({&t, t.HandleIndex(), t.HandleGeneration()});
}

void TransformChangeLog::Take(std::vector<Entry>& out) {
    out.clear();
    out.swap(m_entries);
    // Clears the listed flag so that the next change is listed again. The handle is resolved
    // first, since a destroyed transform must not be touched.
    for (const Entry& e : out)
        if (HandleTable::Resolve(e.handleIndex, e.handleGeneration) == e.transform) e.transform->m_changeListed = false;
}

void Transform::NoteChange() {
    if (m_changeLog && !m_changeListed) m_changeLog->Add(*this);
}

// The note is separate from the stale flags: the walk below stops at an already stale node, yet
// the log must still hear of the change. Children are marked stale but not noted.
void Transform::MarkDirty() {
    NoteChange();
    MarkSubtreeDirty();
}

void Transform::MarkSubtreeDirty() {
    // Refreshing a node refreshes its ancestors first, so whatever lies below a stale node is
    // stale too. Both flags must be set to stop here, because matrix and rotation are refreshed
    // independently and descendants may still hold one fresh value.
    if (m_dirty && m_rotationDirty) return;
    m_dirty = m_rotationDirty = true;
    for (const auto& child : GetGameObject().m_children) child->GetTransform().MarkSubtreeDirty();
}

void Transform::UpdateWorld() const {
    if (!m_dirty) return;
    // translate * rotate * scale, written out: the same values without two 4x4 products.
    const glm::mat3 r = glm::mat3_cast(m_localRotation);
    Matrix4 local(Vector4(r[0] * m_localScale.x, 0.0f), Vector4(r[1] * m_localScale.y, 0.0f),
                  Vector4(r[2] * m_localScale.z, 0.0f), Vector4(m_localPosition, 1.0f));
    // Asking the parent for its matrix refreshes the chain upwards before this node is marked
    // fresh.
    if (Transform* p = Parent()) m_localToWorld = p->LocalToWorldMatrix() * local;
    else m_localToWorld = local;
    m_dirty = false;
}

const Matrix4& Transform::LocalToWorldMatrix() const {
    UpdateWorld();
    return m_localToWorld;
}
Matrix4 Transform::WorldToLocalMatrix() const { return glm::inverse(LocalToWorldMatrix()); }

Vector3 Transform::Position() const {
    if (!m_dirty) return Vector3(m_localToWorld[3]);
    // The matrix's last column, as the full product would give it.
    if (const Transform* p = Parent()) return Vector3(p->LocalToWorldMatrix() * Vector4(m_localPosition, 1.0f));
    return m_localPosition;
}
// Cached apart from the matrix, so scale never enters it. Normalizing at each level keeps rounding
// errors from building up down the hierarchy.
Quaternion Transform::Rotation() const {
    if (m_rotationDirty) {
        const Transform* p = Parent();
        m_worldRotation = p ? glm::normalize(p->Rotation() * m_localRotation) : m_localRotation;
        m_rotationDirty = false;
    }
    return m_worldRotation;
}
// Multiplies scales per axis up the chain and ignores rotation, so it can't express the skew of a
// rotated child under a non-uniformly scaled parent.
Vector3 Transform::LossyScale() const {
    Vector3 s = m_localScale;
    for (Transform* p = Parent(); p; p = p->Parent()) s *= p->m_localScale;
    return s;
}
Vector3 Transform::EulerAngles() const { return Quat::EulerAngles(Rotation()); }

// The parent's inverse matrix turns the world point into a local one, which undoes the parent's
// scale as well.
void Transform::SetPosition(const Vector3& p) {
    Transform* parent = Parent();
    SetLocalPosition(parent ? parent->InverseTransformPoint(p) : p);
}
void Transform::SetRotation(const Quaternion& q) {
    Transform* parent = Parent();
    SetLocalRotation(parent ? glm::inverse(parent->Rotation()) * q : q);
}
void Transform::SetEulerAngles(const Vector3& d) { SetRotation(Quat::Euler(d)); }
void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetPosition(p);
    SetRotation(q);
}

Vector3 Transform::Right() const { return Rotation() * Vec3::right; }
Vector3 Transform::Up() const { return Rotation() * Vec3::up; }
Vector3 Transform::Forward() const { return Rotation() * Vec3::forward; }
void Transform::SetForward(const Vector3& f) { SetRotation(Quat::LookRotation(f, Vec3::up)); }

Vector3 Transform::TransformPoint(const Vector3& p) const { return Vector3(LocalToWorldMatrix() * Vector4(p, 1)); }
Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    return Vector3(glm::inverse(LocalToWorldMatrix()) * Vector4(p, 1));
}
Vector3 Transform::TransformDirection(const Vector3& d) const { return Rotation() * d; }
Vector3 Transform::InverseTransformDirection(const Vector3& d) const { return glm::inverse(Rotation()) * d; }
// A w of 0 drops the translation, which TransformPoint keeps with a w of 1.
Vector3 Transform::TransformVector(const Vector3& v) const { return Vector3(LocalToWorldMatrix() * Vector4(v, 0)); }
Vector3 Transform::InverseTransformVector(const Vector3& v) const {
    return Vector3(glm::inverse(LocalToWorldMatrix()) * Vector4(v, 0));
}

void Transform::LookAt(const Vector3& worldPoint, const Vector3& worldUp) {
    Vector3 dir = worldPoint - Position();
    // Points this close give no usable direction, so the rotation stays as it was.
    if (glm::length(dir) < 1e-6f) return;
    SetRotation(Quat::LookRotation(dir, worldUp));
}
void Transform::LookAt(const Transform& target, const Vector3& worldUp) { LookAt(target.Position(), worldUp); }

void Transform::Rotate(const Vector3& euler, Space space) {
    Quaternion q = Quat::Euler(euler);
    // Multiplying on the right turns about the object's own axes; on the left, about the world's.
    if (space == Space::Self) SetLocalRotation(m_localRotation * q);
    else SetRotation(q * Rotation());
}
void Transform::Rotate(const Vector3& axis, float degrees, Space space) {
    Quaternion q = Quat::AngleAxis(degrees, axis);
    if (space == Space::Self) SetLocalRotation(m_localRotation * q);
    else SetRotation(q * Rotation());
}
void Transform::RotateAround(const Vector3& point, const Vector3& axis, float degrees) {
    Quaternion q = Quat::AngleAxis(degrees, axis);
    // Rotates the offset from the point, so the distance to it is kept, then turns the object by
    // the same amount.
    SetPosition(point + q * (Position() - point));
    SetRotation(q * Rotation());
}
void Transform::Translate(const Vector3& delta, Space space) {
    // For Self the delta is rotated but not scaled, so its length is in world units.
    SetPosition(Position() + (space == Space::Self ? TransformDirection(delta) : delta));
}

}  // namespace eng
