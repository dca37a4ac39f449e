#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace eng {

enum class Space { World, Self };

class Transform;

// The transforms one system follows (physics: its colliders', bodies' and their ancestors'):
// each one whose local position, rotation, scale, parent or layer changes is listed once until
// the list is taken, so the system learns what moved without looking at all it follows.
class TransformChangeLog {
public:
    struct Entry {
        Transform* transform = nullptr;  // valid only while the handle still resolves to it
        uint32_t handleIndex = 0, handleGeneration = 0;
    };
    TransformChangeLog() = default;
    TransformChangeLog(const TransformChangeLog&) = delete;
    TransformChangeLog& operator=(const TransformChangeLog&) = delete;

    // A transform reports to one log at a time; the owner unwatches what still lives before
    // the log goes.
    void Watch(Transform& t);
    void Unwatch(Transform& t);
    // The entries listed since the last call, in the order of their first change. `out` is
    // cleared and swapped in, so nothing allocates once both vectors have grown.
    void Take(std::vector<Entry>& out);
    bool Empty() const { return m_entries.empty(); }

private:
    friend class Transform;
    void Add(Transform& t);
    std::vector<Entry> m_entries;
};

// Position, rotation and scale relative to the parent, and the hierarchy (the child list is
// the object's; the transform is its geometric face). The world matrix and rotation are cached
// and recomputed lazily after a change anywhere above; the world position of a stale transform
// is computed from its parent's matrix alone, without building its own.
class Transform final : public Component {
    ENG_OBJECT_TYPE(Transform)
public:
    Transform* Parent() const;
    // Reparents. With worldPositionStays the world position, rotation and scale are kept;
    // otherwise the local values are kept. nullptr makes the object a root of its world.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* Root();
    int ChildCount() const;
    Transform* GetChild(int index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    bool IsChildOf(const Transform* ancestor) const;  // true for itself too
    // "Child/Grandchild" relative to this transform; nullptr if missing.
    Transform* Find(std::string_view path) const;

    const Vector3& LocalPosition() const { return m_localPosition; }
    const Quaternion& LocalRotation() const { return m_localRotation; }
    const Vector3& LocalScale() const { return m_localScale; }
    Vector3 LocalEulerAngles() const;
    void SetLocalPosition(const Vector3& p);
    void SetLocalRotation(const Quaternion& q);
    void SetLocalScale(const Vector3& s);
    void SetLocalEulerAngles(const Vector3& degrees);
    void SetLocalPositionAndRotation(const Vector3& p, const Quaternion& q);

    Vector3 Position() const;
    Quaternion Rotation() const;
    Vector3 LossyScale() const;
    Vector3 EulerAngles() const;
    void SetPosition(const Vector3& p);
    void SetRotation(const Quaternion& q);
    void SetEulerAngles(const Vector3& degrees);
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

    Vector3 Right() const;
    Vector3 Up() const;
    Vector3 Forward() const;
    void SetForward(const Vector3& forward);

    const Matrix4& LocalToWorldMatrix() const;
    Matrix4 WorldToLocalMatrix() const;
    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 TransformDirection(const Vector3& d) const;  // rotation only
    Vector3 InverseTransformDirection(const Vector3& d) const;
    Vector3 TransformVector(const Vector3& v) const;  // rotation and scale
    Vector3 InverseTransformVector(const Vector3& v) const;

    void LookAt(const Vector3& worldPoint, const Vector3& worldUp = Vec3::up);
    void LookAt(const Transform& target, const Vector3& worldUp = Vec3::up);
    void Rotate(const Vector3& eulerDegrees, Space space = Space::Self);
    void Rotate(const Vector3& axis, float degrees, Space space = Space::Self);
    void RotateAround(const Vector3& point, const Vector3& axis, float degrees);
    void Translate(const Vector3& delta, Space space = Space::Self);

private:
    friend class GameObject;
    friend class World;
    friend class TransformChangeLog;
    // Its own local values or parent changed: stale world values here and below, and a note in
    // its change log.
    void MarkDirty();
    void MarkSubtreeDirty();
    void NoteChange();
    void UpdateWorld() const;

    Vector3 m_localPosition{0};
    Quaternion m_localRotation{1, 0, 0, 0};
    Vector3 m_localScale{1};
    mutable Matrix4 m_localToWorld{1};
    mutable Quaternion m_worldRotation{1, 0, 0, 0};
    // A stale node's subtree is all stale (per flag), so marking stops at the first stale node.
    mutable bool m_dirty = true;
    mutable bool m_rotationDirty = true;
    bool m_changeListed = false;
    TransformChangeLog* m_changeLog = nullptr;
};

}  // namespace eng
