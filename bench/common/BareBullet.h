#pragma once
// A bare Bullet collision world for baselines: what a competent Bullet user would write for the
// job an engine benchmark measures (static objects settle in the broadphase's fixed tree, rays
// with the filter group that sees everything), built the same way by every physics benchmark.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <memory>
#include <vector>

#include <glm/vec3.hpp>

namespace bench {

inline btVector3 ToBt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }

struct BareBullet {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    btCompoundShape* compound = nullptr;  // of AddSphereCompound

    BareBullet() { world.setForceUpdateAllAabbs(false); }
    ~BareBullet() {
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }
    BareBullet(const BareBullet&) = delete;
    BareBullet& operator=(const BareBullet&) = delete;

    btCollisionObject* Add(std::unique_ptr<btCollisionShape> shape, const btTransform& at, int group) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shape.get());
        o->setWorldTransform(at);
        world.addCollisionObject(o.get(), group, -1);
        shapes.push_back(std::move(shape));
        objects.push_back(std::move(o));
        return objects.back().get();
    }

    // Each sphere an object of its own.
    void AddSpheres(const std::vector<glm::vec3>& centres, const std::vector<float>& radii, int group) {
        for (size_t i = 0; i < centres.size(); ++i)
            Add(std::make_unique<btSphereShape>(radii[i]), btTransform(btQuaternion::getIdentity(), ToBt(centres[i])),
                group);
    }

    // The spheres as children of one compound: one broadphase object, turned as a whole.
    btCollisionObject* AddSphereCompound(const std::vector<glm::vec3>& centres, const std::vector<float>& radii,
                                         int group) {
        auto shape = std::make_unique<btCompoundShape>(true, int(centres.size()));
        for (size_t i = 0; i < centres.size(); ++i) {
            shapes.push_back(std::make_unique<btSphereShape>(radii[i]));
            shape->addChildShape(btTransform(btQuaternion::getIdentity(), ToBt(centres[i])), shapes.back().get());
        }
        compound = shape.get();
        return Add(std::move(shape), btTransform::getIdentity(), group);
    }

    // Settles the bounds of everything added.
    void Settle() { world.updateAabbs(); }

    // The nearest hit of each ray from `from` to each of `ends`, the rays first taken through
    // `into` (the inverse of a moving frame whose objects stand still); the number that hit.
    int CastClosest(const btVector3& from, const std::vector<btVector3>& ends, int mask,
                    const btTransform& into = btTransform::getIdentity()) {
        int hits = 0;
        const btVector3 start = into * from;
        for (const btVector3& worldEnd : ends) {
            const btVector3 end = into * worldEnd;
            btCollisionWorld::ClosestRayResultCallback cb(start, end);
            cb.m_collisionFilterGroup = -1;  // the default group misses objects outside it
            cb.m_collisionFilterMask = mask;
            world.rayTest(start, end, cb);
            hits += cb.hasHit() ? 1 : 0;
            benchmark::DoNotOptimize(cb.m_hitPointWorld);
        }
        return hits;
    }
};

}  // namespace bench
