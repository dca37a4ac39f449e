#pragma once
// One soap bubble. Suds sit on the object being cleaned as children of its suds parent, grow
// while it is soaped, and shrink and burst as the hose's water damages them. Every sud belongs
// to the suds pool. A sud can also fly: with a rigid body and a push it travels until it
// touches an object tagged "Target", then sticks where it touched.
#include "core/events/EventList.h"
#include "platform/content/Reflection.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace eng {
class Rigidbody;
struct Collision;
}  // namespace eng
class CleaningTarget;

class Sud : public eng::Component {
    ENG_OBJECT_TYPE(Sud)
public:
    // A sud whose health ratio falls to this or below bursts.
    static constexpr float MIN_RATIO_BEFORE_DESTROY = 0.2f;
    // The same floor as an absolute health for the default total of 100 (informational).
    static constexpr int MIN_HEALTH = 20;

    static void Reflect(eng::TypeBuilder<Sud>& t);

    // A sud burst by water: where it was (world) and its full size. For the presentation (the
    // pop where it burst); the game's rules don't listen.
    using BurstDelegate = PLCore::EventList<eng::Vector3, float>;
    static BurstDelegate Burst;

    Sud();
    ~Sud() override;

    // Placed on a mesh by code: the sud loses its rigid body for good.
    void SudSpawnedOnMesh();
    // A continuous force for one physics step (mass-dependent).
    void LaunchSud(const eng::Vector3& force);
    // Water hits the sud: it shrinks in proportion to its health and bursts when too weak or
    // too small.
    void DoWaterDamage(float damage);
    // Back to the pool, then reported to the current cleaning target.
    void DestroySud();

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnCollisionEnter(const eng::Collision& collision) override;

    eng::Rigidbody* RigidBody() const;
    const eng::Vector3& StartSize() const { return m_startSize; }
    float TotalHealth() const { return m_totalHealth; }
    bool FinishedSoaping() const { return m_finishedSoaping; }
    // The target destroyed suds report to (none once it is destroyed).
    static CleaningTarget* CurrentCleaningTarget();

    float m_currentHealth = 0.0f;

private:
    friend struct SudFinishedSoapingRelay;
    void OnFinisedSoaping();
    static void FindTarget(const eng::GameObject& from);
    static bool DesignArenaActive();
    // Leaves the set of enabled suds that hear the end of soaping.
    void Unregister();

    eng::Ref<eng::Rigidbody> m_rigidBody;
    eng::Vector3 m_startSize{0.0f};
    float m_totalHealth = 100.0f;
    bool m_finishedSoaping = false;
    bool m_subscribed = false;

    static eng::Ref<CleaningTarget> s_currentCleaningTarget;
};
