#pragma once
// The device services start-up creates: device settings (a component on its own object), the
// app-event relay (a component), local push notifications, the core UI and the network
// settings (plain objects).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/events/EventList.h"
#include "core/savedata/Services.h"
#include "core/singletons/SceneSingleton.h"
#include "platform/core/Object.h"

namespace eng {
class Canvas;
template <class C>
class TypeBuilder;
}  // namespace eng

namespace PLCore {

// Device facts the game asks for.
class DeviceSettingsManager : public BaseBehaviour {
    ENG_OBJECT_TYPE(DeviceSettingsManager)
public:
    bool HasStoragePermission() const;
};

// Relays the platform's app events to whoever listens. Messages flow only once start-up has
// said so (SetCanSendMessages), so nothing hears them before the services exist.
class AppDelegateLoudspeaker : public BaseBehaviour {
    ENG_OBJECT_TYPE(AppDelegateLoudspeaker)
public:
    static EventList<> OnRecievedMemoryWarning;
    static EventList<bool> OnAppPause;
    static EventList<bool> OnAppFocus;

    void SetCanSendMessages(bool canSend) { m_canSendMessages = canSend; }
    bool CanSendMessages() const { return m_canSendMessages; }

    // The platform's low-memory warning (the runner calls this on the app's behalf).
    void RecievedMemoryWarning();
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;

private:
    bool m_canSendMessages = false;
};

// Local notifications. This platform has no notification centre: requests are accepted, logged
// and dropped.
class LocalPushNotification {
public:
    void CreateLocalPushNotification(const std::string& title, const std::string& body, std::int64_t delaySeconds);
};

// The scene's core-UI settings: the canvas popups are shown on (its popup templates come with
// the popup layer); handed to the core UI and the network settings.
class CoreUIInterface : public BaseBehaviour {
    ENG_OBJECT_TYPE(CoreUIInterface)
public:
    static void Reflect(eng::TypeBuilder<CoreUIInterface>& t);

    eng::Canvas* GetCanvas() const;
    void SetCanvas(eng::Canvas* canvas);

private:
    eng::Ref<eng::Canvas> m_canvas;
};

// The core UI service. Its information popup is shown by a presenter: the one installed on this
// object (SetPopUpPresenter), else the process-wide one the popup layer registers when it is
// linked (SetDefaultPopUpPresenter). Without either the request is logged and the closed
// callback runs at once, so a caller waiting for the popup to close carries on.
class CoreUI : public ICoreUIService {
public:
    explicit CoreUI(CoreUIInterface* coreUIInterface) : m_coreUIInterface(coreUIInterface) {}

    void ShowPopUpInfo(std::function<void()> closedCallback,
                       const std::optional<std::string>& overrideBodyText) override;

    void SetPopUpPresenter(ICoreUIService* presenter) { m_presenter = presenter; }  // not owned
    ICoreUIService* PopUpPresenter() const { return m_presenter; }
    // Not owned; it must outlive every core UI (the popup layer's lives for the process).
    static void SetDefaultPopUpPresenter(ICoreUIService* presenter);
    static ICoreUIService* DefaultPopUpPresenter();
    CoreUIInterface* GetCoreUIInterface() const { return m_coreUIInterface.Get(); }
    // The popup canvas: the interface's canvas; none without an interface.
    eng::Canvas* GetCanvas() const;

private:
    eng::Ref<CoreUIInterface> m_coreUIInterface;
    ICoreUIService* m_presenter = nullptr;
};

// Network settings: this game needs no connection, so it can always be played.
class NetworkSettingsManager : public INetworkSettingsService {
public:
    explicit NetworkSettingsManager(CoreUIInterface* coreUIInterface) : m_coreUIInterface(coreUIInterface) {}

    bool CheckForConnectionToPlay(std::function<void()> closeCallback) override;
    // As the device platform reports it (desktop: reachable, so never airplane mode).
    bool IsInternetReachable() const override;

private:
    eng::Ref<CoreUIInterface> m_coreUIInterface;
};

}  // namespace PLCore
