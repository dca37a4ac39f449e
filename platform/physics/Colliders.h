#pragma once
// Collider components. A collider takes part in physics while it is enabled on an active
// object of a world that has a PhysicsSystem. It follows its object's transform (position,
// rotation and lossy scale), takes the object's layer, and belongs to the nearest Rigidbody on
// its object or an ancestor (several colliders under one body make a compound); without one it
// is static. Sizes are in the object's local space, before scale.
#include <memory>
#include <string>

#include "platform/content/Reflection.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/physics/PhysicsWorld.h"

namespace eng {

class Mesh;
class PhysicsSystem;
class Rigidbody;

class Collider : public Component {
    ENG_OBJECT_TYPE(Collider)
public:
    static void Reflect(TypeBuilder<Collider>& t);
    ~Collider() override;

    bool IsTrigger() const { return m_isTrigger; }
    void SetIsTrigger(bool isTrigger);
    // The body this collider is part of; none for a static collider or one not in physics.
    // Reparenting under another body shows here after the next query or step.
    Rigidbody* AttachedRigidbody() const;
    // World-space bounds where the collider is now; empty when it is not in physics.
    eng::Bounds Bounds() const;
    // The point of the collider nearest to `point` (the point itself when inside a convex
    // collider, or when the collider is not in physics).
    Vector3 ClosestPoint(const Vector3& point) const;

    // Whether the collider is registered with a physics world right now.
    bool InPhysics() const { return static_cast<bool>(m_handle); }
    ColliderHandle Handle() const { return m_handle; }

    void OnEnable() override;
    void OnDisable() override;

protected:
    // The shape as the physics world wants it (sizes, centre, mesh); flags are filled in by
    // the system.
    virtual ColliderDesc ShapeDesc() const = 0;
    // Pushes a changed shape to the physics world, if registered.
    void ShapeChanged();

    bool m_isTrigger = false;

private:
    friend class PhysicsSystem;
    PhysicsSystem* m_system = nullptr;
    ColliderHandle m_handle;
    Ref<Rigidbody> m_attachedBody;
    int m_entity = -1;
};

class SphereCollider final : public Collider {
    ENG_OBJECT_TYPE(SphereCollider)
public:
    static void Reflect(TypeBuilder<SphereCollider>& t);
    const Vector3& Center() const { return m_center; }
    void SetCenter(const Vector3& center);
    float Radius() const { return m_radius; }
    void SetRadius(float radius);

protected:
    ColliderDesc ShapeDesc() const override;

private:
    Vector3 m_center{0.0f};
    float m_radius = 0.5f;
};

class BoxCollider final : public Collider {
    ENG_OBJECT_TYPE(BoxCollider)
public:
    static void Reflect(TypeBuilder<BoxCollider>& t);
    const Vector3& Center() const { return m_center; }
    void SetCenter(const Vector3& center);
    const Vector3& Size() const { return m_size; }
    void SetSize(const Vector3& size);

protected:
    ColliderDesc ShapeDesc() const override;

private:
    Vector3 m_center{0.0f};
    Vector3 m_size{1.0f};
};

class CapsuleCollider final : public Collider {
    ENG_OBJECT_TYPE(CapsuleCollider)
public:
    static void Reflect(TypeBuilder<CapsuleCollider>& t);
    const Vector3& Center() const { return m_center; }
    void SetCenter(const Vector3& center);
    float Radius() const { return m_radius; }
    void SetRadius(float radius);
    // Full height, caps included.
    float Height() const { return m_height; }
    void SetHeight(float height);
    // The axis the capsule runs along: 0 = x, 1 = y, 2 = z.
    int Direction() const { return m_direction; }
    void SetDirection(int direction);

protected:
    ColliderDesc ShapeDesc() const override;

private:
    Vector3 m_center{0.0f};
    float m_radius = 0.5f;
    float m_height = 2.0f;
    int m_direction = 1;
};

// A triangle mesh, or its convex hull when convex is set (a dynamic body always uses the hull).
// The mesh is named by "mesh": a procedural primitive ("sphere", "box", "cylinder", "capsule",
// "cone", "torus", "plane", "quad", "roundedBox", at the renderer's default sizes) or the
// resource path of an OBJ file under Resources ("Meshes/Duck" for Resources/Meshes/Duck.obj).
// Loaded meshes are shared by every collider naming the same one. The object's scale, uneven
// scale included, is applied to the vertices.
class MeshCollider final : public Collider {
    ENG_OBJECT_TYPE(MeshCollider)
public:
    static void Reflect(TypeBuilder<MeshCollider>& t);
    bool Convex() const { return m_convex; }
    void SetConvex(bool convex);
    const std::string& MeshName() const { return m_mesh; }
    // Loads the named mesh (logging an error and leaving the collider empty when it can't).
    void SetMeshName(std::string mesh);
    // A mesh made in code; replaces the named one. Copies made by Instantiate have only the
    // named mesh (the code-made one is not a field).
    void SetSharedMesh(std::shared_ptr<const Mesh> mesh);
    const std::shared_ptr<const Mesh>& SharedMesh() const;

    // The mesh a "mesh" value names; nullptr with the reason in `error` when there is none.
    static std::shared_ptr<const Mesh> LoadMesh(const std::string& name, std::string& error);

protected:
    ColliderDesc ShapeDesc() const override;

private:
    bool m_convex = false;
    std::string m_mesh;
    mutable std::shared_ptr<const Mesh> m_sharedMesh;
    mutable std::string m_loadedName;  // what m_sharedMesh was loaded for
};

}  // namespace eng
