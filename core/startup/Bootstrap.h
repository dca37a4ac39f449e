#pragma once
// The start-up component of the game's scene. At its creation it brings the services up in a
// fixed order: debug logging (and the game's UnversionedClass, found by name), the persistent
// store with the usage statistics, the app-event relay, device settings, push notifications,
// core UI, network settings, the facade's core access, audio, haptics; then it activates the
// scene objects of m_sceneExecutionOrder, index 0 first, so every game component is created
// after the services it uses. Before the first frame it asks once per installation for the
// storage permission. Pause writes the store and flushes the preferences once every component
// has handled the pause; resume writes nothing; quit writes and flushes again, likewise after
// every quit handler. A flush writes only what changed.
//
// The services live as long as the start-up component (the whole run in the game). When it is
// destroyed it drops the Umbrella locator too, so nothing can reach the freed services.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/savedata/SaveDataManager.h"
#include "core/savedata/Services.h"
#include "core/singletons/SceneSingleton.h"
#include "core/startup/DeviceSettings.h"
#include "core/startup/UseStatsManager.h"
#include "platform/core/Object.h"

namespace eng {
template <class C>
class TypeBuilder;
}

namespace PLCore {

// Base of the scene component that registers the project's buckets (a SaveDataManager
// delegate that the scene can author and Bootstrap can reference).
class SaveDataInterfaceComponent : public BaseBehaviour, public SaveDataManager::IDelegate {
    ENG_OBJECT_TYPE(SaveDataInterfaceComponent)
public:
    void CreateProjectBuckets(std::vector<std::unique_ptr<BucketBase>>& bucketsToAdd) override = 0;
};

class Bootstrap : public eng::Component {
    ENG_OBJECT_TYPE(Bootstrap)
public:
    // The audio layer makes its manager from the scene's audio interface component and
    // registers how here (the store exists when it is called). No factory: the game runs silent.
    using AudioManagerFactory = std::function<std::unique_ptr<IAudioService>(eng::Component* audioInterface)>;
    static void SetAudioManagerFactory(AudioManagerFactory factory);
    // The haptics layer puts its manager (a component) on the "Haptics" object start-up makes
    // beside itself and registers how here; the factory also initialises it. No factory: no
    // haptic feedback.
    using HapticsManagerFactory = std::function<IHapticsService*(eng::GameObject& hapticsObject)>;
    static void SetHapticsManagerFactory(HapticsManagerFactory factory);

    static constexpr const char* PERMISSIONS_ASKED_KEY = "permissions_asked";
    static constexpr const char* UNVERSIONED_CLASS_NAME = "UnversionedClass";

    static void Reflect(eng::TypeBuilder<Bootstrap>& t);

    // The first start-up component, while it exists.
    static Bootstrap* Instance() { return s_instance.Get(); }

    void Awake() override;
    void Start() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

    // Edited in the scene (public so tests and tools can fill them as the scene would).
    eng::Ref<CoreUIInterface> m_coreUIInterface;
    eng::Ref<SaveDataInterfaceComponent> m_saveDataInterface;
    // The audio layer's interface component (any component type: the audio layer's is a plain
    // component; content names it as "path#Type").
    eng::Ref<eng::Component> m_audioInterface;
    std::vector<eng::Ref<eng::GameObject>> m_sceneExecutionOrder;

    SaveDataManager* GetSaveDataManager() const { return m_saveDataManager.get(); }
    UseStatsManager* GetUseStatsManager() const { return m_useStatsManager.get(); }
    AppDelegateLoudspeaker* GetAppDelegateLoudspeaker() const { return m_appDelegateLoudspeaker.Get(); }
    DeviceSettingsManager* GetDeviceSettingsManager() const { return m_deviceSettingsManager.Get(); }
    LocalPushNotification* GetLocalPushNotification() const { return m_localPushNotification.get(); }
    CoreUI* GetCoreUI() const { return m_coreUI.get(); }
    NetworkSettingsManager* GetNetworkSettingsManager() const { return m_networkSettingsManager.get(); }
    IAudioService* GetAudioManager() const { return m_audioManager.get(); }
    // Null once the "Haptics" object is gone.
    IHapticsService* GetHapticsManager() const { return m_hapticsObject.Get() ? m_hapticsManager : nullptr; }

private:
    void InitDebugger();
    void InitCore();
    void InitSaveData();
    void InitAppDelegateLoudspeaker();
    void InitDeviceSettingsManager();
    void InitLocalPushNotification();
    void InitCoreUI();
    void InitNetworkManager();
    void InitAudio();
    void InitHaptics();
    void InitSceneExecutionOrder();
    void AskAndroidPermissions();
    void HandleRecievedMemoryWarning();
    void AfterAppEvent(std::function<void()> work);
    eng::Transform* StartupParent() const;

    static eng::Ref<Bootstrap> s_instance;

    std::shared_ptr<void> m_unversioned;  // the game's UnversionedClass instance, if any
    std::unique_ptr<SaveDataManager> m_saveDataManager;
    std::unique_ptr<UseStatsManager> m_useStatsManager;
    eng::Ref<AppDelegateLoudspeaker> m_appDelegateLoudspeaker;
    eng::Ref<DeviceSettingsManager> m_deviceSettingsManager;
    std::unique_ptr<LocalPushNotification> m_localPushNotification;
    std::unique_ptr<CoreUI> m_coreUI;
    std::unique_ptr<NetworkSettingsManager> m_networkSettingsManager;
    std::unique_ptr<IAudioService> m_audioManager;
    eng::Ref<eng::GameObject> m_hapticsObject;
    IHapticsService* m_hapticsManager = nullptr;  // a component of m_hapticsObject
    bool m_subscribedToMemoryWarning = false;
};

}  // namespace PLCore
