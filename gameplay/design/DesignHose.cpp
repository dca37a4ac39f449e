/*
 * Paces one emitter's fire and launches suds from the shared pool. While the switch is on, Update
 * runs SpinUpCannon each frame, which calls FireSud once the timer reaches the fire rate. FireSud
 * passes the controller's shot limit first, then takes a sud, launches it and counts it on both
 * sides.
 */
#include "gameplay/design/DesignHose.h"

#include "gameplay/cleaning/Sud.h"
#include "gameplay/cleaning/SudsPool.h"
#include "gameplay/design/DesignController.h"
#include "gameplay/root/GameManager.h"
#include "gameplay/root/LocalGameSettings.h"
#include "platform/core/GameObject.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"

ENG_DEFINE_TYPE(DesignHose, eng::Component)

void DesignHose::Reflect(eng::TypeBuilder<DesignHose>& t) {
    t.Field("m_minPower", &DesignHose::m_minPower)
        .Field("m_maxPower", &DesignHose::m_maxPower)
        .Method("SpinUpCannon", &DesignHose::SpinUpCannon)
        .Method("EnableHose", &DesignHose::EnableHose);
}

void DesignHose::EnableHose(bool enabled) { m_canUpdate = enabled; }

void DesignHose::Start() {
    GameManager* root = GameManager::Instance();
    // Without settings the sizes and the fire rate stay 0, so an enabled emitter would fire every
    // frame.
    if (const LocalGameSettings* settings = root ? root->GetLocalGameSettings() : nullptr) {
        m_minSudsSize = settings->MinSudsSize;
        m_maxSudsSize = settings->MaxSudsSize;
        m_fireRate = settings->FireRate;
    }
    m_startPos = GetTransform().Position();
    m_hoseParent = GetTransform().Parent();
    m_targetLayerMask = eng::LayerMask::GetMask({"SudsAndWaterCollision"});
    // The first tick fires at once.
    m_fireTimer = m_fireRate;
}

void DesignHose::Update() {
    if (m_canUpdate) SpinUpCannon();
}

void DesignHose::SpinUpCannon() {
    if (m_fireTimer >= m_fireRate) {
        FireSud();
        // Restarts from zero even if FireSud launched nothing, and drops any overshoot: at a rate
        // of 0.1 s and 0.04 s frames, a sud leaves every third frame.
        m_fireTimer = 0.0f;
    }
    m_fireTimer += eng::Time::DeltaTime();
}

void DesignHose::FireSud() {
    DesignController* controller = m_controller.Get();
    if (controller && !controller->CanFire()) return;
    const float size = eng::Random::Range(m_minSudsSize, m_maxSudsSize);
    SudsPool* pool = SudsPool::Instance();
    Sud* sud = pool ? pool->TakeFlyingSud(GetTransform().Position(), size) : nullptr;
    // An empty-handed pool costs no shot, as counting comes after the launch.
    if (!sud) return;
    const float power = eng::Random::Range(m_minPower, m_maxPower);
    // Up the emitter's axis, spread only sideways (at most 45 degrees either way).
    const eng::Vector2 c = eng::Random::InsideUnitCircle();
    // Normalized so that spread doesn't add power: c.x = 1 would otherwise be 1.41 times as long.
    const eng::Vector3 direction = GetTransform().TransformDirection(eng::Vec3::Normalized({c.x, 1.0f, 0.0f}));
    sud->LaunchSud(direction * power);
    ++m_firedCount;
    if (controller) controller->CountShot();
}
