#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Routine.h"
#include "platform/core/Time.h"

namespace eng {

class World;

// Engine subsystems (physics, rendering, UI events, audio, animation) hook into the frame here.
class System {
public:
    virtual ~System() = default;
    virtual void OnFrameBegin(World&) {}               // after input, before any update
    virtual void OnFixedStep(World&, float /*dt*/) {}  // after FixedUpdate, once per fixed step
    virtual void OnUpdate(World&) {}                   // after Update and routines, before LateUpdate
    virtual void OnLateUpdate(World&) {}               // after LateUpdate
    virtual void OnRender(World&) {}
    virtual void OnFrameEnd(World&) {}                // after end-of-frame routines, before destruction
    virtual void OnComponentDestroyed(Component&) {}  // just before the component is freed
    virtual void OnApplicationPause(World&, bool /*paused*/) {}
};

struct RoutineEntry {
    uint64_t id = 0;
    Ref<Component> owner;
    Routine routine;
    coro::coroutine_handle<> current;
    RoutineWait wait;
    bool running = false;
    bool stopped = false;
    bool done = false;
};

// The scene and its frame loop. One world is "current" (the one static accessors such as
// Time and Input read); tests may make their own.
class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World* Current();
    static void SetCurrent(World* world);

    GameObject* CreateGameObject(std::string name = "GameObject", Transform* parent = nullptr);
    // Takes ownership of a detached tree, parents it and wakes what is active.
    GameObject* Adopt(std::unique_ptr<GameObject> root, Transform* parent = nullptr, bool worldPositionStays = false);
    const std::vector<std::unique_ptr<GameObject>>& Roots() const { return m_roots; }

    // Deferred to the end of the frame (children go with their object).
    void Destroy(Object* object);
    // At the end of the first frame whose scaled time is `delay` seconds past now, whatever the
    // object does meanwhile (deactivated or not); a delay of 0 or less is Destroy(object).
    void Destroy(Object* object, float delay);
    // The component only, at once (its object and the object's other components stay).
    void DestroyImmediate(Component* component);
    void DontDestroyOnLoad(GameObject* object);
    // Destroys every root that is not marked to survive scene changes, at once.
    void UnloadSceneObjects();

