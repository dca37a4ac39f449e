/*
 * Holds the currently installed social and analytics SDKs and implements their desktop and
 * recording versions. Current falls back to a function-local desktop object whenever no SDK is
 * installed.
 */
#include "platform/services/PlatformSdks.h"

#include <utility>

#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace eng {
namespace {
// Borrowed pointers: an installed SDK must outlive its use or be replaced through SetCurrent
// first.
SocialSdk* g_social = nullptr;
AnalyticsSdk* g_analytics = nullptr;
}  // namespace

SocialSdk& SocialSdk::Current() {
    static DesktopSocialSdk desktop;
    return g_social ? *g_social : desktop;
}
void SocialSdk::SetCurrent(SocialSdk* sdk) { g_social = sdk; }

AnalyticsSdk& AnalyticsSdk::Current() {
    static DesktopAnalyticsSdk desktop;
    return g_analytics ? *g_analytics : desktop;
}
void AnalyticsSdk::SetCurrent(AnalyticsSdk* sdk) { g_analytics = sdk; }

void DesktopSocialSdk::Init(std::function<void()> onInitComplete) {
    Log::Info("social SDK (desktop stand-in): Init");
    // Captures `this`, so the object must still exist when a posted completion runs.
    auto complete = [this, done = std::move(onInitComplete)] {
        m_initialized = true;
        Log::Info("social SDK (desktop stand-in): initialised");
        if (done) done();
    };
    // Without a world, the callback runs before Init returns.
    if (World* world = World::Current()) world->Post(std::move(complete));
    else complete();
}

void DesktopSocialSdk::ActivateApp() { Log::Info("social SDK (desktop stand-in): ActivateApp"); }

void DesktopAnalyticsSdk::Initialize() { Log::Info("analytics SDK (desktop stand-in): Initialize"); }

void RecordingSocialSdk::Init(std::function<void()> onInitComplete) {
    calls.push_back("Init");
    m_pending = std::move(onInitComplete);
}

bool RecordingSocialSdk::CompleteInit(bool success) {
    if (!m_pending) return false;
    initialized = success;
    // Emptied before the call, so the callback can start another Init without its new pending
    // callback being wiped afterwards.
    auto done = std::move(m_pending);
    m_pending = nullptr;
    done();
    return true;
}

}  // namespace eng
