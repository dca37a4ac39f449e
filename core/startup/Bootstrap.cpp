/*
 * Builds the game's services when the first start-up component wakes, hands plain pointers to them
 * to the Umbrella locator, and turns the engine's pause and quit calls into ordered events and
 * saves. Awake runs the Init steps in sequence; Start, the pause and quit handlers and the locator
 * reset in OnDestroy act only for the component held in s_instance. Audio and haptics come from
 * factories kept in statics, which must be set before Awake reads them. Saving goes through
 * AfterAppEvent so that it follows the other components' handlers.
 */
#include "core/startup/Bootstrap.h"

#include "core/savedata/Umbrella.h"
#include "core/startup/ClassRegistry.h"
#include "core/startup/CoreEvents.h"
#include "core/startup/Debugger.h"
#include "core/startup/DevicePlatform.h"
#include "core/startup/SharedSystems.h"
#include "platform/content/Reflection.h"
#include "platform/content/Resources.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"

ENG_DEFINE_TYPE(PLCore::SaveDataInterfaceComponent, PLCore::BaseBehaviour)
ENG_DEFINE_TYPE(PLCore::Bootstrap, eng::Component)

namespace PLCore {

eng::Ref<Bootstrap> Bootstrap::s_instance;

namespace {
// A function-local static, so a factory can be stored from another file's static initialiser
// without depending on the order in which files are initialised.
Bootstrap::AudioManagerFactory& AudioFactory() {
    static Bootstrap::AudioManagerFactory factory;
    return factory;
}
}  // namespace

void Bootstrap::SetAudioManagerFactory(AudioManagerFactory factory) { AudioFactory() = std::move(factory); }

namespace {
Bootstrap::HapticsManagerFactory& HapticsFactory() {
    static Bootstrap::HapticsManagerFactory factory;
    return factory;
}
}  // namespace

void Bootstrap::SetHapticsManagerFactory(HapticsManagerFactory factory) { HapticsFactory() = std::move(factory); }

void Bootstrap::Reflect(eng::TypeBuilder<Bootstrap>& t) {
    t.Field("m_coreUIInterface", &Bootstrap::m_coreUIInterface)
        .Field("m_saveDataInterface", &Bootstrap::m_saveDataInterface)
        .Field("m_audioInterface", &Bootstrap::m_audioInterface)
        .Field("m_sceneExecutionOrder", &Bootstrap::m_sceneExecutionOrder);
}

// ------------------------------------------------------------------ creation

void Bootstrap::Awake() {
    eng::World* world = GetWorld();
    // A duplicate returns before any Init step, so its service pointers stay null and its own
    // OnDestroy leaves the first component's locator alone.
    if (Bootstrap* first = s_instance.Get(); first && first != this) {
        // A second start-up component takes its whole object with it.
        if (world) world->Destroy(&GetGameObject());
        return;
    }
    s_instance = this;
    if (world) world->DontDestroyOnLoad(&GetGameObject());

    // The debugger comes first because Log and LogWarning drop their messages while no system
    // names are set.
    InitDebugger();
    InitCore();
    InitAudio();
    InitHaptics();
    InitSceneExecutionOrder();
}

void Bootstrap::InitDebugger() {
    Debugger::Init(SharedSystems::NAMES);
    // Create gives null when nothing is registered under the name, and m_unversioned then stays
    // empty. An object made through PLCORE_REGISTER_CLASS is still destroyed as its real type,
    // because the shared_ptr<void> keeps the deleter from make_shared.
    if (std::shared_ptr<void> instance = ClassRegistry::Create(UNVERSIONED_CLASS_NAME)) {
        m_unversioned = std::move(instance);
        Debugger::Log(SharedSystems::Systems::STARTUP, "created the game's UnversionedClass");
    }
}

void Bootstrap::InitCore() {
    InitSaveData();
    InitAppDelegateLoudspeaker();
    InitDeviceSettingsManager();
    InitLocalPushNotification();
    InitCoreUI();
    InitNetworkManager();
    // Ownership stays here, so this call must follow all the steps above: moved earlier, it would
    // pass null for a service not yet made. Without a world the device settings pointer is null.
    Umbrella::Instance().InitialiseCoreUmbrella(m_saveDataManager.get(), m_useStatsManager.get(),
                                                m_deviceSettingsManager.Get(), m_localPushNotification.get(),
                                                m_coreUI.get(), m_networkSettingsManager.get());
}

void Bootstrap::InitSaveData() {
    // The store is made and initialised first because the statistics manager is initialised with
    // it.
    m_saveDataManager = std::make_unique<SaveDataManager>();
    m_saveDataManager->Initialise(m_saveDataInterface.Get());
    m_useStatsManager = std::make_unique<UseStatsManager>(UseStatsManager::NowMilliseconds());
    m_useStatsManager->Initialise(m_saveDataManager.get());
}

void Bootstrap::InitAppDelegateLoudspeaker() {
    eng::World* world = GetWorld();
    if (!world) return;
    eng::GameObject* object = world->CreateGameObject("AppDelegateLoudspeaker");
    world->DontDestroyOnLoad(object);
    m_appDelegateLoudspeaker = object->AddComponent<AppDelegateLoudspeaker>();
    m_appDelegateLoudspeaker->SetCanSendMessages(true);
    // The event list is static and outlives this component, so the subscription has to be undone.
    // The flag below tells OnDestroy whether there is one; it stays false for a duplicate or when
    // there is no world.
    AppDelegateLoudspeaker::OnRecievedMemoryWarning.Subscribe<&Bootstrap::HandleRecievedMemoryWarning>(this);
    m_subscribedToMemoryWarning = true;
}

// Callers take null to mean no parent and leave the new object where it was created.
eng::Transform* Bootstrap::StartupParent() const { return GetTransform().Parent(); }

void Bootstrap::InitDeviceSettingsManager() {
    eng::World* world = GetWorld();
    if (!world) return;
    eng::GameObject* object = world->CreateGameObject("DeviceSettingsManager");
    world->DontDestroyOnLoad(object);
    if (eng::Transform* parent = StartupParent()) object->GetTransform().SetParent(parent);
    m_deviceSettingsManager = object->AddComponent<DeviceSettingsManager>();
}

void Bootstrap::InitLocalPushNotification() { m_localPushNotification = std::make_unique<LocalPushNotification>(); }

void Bootstrap::InitCoreUI() { m_coreUI = std::make_unique<CoreUI>(m_coreUIInterface.Get()); }

void Bootstrap::InitNetworkManager() {
    m_networkSettingsManager = std::make_unique<NetworkSettingsManager>(m_coreUIInterface.Get());
}

void Bootstrap::InitAudio() {
    // Calling an empty std::function throws, so the missing factory is handled before the call.
    if (!AudioFactory()) {
        Debugger::LogWarning(SharedSystems::Systems::AUDIO, "no audio manager is registered; the game runs silent");
        return;
    }
    m_audioManager = AudioFactory()(m_audioInterface.Get());
    // The factory may return null; the locator is then not given an audio service.
    if (m_audioManager) Umbrella::Instance().InitialiseAudioUmbrella(m_audioManager.get());
}

void Bootstrap::InitHaptics() {
    eng::World* world = GetWorld();
    if (!world) return;
    // Checked before the object is made, so that a game without a factory gets no empty "Haptics"
    // object.
    if (!HapticsFactory()) {
        Debugger::LogWarning(SharedSystems::Systems::HAPTICS, "no haptics manager is registered; no haptic feedback");
        return;
    }
    eng::GameObject* object = world->CreateGameObject("Haptics");
    if (eng::Transform* parent = StartupParent()) object->GetTransform().SetParent(parent);
    world->DontDestroyOnLoad(object);
    // The manager is a plain pointer to a component of this object. The Ref beside it lets
    // GetHapticsManager return null once the object is destroyed instead of a dangling pointer.
    m_hapticsObject = object;
    m_hapticsManager = HapticsFactory()(*object);
    if (m_hapticsManager) Umbrella::Instance().InitialiseHapticsUmbrella(m_hapticsManager);
}

void Bootstrap::InitSceneExecutionOrder() {
    // With three entries of which entry 1 is empty, entry 0 is activated, an error names [1], and
    // entry 2 is still activated.
    for (size_t i = 0; i < m_sceneExecutionOrder.size(); ++i) {
        eng::GameObject* object = m_sceneExecutionOrder[i].Get();
        if (!object) {
            // Content error; the rest of the order still comes up.
            eng::Log::Error("Bootstrap: m_sceneExecutionOrder[" + std::to_string(i) + "] names no object");
            continue;
        }
        object->SetActive(true);
    }
}

// ------------------------------------------------------------------ first frame

void Bootstrap::Start() {
    if (s_instance.Get() != this) return;
    AskAndroidPermissions();
}

void Bootstrap::AskAndroidPermissions() {
    // On a first run without the permission the key reads 0, so the flag becomes 1 and the request
    // goes out; a later run reads 1 and stops here.
    if (eng::PlayerPrefs::GetInt(PERMISSIONS_ASKED_KEY, 0) != 0) return;
    DeviceSettingsManager* settings = m_deviceSettingsManager.Get();
    // The settings component is missing when there was no world at creation or its object has
    // gone; the platform is then asked directly.
    const bool hasPermission =
        settings ? settings->HasStoragePermission() : DevicePlatform::Current().HasStoragePermission();
    if (hasPermission) return;
    // Set before the request, so a refusal or an unanswered request still counts as asked. If the
    // permission was already there, the flag stays 0 and a later run that lacks it can still ask.
    eng::PlayerPrefs::SetInt(PERMISSIONS_ASKED_KEY, 1);
    DevicePlatform& platform = DevicePlatform::Current();
    if (!platform.HasUserAuthorizedPermission(DevicePlatform::WRITE_EXTERNAL_STORAGE))
        platform.RequestUserPermission(DevicePlatform::WRITE_EXTERNAL_STORAGE);
}

// ------------------------------------------------------------------ app events

void Bootstrap::OnApplicationPause(bool paused) {
    if (s_instance.Get() != this) return;
    CoreEvents::SendHighPriorityOnAppPauseEvent(paused);
    // The statistics hear of the pause before the deferred write, so anything they put in the
    // store now is saved with it.
    if (m_useStatsManager) m_useStatsManager->OnAppPause(paused);
    // This component wakes first, so it hears the pause first: the write waits until every
    // other pause handler has stored what it stores (the offline-earnings stamp, for one).
    const eng::Ref<Bootstrap> self(this);
    // The lambda holds a Ref, not this, because the component may be destroyed before the work
    // runs. The save is then skipped, but the low-priority event is still sent.
    AfterAppEvent([self, paused] {
        Bootstrap* bootstrap = self.Get();
        // DoOnAppPause writes and flushes only when going to the background.
        if (bootstrap && bootstrap->m_saveDataManager) bootstrap->m_saveDataManager->DoOnAppPause(paused);
        CoreEvents::SendLowPriorityOnAppPauseEvent(paused);
    });
}

void Bootstrap::OnApplicationQuit() {
    if (s_instance.Get() != this) return;
    CoreEvents::SendHighPriorityOnAppQuitEvent();
    const eng::Ref<Bootstrap> self(this);
    // Deferred for the same reason as on pause, and again the low-priority event goes out even if
    // the component has gone.
    AfterAppEvent([self] {
        Bootstrap* bootstrap = self.Get();
        if (bootstrap && bootstrap->m_saveDataManager) bootstrap->m_saveDataManager->DoOnAppQuit();
        CoreEvents::SendLowPriorityOnAppQuitEvent();
    });
}

// Without a world there is nothing to defer to, so the work runs at once, before the caller
// returns.
void Bootstrap::AfterAppEvent(std::function<void()> work) {
    if (eng::World* world = GetWorld()) {
        world->AfterApplicationEvent(std::move(work));
    } else {
        work();
    }
}

// Reached from AppDelegateLoudspeaker::RecievedMemoryWarning through the event subscribed to at
// start-up.
void Bootstrap::HandleRecievedMemoryWarning() {
    const size_t dropped = eng::Resources::UnloadUnused();
    Debugger::Log(SharedSystems::Systems::APP_EVENTS, "unloaded " + std::to_string(dropped) + " unused assets");
}

void Bootstrap::OnDestroy() {
    if (m_subscribedToMemoryWarning) {
        AppDelegateLoudspeaker::OnRecievedMemoryWarning.Unsubscribe<&Bootstrap::HandleRecievedMemoryWarning>(this);
        m_subscribedToMemoryWarning = false;
    }
    // A duplicate stops here; resetting the locator on its behalf would cut the game off from the
    // live component's services.
    if (s_instance.Get() != this) return;
    // The locator holds plain pointers to the services this component owns.
    Umbrella::Reset();
    // The owned services are freed only when the members are destroyed, after the locator has been
    // emptied. Clearing the instance lets a later start-up component take its place.
    s_instance = nullptr;
}

}  // namespace PLCore