    // First component of type T on an active object (awake or about to be), depth-first over roots.
    template <class T>
    T* FindObjectOfType() const {
        T* found = nullptr;
        VisitActive([&](GameObject& o) {
            found = o.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType() const {
        std::vector<T*> out;
        VisitActive([&](GameObject& o) {
            o.GetComponents(out);
            return true;
        });
        return out;
    }
    // An active object by name, or by path "Root/Child".
    GameObject* Find(std::string_view nameOrPath) const;
    GameObject* FindWithTag(std::string_view tag) const;

    // One frame of `realDelta` seconds.
    void Step(float realDelta);
    // Runs `fn` at the start of the next frame, after input (platform services complete
    // asynchronous requests this way, on the main thread).
    void Post(std::function<void()> fn) { m_posted.push_back(std::move(fn)); }
    void SendApplicationPause(bool paused);
    void SendApplicationFocus(bool focused);
    void SendApplicationQuit();
    // Runs `work` once the pause or quit notification being delivered has reached every
    // component (at once outside one): for work that must see what all the handlers did, such
    // as writing the saves.
    void AfterApplicationEvent(std::function<void()> work);
    bool QuitRequested() const { return m_quitRequested; }
    void RequestQuit() { m_quitRequested = true; }
    // Quits with a failure the process reports in its exit status (the largest code asked for).
    void RequestQuit(int exitCode) {
        m_quitRequested = true;
        if (exitCode > m_exitCode) m_exitCode = exitCode;
    }
    int ExitCode() const { return m_exitCode; }
    bool IsQuitting() const { return m_quitting; }

    TimeState& Time() { return m_time; }
    const TimeState& Time() const { return m_time; }
    InputState& Input() { return m_input; }
    const InputState& Input() const { return m_input; }

    void AddSystem(System* system);  // not owned
    void RemoveSystem(System* system);
    const std::vector<System*>& Systems() const { return m_systems; }
    template <class T>
    T* GetSystem() const {
        for (System* s : m_systems)
            if (auto* t = dynamic_cast<T*>(s)) return t;
        return nullptr;
    }

    // Runs `fn`, logging an escaping exception with the component's object name; returns false then.
    bool Guard(Component* component, const char* what, const std::function<void()>& fn);

    // Routines (used by Component::StartRoutine and friends).
    RoutineHandle StartRoutine(Component& owner, Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines(const Component& owner);
    size_t RoutineCount() const;

    size_t BehaviourCount() const { return m_behaviours.size(); }
    // The per-frame passes. Every woken component starts in all three; the base hooks of a type
    // that does not override one take it out (see Component).
    static constexpr int kFixedUpdatePass = 0, kUpdatePass = 1, kLateUpdatePass = 2;
    void LeavePass(Component& component, int pass);
    // Components still in a pass (started or not, enabled or not).
    size_t PassCount(int pass) const;

    // Called by objects when their active flag or parent changes: recomputes the subtree's
    // active-in-hierarchy state and delivers OnDisable, then Awake/OnEnable. Allocation-free
    // once warm (pooled objects are activated and deactivated all the time).
    void ApplyActiveChange(GameObject& root, bool parentActive);
    void WakeComponent(Component& component);
    void SetComponentEnabled(Component& component, bool enabled);

private:
    template <class F>
    void VisitActive(F&& fn) const {
        for (const auto& root : m_roots)
            if (!VisitActiveFrom(*root, fn)) return;
    }
    template <class F>
    static bool VisitActiveFrom(GameObject& o, F& fn) {
        if (!o.ActiveInHierarchy() || o.IsDestroyPending()) return true;
        if (!fn(o)) return false;
        for (const auto& child : o.Children())
            if (!VisitActiveFrom(*child, fn)) return false;
        return true;
    }

    template <class F>
    void ForEachInPass(int pass, const char* what, F&& call);
    void RunPendingStarts();
    void RunRoutines(bool endOfFrame);
    void CompactRoutines();
    void ProcessDestroys();
    void DestroyNow(GameObject& object);
    void NotifyDestroy(GameObject& object);
    void NotifyDestroy(Component& component);
    void Release(Component& component);
    void ResumeRoutine(RoutineEntry& entry);
    void CompactBehaviours();
    struct ActivationScratch {
        std::vector<GameObject*> on, off;
        std::vector<Ref<GameObject>> refs;
        std::vector<Ref<Component>> components;  // of the object being woken or put to sleep
    };
    static void SnapshotComponents(const GameObject& object, std::vector<Ref<Component>>& out);
    void DeliverBecameActive(ActivationScratch& s);
    void DeliverBecameInactive(ActivationScratch& s);
    // One scratch set per nesting level: OnEnable may activate other objects.
    std::vector<std::unique_ptr<ActivationScratch>> m_activationScratch;
    size_t m_activationDepth = 0;

    std::vector<std::unique_ptr<GameObject>> m_roots;
    std::vector<Component*> m_behaviours;
    size_t m_nullBehaviours = 0;
    // Wake order, like m_behaviours, but holding only components that still take part.
    std::vector<Component*> m_passes[3];
    size_t m_passHoles[3] = {0, 0, 0};
    int m_passDepth = 0;
    std::vector<Ref<Component>> m_pendingStart;
    std::vector<Ref<Object>> m_destroyQueue;
    struct DelayedDestroy {
        Ref<Object> object;
        double due = 0.0;  // scaled time
    };
    std::vector<DelayedDestroy> m_delayedDestroys;
    std::vector<std::function<void()>> m_posted, m_running;
    std::vector<std::unique_ptr<RoutineEntry>> m_routines;
    std::vector<std::unique_ptr<RoutineEntry>> m_finishedRoutines;  // scratch of CompactRoutines
    uint64_t m_nextRoutineId = 1;
    bool m_routinesNeedCompaction = false;
    std::vector<System*> m_systems;
    TimeState m_time;
    InputState m_input;
    double m_fixedAccumulator = 0.0;
    bool m_quitRequested = false;
    int m_exitCode = 0;
    bool m_quitting = false;
    bool m_inDestroyPhase = false;
    int m_applicationEventDepth = 0;
    std::vector<std::function<void()>> m_afterApplicationEvent;
    void RunAfterApplicationEvent();
};

// Static conveniences over the current world, as a commercial engine's API offers them.
void Destroy(Object* object);
void Destroy(Object* object, float delay);
void DestroyImmediate(Component* component);
void DontDestroyOnLoad(GameObject* object);

}  // namespace eng
