/*
 * Implements the small services that start-up creates: device settings, the app-event relay, push
 * notifications, core UI and network settings. Permission and reachability questions are passed to
 * DevicePlatform::Current() on each call, so a newly installed platform takes effect at once. The
 * relay turns engine callbacks into static events, and popups go to a presenter if there is one.
 */
#include "core/startup/DeviceSettings.h"

#include "core/startup/Debugger.h"
#include "core/startup/DevicePlatform.h"
#include "core/startup/SharedSystems.h"
#include "platform/content/Reflection.h"
#include "platform/core/Log.h"
#include "platform/ui/Canvas.h"

ENG_DEFINE_TYPE(PLCore::DeviceSettingsManager, PLCore::BaseBehaviour)
ENG_DEFINE_TYPE(PLCore::AppDelegateLoudspeaker, PLCore::BaseBehaviour)
ENG_DEFINE_TYPE(PLCore::CoreUIInterface, PLCore::BaseBehaviour)

namespace PLCore {

bool DeviceSettingsManager::HasStoragePermission() const { return DevicePlatform::Current().HasStoragePermission(); }

EventList<> AppDelegateLoudspeaker::OnRecievedMemoryWarning;
EventList<bool> AppDelegateLoudspeaker::OnAppPause;
EventList<bool> AppDelegateLoudspeaker::OnAppFocus;

void AppDelegateLoudspeaker::RecievedMemoryWarning() {
    // Until SetCanSendMessages(true) is called the relay drops events; they are not queued for
    // later.
    if (!m_canSendMessages) return;
    Debugger::Log(SharedSystems::Systems::APP_EVENTS, "low-memory warning");
    OnRecievedMemoryWarning.Invoke();
}

void AppDelegateLoudspeaker::OnApplicationPause(bool paused) {
    if (m_canSendMessages) OnAppPause.Invoke(paused);
}

void AppDelegateLoudspeaker::OnApplicationFocus(bool focused) {
    if (m_canSendMessages) OnAppFocus.Invoke(focused);
}

// Nothing is scheduled here: the request is only logged, and not even that when the
// PUSH_NOTIFICATIONS system is silenced.
void LocalPushNotification::CreateLocalPushNotification(const std::string& title, const std::string& body,
                                                        std::int64_t delaySeconds) {
    Debugger::Log(SharedSystems::Systems::PUSH_NOTIFICATIONS, "no notification centre on this platform; dropped '" +
                                                                  title + "' (" + body + ") in " +
                                                                  std::to_string(delaySeconds) + " s");
}

void CoreUIInterface::Reflect(eng::TypeBuilder<CoreUIInterface>& t) { t.Field("m_canvas", &CoreUIInterface::m_canvas); }

eng::Canvas* CoreUIInterface::GetCanvas() const { return m_canvas.Get(); }

void CoreUIInterface::SetCanvas(eng::Canvas* canvas) { m_canvas = canvas; }

namespace {
// Returns a reference to the pointer so that the setter can write through it. The presenter is not
// owned; whoever sets it must pass nullptr before destroying it.
ICoreUIService*& DefaultPresenterSlot() {
    static ICoreUIService* presenter = nullptr;
    return presenter;
}
}  // namespace

void CoreUI::SetDefaultPopUpPresenter(ICoreUIService* presenter) { DefaultPresenterSlot() = presenter; }

ICoreUIService* CoreUI::DefaultPopUpPresenter() { return DefaultPresenterSlot(); }

eng::Canvas* CoreUI::GetCanvas() const {
    // Looked up on each call, so a destroyed interface component gives a null canvas.
    const CoreUIInterface* coreUIInterface = m_coreUIInterface.Get();
    return coreUIInterface ? coreUIInterface->GetCanvas() : nullptr;
}

void CoreUI::ShowPopUpInfo(std::function<void()> closedCallback, const std::optional<std::string>& overrideBodyText) {
    // This object's own presenter wins over the shared default, which is read at call time and so
    // may be set after CoreUI is built.
    if (ICoreUIService* presenter = m_presenter ? m_presenter : DefaultPopUpPresenter()) {
        presenter->ShowPopUpInfo(std::move(closedCallback), overrideBodyText);
        return;
    }
    eng::Log::Warning("CoreUI: no information popup is available; treating it as closed");
    // A caller waiting for the popup to close would otherwise never continue. The callback may be
    // empty, and calling an empty std::function throws.
    if (closedCallback) closedCallback();
}

// Play is allowed whatever the connection state, and the callback is never called;
// IsInternetReachable gives the platform's real answer.
bool NetworkSettingsManager::CheckForConnectionToPlay(std::function<void()> /*closeCallback*/) { return true; }

bool NetworkSettingsManager::IsInternetReachable() const { return DevicePlatform::Current().IsInternetReachable(); }

}  // namespace PLCore
