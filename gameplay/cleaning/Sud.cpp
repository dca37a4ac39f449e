#include "gameplay/cleaning/Sud.h"

#include <cstddef>
#include <vector>

#include "core/events/GameplayEvents.h"
#include "gameplay/cleaning/CleaningTarget.h"
#include "gameplay/cleaning/SudsPool.h"
#include "gameplay/root/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"

ENG_DEFINE_TYPE(Sud, eng::Component)

eng::Ref<CleaningTarget> Sud::s_currentCleaningTarget;

namespace {

// Up to a thousand suds are enabled and disabled all through a level. Subscribing each one to
// the hub would copy the hub's subscriber list on every burst; instead one relay listens while
// any sud is enabled and passes the event to the suds enabled at that moment.
struct EnabledSuds {
    std::vector<Sud*> suds;
    std::vector<Sud*> snapshot;  // reused for each send, so a handler may change the set
    bool relaySubscribed = false;
};

EnabledSuds& EnabledSudSet() {
    static EnabledSuds set;
    return set;
}

}  // namespace

// The relay needs private access, so it is a static member in all but name.
struct SudFinishedSoapingRelay {
    static void Send() {
        EnabledSuds& set = EnabledSudSet();
        set.snapshot.assign(set.suds.begin(), set.suds.end());
        for (Sud* sud : set.snapshot) sud->OnFinisedSoaping();
        set.snapshot.clear();
    }
};

void Sud::Reflect(eng::TypeBuilder<Sud>& t) { t.Field("m_rigidBody", &Sud::m_rigidBody); }

Sud::Sud() = default;

eng::Rigidbody* Sud::RigidBody() const { return m_rigidBody.Get(); }

CleaningTarget* Sud::CurrentCleaningTarget() { return s_currentCleaningTarget.Get(); }

void Sud::OnEnable() {
    EnabledSuds& set = EnabledSudSet();
    if (set.suds.capacity() == set.suds.size()) set.suds.reserve(set.suds.size() * 2 + 64);
    set.suds.push_back(this);
    m_subscribed = true;
    if (!set.relaySubscribed) {
        GameplayEvents::FinisedSoapingEvent.Subscribe(
            GameplayEvents::BasicDelegate::Handler::Of<&SudFinishedSoapingRelay::Send>());
        set.relaySubscribed = true;
    }
}

Sud::~Sud() { Unregister(); }

void Sud::OnDisable() { Unregister(); }

void Sud::Unregister() {
    if (!m_subscribed) return;
    m_subscribed = false;
    EnabledSuds& set = EnabledSudSet();
    // Order among enabled suds carries no meaning, so removal swaps with the last entry.
    for (std::size_t i = set.suds.size(); i-- > 0;) {
        if (set.suds[i] == this) {
            set.suds[i] = set.suds.back();
            set.suds.pop_back();
            break;
        }
    }
    if (set.suds.empty() && set.relaySubscribed) {
        GameplayEvents::FinisedSoapingEvent.Unsubscribe(
            GameplayEvents::BasicDelegate::Handler::Of<&SudFinishedSoapingRelay::Send>());
        set.relaySubscribed = false;
    }
}

void Sud::OnFinisedSoaping() {
    m_currentHealth = m_totalHealth;
    m_startSize = GetTransform().LocalScale();
    m_finishedSoaping = true;
    if (!s_currentCleaningTarget) FindTarget(GetGameObject());
}

void Sud::FindTarget(const eng::GameObject& from) {
    if (CleaningTarget* target = from.GetComponentInParent<CleaningTarget>()) s_currentCleaningTarget = target;
}

void Sud::Update() {
    // Only a sud with a body can fall. A sud loses its body for good when it is put on the
    // object, and moves with the object from then on: it has nothing more to check (a thousand
    // suds on a turning object would each cost a world position every frame).
    if (!m_rigidBody.Get()) {
        StopUpdates();
        return;
    }
    if (GetTransform().Position().y < -10.0f) DestroySud();
}

Sud::BurstDelegate Sud::Burst;

void Sud::DoWaterDamage(float damage) {
    m_currentHealth -= damage;
    const float ratio = m_currentHealth / m_totalHealth;
    const eng::Vector3 scale = eng::Vec3::Lerp(eng::Vec3::zero, m_startSize, eng::Mathf::Clamp01(ratio));
    GetTransform().SetLocalScale(scale);
    if (ratio <= MIN_RATIO_BEFORE_DESTROY || glm::length(scale) < 0.1f) {
        const eng::Vector3 where = GetTransform().Position();
        DestroySud();
        Burst.Invoke(where, glm::length(m_startSize) * 0.57735f);
    }
}

void Sud::DestroySud() {
    if (eng::Rigidbody* body = m_rigidBody.Get()) {
        body->SetVelocity(eng::Vec3::zero);
        body->SetAngularVelocity(eng::Vec3::zero);
        body->SetIsKinematic(false);
    }
    if (SudsPool* pool = SudsPool::Instance()) pool->OnSudDestroyed(this);
    if (DesignArenaActive()) return;
    if (CleaningTarget* target = s_currentCleaningTarget.Get()) target->SudDestroyed();
}

bool Sud::DesignArenaActive() {
    GameManager* root = GameManager::Instance();
    return root && root->DesignArena;
}

void Sud::SudSpawnedOnMesh() {
    // At once rather than at the end of the frame: the sud is placed on the object right after
    // this, and a body left for the rest of the frame would let the next physics step move it.
    if (eng::Rigidbody* body = m_rigidBody.Get()) {
        if (eng::World* world = GetWorld()) world->DestroyImmediate(body);
        else eng::DestroyImmediate(body);
    }
    m_rigidBody = nullptr;
}

void Sud::LaunchSud(const eng::Vector3& force) {
    if (eng::Rigidbody* body = m_rigidBody.Get()) body->AddForce(force, eng::ForceMode::Force);
}

void Sud::OnCollisionEnter(const eng::Collision& collision) {
    if (m_finishedSoaping) return;
    eng::GameObject* other = collision.gameObject.Get();
    if (!other || !other->CompareTag("Target")) return;

    if (eng::Collider* hit = collision.collider.Get(); hit && collision.ContactCount() > 0)
        GetTransform().SetPosition(hit->ClosestPoint(collision.GetContact(0).point));
    if (!s_currentCleaningTarget) FindTarget(*other);
    CleaningTarget* target = s_currentCleaningTarget.Get();
    eng::Transform* parent = target ? target->SudsParent() : nullptr;
    if (!parent) return;
    GetTransform().SetParent(parent, true);
    m_startSize = GetTransform().LocalScale();
    if (eng::Rigidbody* body = m_rigidBody.Get()) {
        // Still until the body goes at the end of the frame.
        body->SetVelocity(eng::Vec3::zero);
        body->SetAngularVelocity(eng::Vec3::zero);
        body->SetIsKinematic(true);
        eng::Destroy(body);
    }
    m_rigidBody = nullptr;
}
