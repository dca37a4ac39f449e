/*
 * Runs a tree of game objects frame by frame: it owns the root objects, wakes and starts their
 * components, calls their updates, resumes their routines and destroys them. Step drives a frame
 * in a fixed order: posted calls, pending starts, fixed steps, updates, routines, rendering,
 * end-of-frame routines and last the queued destroys. Callbacks may create, disable or destroy
 * objects in the middle of this, so component lists are walked by index or through Ref snapshots,
 * removed components leave null holes, and stopped routines are only marked until a compaction. A
 * process-wide current world serves the free functions and the routine waits.
 */
#include "platform/core/World.h"

#include <cxxabi.h>
#include <algorithm>
#include <exception>
#include <typeinfo>

#include "platform/core/Log.h"

namespace eng {
namespace {
World* g_current = nullptr;

// Names a component's class for the log. A type that reports only the base name "Component" is
// named from its C++ type instead, in raw form if demangling fails.
std::string Demangled(const Component& c) {
    const std::string& registered = c.TypeName();
    if (registered != "Component") return registered;
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(c).name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : typeid(c).name();
    std::free(name);
    return out;
}

// Timed waits end once their remaining time is within this of zero, so that a 0.5 s wait at
// 0.1 s frames ends on the 5th frame despite float rounding in the frame times.
constexpr double kWaitTolerance = 1e-6;
}  // namespace

// Only the first world makes itself current; a later one becomes current through SetCurrent or for
// the length of its own Step.
World::World() {
    if (!g_current) g_current = this;
}

World::~World() {
    m_quitting = true;
    // The callbacks run while the whole tree still exists. Routine frames go next, because their
    // locals may refer to components, and the objects go last.
    for (auto& root : m_roots) NotifyDestroy(*root);
    m_routines.clear();
    m_roots.clear();
    if (g_current == this) g_current = nullptr;
}

World* World::Current() { return g_current; }
void World::SetCurrent(World* world) { g_current = world; }

GameObject* World::CreateGameObject(std::string name, Transform* parent) {
    return Adopt(GameObject::CreateDetached(std::move(name)), parent, false);
}

GameObject* World::Adopt(std::unique_ptr<GameObject> root, Transform* parent, bool worldPositionStays) {
    GameObject* raw = root.get();
    // The object has no parent yet, so its local position and rotation are also its world values.
    // They must be read before it is attached.
    Vector3 worldPos = raw->GetTransform().LocalPosition();
    Quaternion worldRot = raw->GetTransform().LocalRotation();
    // The world is set on the whole subtree first, before any Awake or OnEnable below can run.
    raw->SetWorldRecursive(this);
    if (parent) {
        raw->m_parent = &parent->GetGameObject();
        parent->GetGameObject().m_children.push_back(std::move(root));
        if (worldPositionStays) {
            raw->GetTransform().SetPosition(worldPos);
            raw->GetTransform().SetRotation(worldRot);
        }
    } else {
        m_roots.push_back(std::move(root));
    }
    raw->GetTransform().MarkDirty();
    // A root counts as having an active parent, so its own active flag alone decides. This call is
    // what wakes the components of an active subtree.
    ApplyActiveChange(*raw, parent ? parent->GetGameObject().ActiveInHierarchy() : true);
    return raw;
}

// Runs one callback and turns an exception into a log line, so a failing component cannot end the
// frame for the others. Returns false if the callback threw; a null component is logged as "?".
bool World::Guard(Component* component, const char* what, const std::function<void()>& fn) {
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        Log::Error(std::string("exception in ") + (component ? component->Name() : std::string("?")) + " (" +
                   (component ? Demangled(*component) : std::string("?")) + ")." + what + ": " + e.what());
    } catch (...) {
        Log::Error(std::string("unknown exception in ") + (component ? component->Name() : std::string("?")) + "." +
                   what);
    }
    return false;
}

void World::WakeComponent(Component& c) {
    // The flag is set before Awake is called, so a nested activation cannot wake the component a
    // second time.
    if (c.m_awake || c.IsDestroyPending()) return;
    c.m_awake = true;
    // The component remembers its slot in each list, so it can later be taken out without a
    // search.
    c.m_behaviourIndex = static_cast<int>(m_behaviours.size());
    m_behaviours.push_back(&c);
    for (int pass = 0; pass < 3; ++pass) {
        c.m_passIndex[pass] = static_cast<int>(m_passes[pass].size());
        m_passes[pass].push_back(&c);
    }
    Ref<Component> ref(&c);
    Guard(&c, "Awake", [&] { c.Awake(); });
    if (!ref) return;  // destroyed immediately by its own Awake
    // Awake may itself have enabled the component, in which case OnEnable was already delivered;
    // m_enabledNotified keeps it from being sent twice.
    if (c.m_enabled && c.GetGameObject().ActiveInHierarchy() && !c.m_enabledNotified && !c.IsDestroyPending()) {
        c.m_enabledNotified = true;
        Guard(&c, "OnEnable", [&] { c.OnEnable(); });
        if (!ref) return;
    }
    // Queued even when the component is disabled: RunPendingStarts then drops the entry, and
    // enabling the component queues it again.
    if (!c.m_started && !c.m_startQueued) {
        c.m_startQueued = true;
        m_pendingStart.push_back(ref);
    }
}

// Recomputes the active state of a subtree, then tells the objects that went inactive before those
// that became active.
void World::ApplyActiveChange(GameObject& root, bool parentActive) {
    // Callbacks may change activity again and re-enter here, so each nesting depth has its own
    // lists. They sit behind unique_ptr so that growing the outer vector leaves the references
    // held by outer calls valid.
    if (m_activationDepth == m_activationScratch.size())
        m_activationScratch.push_back(std::make_unique<ActivationScratch>());
    ActivationScratch& s = *m_activationScratch[m_activationDepth++];
    s.on.clear();
    s.off.clear();
    root.RecomputeActive(parentActive, &s.on, &s.off);
    if (!s.off.empty()) DeliverBecameInactive(s);
    if (!s.on.empty()) DeliverBecameActive(s);
    --m_activationDepth;
}

void World::SnapshotComponents(const GameObject& object, std::vector<Ref<Component>>& out) {
    out.clear();
    for (const auto& c : object.m_components) out.emplace_back(c.get());
}

void World::DeliverBecameActive(ActivationScratch& s) {
    // One object after another: all of an object's components wake before the next object's.
    s.refs.assign(s.on.begin(), s.on.end());
    for (const Ref<GameObject>& ref : s.refs) {
        GameObject* o = ref.Get();
        // A callback of an earlier object may have destroyed this one or switched it off again.
        if (!o || !o->ActiveInHierarchy()) continue;
        // The components as they were when the object's turn came: one that removes itself (or
        // another) while waking must not make the loop skip the one that slides into its place.
        // Components added meanwhile were woken by AddComponent.
        SnapshotComponents(*o, s.components);
        for (const Ref<Component>& cref : s.components) {
            Component* c = cref.Get();
            // Skips a component that was destroyed or now belongs to another object since the
            // snapshot was taken.
            if (!c || &c->GetGameObject() != o || c->IsDestroyPending()) continue;
            if (!c->m_awake) {
                WakeComponent(*c);
            } else if (c->m_enabled && !c->m_enabledNotified) {
                c->m_enabledNotified = true;
                Guard(c, "OnEnable", [&] { c->OnEnable(); });
                if (cref && !c->m_started && !c->m_startQueued) {
                    c->m_startQueued = true;
                    m_pendingStart.push_back(cref);
                }
            }
            // The callback destroyed the object itself, so the rest of its snapshot is pointless.
            if (!ref) break;
        }
    }
}

void World::DeliverBecameInactive(ActivationScratch& s) {
    s.refs.assign(s.off.begin(), s.off.end());
    for (const Ref<GameObject>& ref : s.refs) {
        GameObject* o = ref.Get();
        if (!o) continue;
        SnapshotComponents(*o, s.components);
        for (const Ref<Component>& cref : s.components) {
            Component* c = cref.Get();
            if (!c || &c->GetGameObject() != o) continue;
            // OnDisable goes only to components that were told OnEnable, which keeps the two calls
            // paired. Clearing the flag first also makes StartRoutine refuse new routines from
            // inside OnDisable.
            if (c->m_enabledNotified) {
                c->m_enabledNotified = false;
                StopAllRoutines(*c);
                Guard(c, "OnDisable", [&] { c->OnDisable(); });
            }
            if (!ref) break;
        }
    }
}

void World::SetComponentEnabled(Component& c, bool enabled) {
    // Nothing to deliver yet: when the object becomes active, the activation path reads m_enabled
    // and sends OnEnable then.
    if (!c.m_awake || !c.GetGameObject().ActiveInHierarchy()) return;
    if (enabled && !c.m_enabledNotified) {
        c.m_enabledNotified = true;
        Guard(&c, "OnEnable", [&] { c.OnEnable(); });
        if (!c.m_started && !c.m_startQueued) {
            c.m_startQueued = true;
            m_pendingStart.push_back(Ref<Component>(&c));
        }
    } else if (!enabled && c.m_enabledNotified) {
        c.m_enabledNotified = false;
        StopAllRoutines(c);
        Guard(&c, "OnDisable", [&] { c.OnDisable(); });
    }
}

// Only queues the object; ProcessDestroys does the work at the end of the frame. Null and already
// pending objects are ignored.
void World::Destroy(Object* object) {
    if (!object || object->m_destroyPending) return;
    // A transform cannot be removed on its own, so destroying it means destroying its whole
    // object.
    if (auto* t = dynamic_cast<Transform*>(object)) object = &t->GetGameObject();
    object->m_destroyPending = true;
    m_destroyQueue.push_back(Ref<Object>(object));
}

void World::Destroy(Object* object, float delay) {
    if (!object || object->m_destroyPending) return;
    // Written as a negated comparison so that a NaN delay also takes the immediate path instead of
    // waiting for a due time that never compares as reached.
    if (!(delay > 0.0f)) {
        Destroy(object);
        return;
    }
    // The due time is in scaled seconds: a delay of 2 requested at time 10 is due at 12, and does
    // not come closer while the time scale is 0. The object is not marked pending until then.
    m_delayedDestroys.push_back({Ref<Object>(object), m_time.time + static_cast<double>(delay)});
}

// Destroys one component within the call: callbacks first, then its list entries, then its memory.
// Null and transforms are ignored.
void World::DestroyImmediate(Component* component) {
    if (!component || dynamic_cast<Transform*>(component)) return;
    GameObject& owner = component->GetGameObject();
    NotifyDestroy(*component);
    Release(*component);
    auto& list = owner.m_components;
    // Looked up only now, because the callbacks above may have changed the owner's component list.
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == component; });
    if (it != list.end()) list.erase(it);
}

void World::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    // The mark goes on the topmost ancestor, since UnloadSceneObjects looks at roots only; the
    // whole tree is therefore kept.
    GameObject* root = object;
    while (root->m_parent) root = root->m_parent;
    root->m_dontDestroyOnLoad = true;
}

void World::UnloadSceneObjects() {
    // Collected as references first: destroying one root runs callbacks that may remove others or
    // add new ones to m_roots.
    std::vector<Ref<GameObject>> doomed;
    for (const auto& root : m_roots)
        if (!root->m_dontDestroyOnLoad) doomed.emplace_back(root.get());
    for (const Ref<GameObject>& ref : doomed)
        if (GameObject* o = ref.Get()) DestroyNow(*o);
    CompactBehaviours();
}

GameObject* World::Find(std::string_view nameOrPath) const {
    // With a slash the first part must name an active root: "A/B/C" looks for "B/C" under roots
    // called "A". If one such root lacks the path, the next root of that name is tried.
    size_t slash = nameOrPath.find('/');
    if (slash != std::string_view::npos) {
        std::string_view first = nameOrPath.substr(0, slash);
        for (const auto& root : m_roots)
            if (root->ActiveInHierarchy() && root->Name() == first)
                if (Transform* t = root->GetTransform().Find(nameOrPath.substr(slash + 1));
                    t && t->GetGameObject().ActiveInHierarchy())
                    return &t->GetGameObject();
        return nullptr;
    }
    GameObject* found = nullptr;
    VisitActive([&](GameObject& o) {
        if (o.Name() == nameOrPath) found = &o;
        return found == nullptr;
    });
    return found;
}

GameObject* World::FindWithTag(std::string_view tag) const {
    GameObject* found = nullptr;
    VisitActive([&](GameObject& o) {
        if (o.CompareTag(tag)) found = &o;
        return found == nullptr;
    });
    return found;
}

// Takes a component out of one update pass by nulling its slot. Erasing it would shift the later
// entries, breaking their stored indices and making a running pass skip one.
void World::LeavePass(Component& c, int pass) {
    if (pass < 0 || pass >= 3) return;
    std::vector<Component*>& list = m_passes[pass];
    const int index = c.m_passIndex[pass];
    // Woken by another world (moved here since) or already out: nothing of this world's to drop.
    if (index < 0 || static_cast<size_t>(index) >= list.size() || list[static_cast<size_t>(index)] != &c) return;
    list[static_cast<size_t>(index)] = nullptr;
    c.m_passIndex[pass] = -1;
    ++m_passHoles[pass];
}

size_t World::PassCount(int pass) const {
    if (pass < 0 || pass >= 3) return 0;
    return m_passes[pass].size() - m_passHoles[pass];
}

// Calls one update method on the components that have started and are enabled. An exception is
// logged for its component and the loop goes on with the next.
template <class F>
void World::ForEachInPass(int pass, const char* what, F&& call) {
    // Components woken during the pass are appended; they have not started, so they wait.
    std::vector<Component*>& list = m_passes[pass];
    // While this is above zero CompactBehaviours leaves the pass lists alone, so index i keeps
    // pointing at the right entry.
    ++m_passDepth;
    // The size is read again on each turn because a callback may append to the list and reallocate
    // it.
    for (size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i];
        if (!c || !c->m_started || !c->m_enabled || !c->m_enabledNotified) continue;
        try {
            call(*c);
        } catch (const std::exception& e) {
            Log::Error(std::string("exception in ") + c->Name() + " (" + Demangled(*c) + ")." + what + ": " + e.what());
        } catch (...) {
            Log::Error(std::string("unknown exception in ") + c->Name() + "." + what);
        }
    }
    --m_passDepth;
}

void World::RunPendingStarts() {
    // Start may wake further components; their starts run in the same loop.
    for (size_t i = 0; i < m_pendingStart.size(); ++i) {
        Component* c = m_pendingStart[i].Get();
        if (!c) continue;
        if (!c->m_enabled || !c->m_enabledNotified) {
            c->m_startQueued = false;  // queued again when it is next enabled
            continue;
        }
        // Both flags are set before the call, so disabling and enabling the component inside Start
        // does not queue a second one. A Start that throws still counts as started.
        c->m_startQueued = false;
        c->m_started = true;
        Guard(c, "Start", [&] { c->Start(); });
    }
    m_pendingStart.clear();
}

// Advances the world by one frame. The order of the phases is part of the contract with components
// and systems; a negative delta counts as 0.
void World::Step(float realDelta) {
    World* previous = g_current;
    g_current = this;

    if (realDelta < 0) realDelta = 0;
    m_time.unscaledDeltaTime = realDelta;
    // The cap applies before the scale, and only to scaled time: a 0.5 s frame at scale 1 gives a
    // deltaTime of 1/3 but an unscaledDeltaTime of 0.5.
    m_time.deltaTime = std::min(realDelta, m_time.maximumDeltaTime) * m_time.timeScale;
    m_time.unscaledTime += realDelta;
    m_time.realtimeSinceStartup += realDelta;
    m_time.time += m_time.deltaTime;
    ++m_time.frameCount;

    m_input.BeginFrame();
    if (!m_posted.empty()) {
        // After the swap, calls posted by these calls land in the other list and run next frame,
        // so a call that posts itself again cannot hang this one.
        m_running.swap(m_posted);
        for (auto& fn : m_running) {
            try {
                fn();
            } catch (const std::exception& e) {
                Log::Error(std::string("a posted call failed: ") + e.what());
            }
        }
        m_running.clear();
    }
    // Whatever woke since the last frame's render (end-of-frame work, scene loads and pause
    // handlers between frames) starts before the UI hit-tests this frame's presses.
    RunPendingStarts();
    for (System* s : m_systems) s->OnFrameBegin(*this);
    RunPendingStarts();

    // Fixed steps catch scaled time up in whole steps.
    float frameDelta = m_time.deltaTime;
    // What does not fill a whole step is carried over: with 0.02 s steps and nothing left over, a
    // 0.05 s frame runs two steps and keeps 0.01.
    m_fixedAccumulator += frameDelta;
    int steps = 0;
    // With the default values this is 0.3333 / 0.02 + 0.5 = 17.17, cut to 17 steps.
    int maxSteps = std::max(1, static_cast<int>(m_time.maximumDeltaTime / m_time.fixedDeltaTime + 0.5f));
    // The small tolerance keeps float rounding from putting off a step that is due.
    while (m_time.fixedDeltaTime > 0 && m_fixedAccumulator + 1e-7 >= m_time.fixedDeltaTime && steps < maxSteps) {
        m_time.inFixedStep = true;
        // Code in a fixed step sees the step length as deltaTime; the frame's own value is put
        // back after each step.
        m_time.deltaTime = m_time.fixedDeltaTime;
        m_time.fixedTime += m_time.fixedDeltaTime;
        ForEachInPass(kFixedUpdatePass, "FixedUpdate", [](Component& c) { c.FixedUpdate(); });
        for (System* s : m_systems) s->OnFixedStep(*this, m_time.fixedDeltaTime);
        m_fixedAccumulator -= m_time.fixedDeltaTime;
        ++steps;
        m_time.inFixedStep = false;
        m_time.deltaTime = frameDelta;
        RunPendingStarts();
    }
    // Drops the backlog once the cap is hit, so one slow frame does not load the following ones.
    // At time scale 3 a capped frame adds 1.0 s: 17 steps use 0.34 and the remaining 0.66 is
    // discarded.
    if (steps == maxSteps && m_fixedAccumulator > m_time.fixedDeltaTime) m_fixedAccumulator = 0;

    RunPendingStarts();
    ForEachInPass(kUpdatePass, "Update", [](Component& c) { c.Update(); });
    RunRoutines(false);
    for (System* s : m_systems) s->OnUpdate(*this);
    ForEachInPass(kLateUpdatePass, "LateUpdate", [](Component& c) { c.LateUpdate(); });
    for (System* s : m_systems) s->OnLateUpdate(*this);
    // Components woken during the updates (a screen shown by a click, a routine or an animation
    // callback) start before they are first drawn; their first Update is the next frame's.
    RunPendingStarts();
    for (System* s : m_systems) s->OnRender(*this);
    // Resumes only routines waiting for the end of the frame, after the systems have rendered.
    RunRoutines(true);
    for (System* s : m_systems) s->OnFrameEnd(*this);
    if (!m_delayedDestroys.empty()) {
        // Destroy only adds to m_destroyQueue, so calling it inside remove_if does not touch the
        // list being filtered. What is due here is destroyed by ProcessDestroys in this same
        // frame.
        auto due = std::remove_if(m_delayedDestroys.begin(), m_delayedDestroys.end(), [this](DelayedDestroy& d) {
            Object* o = d.object.Get();
            if (!o || o->IsDestroyPending()) return true;
            if (m_time.time + 1e-6 < d.due) return false;
            Destroy(o);
            return true;
        });
        m_delayedDestroys.erase(due, m_delayedDestroys.end());
    }
    ProcessDestroys();

    // If no world was current before, this one stays current after its first step.
    g_current = previous ? previous : this;
}

void World::SendApplicationPause(bool paused) {
    // While the depth is above zero, AfterApplicationEvent holds work back, so it runs only after
    // the systems and components have been told.
    ++m_applicationEventDepth;
    for (System* s : m_systems) s->OnApplicationPause(*this, paused);
    for (size_t i = 0; i < m_behaviours.size(); ++i)
        if (Component* c = m_behaviours[i]) Guard(c, "OnApplicationPause", [&] { c->OnApplicationPause(paused); });
    --m_applicationEventDepth;
    RunAfterApplicationEvent();
}

// Runs work at once, or after the application event that is being delivered. An empty function is
// ignored.
void World::AfterApplicationEvent(std::function<void()> work) {
    if (!work) return;
    if (m_applicationEventDepth > 0) {
        m_afterApplicationEvent.push_back(std::move(work));
        return;
    }
    work();
}

void World::RunAfterApplicationEvent() {
    if (m_applicationEventDepth > 0) return;
    // Work queued by this work runs after it, in order.
    for (size_t i = 0; i < m_afterApplicationEvent.size(); ++i) {
        // Moved out so that the function stays alive if the list grows or is cleared during the
        // call.
        std::function<void()> work = std::move(m_afterApplicationEvent[i]);
        try {
            work();
        } catch (const std::exception& e) {
            Log::Error(std::string("after an application event: ") + e.what());
        }
    }
    m_afterApplicationEvent.clear();
}

// Does not raise the event depth, so work passed to AfterApplicationEvent by a focus handler runs
// at once unless another event is being delivered.
void World::SendApplicationFocus(bool focused) {
    for (size_t i = 0; i < m_behaviours.size(); ++i)
        if (Component* c = m_behaviours[i]) Guard(c, "OnApplicationFocus", [&] { c->OnApplicationFocus(focused); });
}

void World::SendApplicationQuit() {
    // Set before the handlers run, so they already see the world as quitting.
    m_quitting = true;
    ++m_applicationEventDepth;
    for (size_t i = 0; i < m_behaviours.size(); ++i)
        if (Component* c = m_behaviours[i]) Guard(c, "OnApplicationQuit", [&] { c->OnApplicationQuit(); });
    --m_applicationEventDepth;
    RunAfterApplicationEvent();
}

// Systems are called in the order they were added; adding one twice has no effect.
void World::AddSystem(System* system) {
    if (std::find(m_systems.begin(), m_systems.end(), system) == m_systems.end()) m_systems.push_back(system);
}
void World::RemoveSystem(System* system) {
    m_systems.erase(std::remove(m_systems.begin(), m_systems.end(), system), m_systems.end());
}

// ---- routines ----

RoutineHandle World::StartRoutine(Component& owner, Routine routine) {
    if (!routine.Valid() || owner.IsDestroyPending()) return {};
    // The component must have received OnEnable and not yet OnDisable; otherwise the routine is
    // discarded and the empty handle returned.
    if (!owner.m_enabledNotified) {
        Log::Warning("StartRoutine on " + owner.Name() + ": the component is not active; the routine does not run");
        return {};
    }
    auto entry = std::make_unique<RoutineEntry>();
    entry->id = m_nextRoutineId++;
    entry->owner = Ref<Component>(&owner);
    entry->routine = std::move(routine);
    // The promise points back to its entry so that a wait inside the coroutine can record itself
    // there. Nested routines copy this pointer when they are awaited.
    entry->routine.handle().promise().entry = entry.get();
    entry->current = entry->routine.handle();
    RoutineEntry* raw = entry.get();
    // Listed before its first run, so that stopping the owner's routines from inside that run
    // finds it too.
    m_routines.push_back(std::move(entry));
    RoutineHandle handle{raw->id};
    ResumeRoutine(*raw);
    return handle;
}

// Continues a routine until its next wait or its end. It resumes the innermost suspended
// coroutine, while completion and errors are read from the outermost one: a nested error is
// rethrown into its caller and reaches the top only if nobody catches it.
void World::ResumeRoutine(RoutineEntry& entry) {
    // While set, CompactRoutines will not free the frame that is executing, even if the routine
    // stops itself.
    entry.running = true;
    entry.wait.kind = RoutineWait::Kind::None;
    coro::coroutine_handle<> h = entry.current;
    h.resume();
    entry.running = false;
    auto top = entry.routine.handle();
    if (top.done()) {
        entry.done = true;
        m_routinesNeedCompaction = true;
        if (top.promise().error) {
            Component* owner = entry.owner.Get();
            try {
                std::rethrow_exception(top.promise().error);
            } catch (const std::exception& e) {
                Log::Error(std::string("exception in ") + (owner ? owner->Name() : std::string("?")) + " (" +
                           (owner ? Demangled(*owner) : std::string("?")) + ").routine: " + e.what());
            } catch (...) {
                Log::Error(std::string("unknown exception in routine of ") + (owner ? owner->Name() : "?"));
            }
        }
    }
}

// Walks the routines and resumes those whose wait has ended. Routines started during the walk are
// appended and visited too, but a timed or next-frame wait they began this frame is skipped.
void World::RunRoutines(bool endOfFrame) {
    uint64_t frame = m_time.frameCount;
    for (size_t i = 0; i < m_routines.size(); ++i) {
        RoutineEntry& e = *m_routines[i];
        if (e.done || e.stopped || e.running) continue;
        // The owner no longer exists, so the routine must not run again.
        if (!e.owner) {
            e.stopped = true;
            m_routinesNeedCompaction = true;
            continue;
        }
        RoutineWait& w = e.wait;
        bool ready = false;
        if (endOfFrame) {
            // The starting frame is not compared here, so a wait begun earlier in this frame ends
            // now.
            ready = w.kind == RoutineWait::Kind::EndOfFrame;
        } else {
            // A wait begun in frame 10 is first counted in frame 11, so the rest of the frame it
            // began in takes nothing off its time.
            if (w.sinceFrame == frame) continue;  // waits begun this frame count from the next
            switch (w.kind) {
                case RoutineWait::Kind::None:
                case RoutineWait::Kind::NextFrame: ready = true; break;
                case RoutineWait::Kind::EndOfFrame: break;
                case RoutineWait::Kind::ScaledSeconds:
                    w.remaining -= m_time.deltaTime;
                    ready = w.remaining <= kWaitTolerance;
                    break;
                case RoutineWait::Kind::RealSeconds:
                    w.remaining -= m_time.unscaledDeltaTime;
                    ready = w.remaining <= kWaitTolerance;
                    break;
                // An empty predicate ends the wait at once, here and for While, instead of
                // blocking the routine forever.
                case RoutineWait::Kind::Until: ready = !w.predicate || w.predicate(); break;
                case RoutineWait::Kind::While: ready = !w.predicate || !w.predicate(); break;
            }
        }
        if (ready) ResumeRoutine(*m_routines[i]);
    }
    CompactRoutines();
}

void World::CompactRoutines() {
    if (!m_routinesNeedCompaction) return;
    m_routinesNeedCompaction = false;
    // Moving the finished entries out first: destroying a frame may run destructors that start
    // or stop other routines.
    // The list is kept between compactions so that ending a routine allocates nothing.
    std::vector<std::unique_ptr<RoutineEntry>> finished;
    // Borrows the spare buffer kept from an earlier compaction; the swap at the end gives back the
    // larger of the two.
    finished.swap(m_finishedRoutines);
    auto keep = m_routines.begin();
    for (auto it = m_routines.begin(); it != m_routines.end(); ++it) {
        // Survivors slide forward in their order. Until the first removal an entry is moved onto
        // itself, which unique_ptr allows.
        if (((*it)->done || (*it)->stopped) && !(*it)->running) finished.push_back(std::move(*it));
        else *keep++ = std::move(*it);
    }
    m_routines.erase(keep, m_routines.end());
    // The coroutine frames are destroyed here, when m_routines is consistent again.
    finished.clear();
    if (finished.capacity() > m_finishedRoutines.capacity()) finished.swap(m_finishedRoutines);
}

// Only marks the routine; its frame is freed by the next compaction, so a routine may stop itself.
// Ids come from a counter, so an id whose routine is gone matches nothing.
void World::StopRoutine(RoutineHandle handle) {
    if (!handle) return;
    for (auto& e : m_routines)
        if (e->id == handle.id) {
            e->stopped = true;
            m_routinesNeedCompaction = true;
        }
}

void World::StopAllRoutines(const Component& owner) {
    for (auto& e : m_routines)
        if (e->owner.Get() == &owner) {
            e->stopped = true;
            m_routinesNeedCompaction = true;
        }
}

size_t World::RoutineCount() const {
    size_t n = 0;
    for (const auto& e : m_routines)
        if (!e->done && !e->stopped) ++n;
    return n;
}

// ---- destruction ----

void World::NotifyDestroy(Component& c) {
    // Each flag is cleared before its callback, so a second notification repeats neither OnDisable
    // nor OnDestroy. A component that never woke gets neither, but the systems are still told
    // about it.
    if (c.m_enabledNotified) {
        c.m_enabledNotified = false;
        Guard(&c, "OnDisable", [&] { c.OnDisable(); });
    }
    StopAllRoutines(c);
    if (c.m_awake) {
        c.m_awake = false;
        Guard(&c, "OnDestroy", [&] { c.OnDestroy(); });
    }
    for (System* s : m_systems) s->OnComponentDestroyed(c);
}

void World::NotifyDestroy(GameObject& o) {
    // Marked before the callbacks, so a Destroy of this object from one of them is ignored.
    // Parents are notified before their children.
    o.m_destroyPending = true;
    for (size_t i = 0; i < o.m_components.size(); ++i) NotifyDestroy(*o.m_components[i]);
    for (size_t i = 0; i < o.m_children.size(); ++i) NotifyDestroy(*o.m_children[i]);
}

// Removes the world's raw pointers to a component, leaving holes; it frees nothing. The slot is
// checked first because the index may belong to another world's list.
void World::Release(Component& c) {
    if (c.m_behaviourIndex >= 0 && static_cast<size_t>(c.m_behaviourIndex) < m_behaviours.size() &&
        m_behaviours[static_cast<size_t>(c.m_behaviourIndex)] == &c) {
        m_behaviours[static_cast<size_t>(c.m_behaviourIndex)] = nullptr;
        ++m_nullBehaviours;
    }
    c.m_behaviourIndex = -1;
    for (int pass = 0; pass < 3; ++pass) LeavePass(c, pass);
}

// Destroys an object and its subtree within the call. Every component is notified before the first
// one is freed, so callbacks can still reach their siblings and children.
void World::DestroyNow(GameObject& o) {
    NotifyDestroy(o);
    // Routine frames may refer to the components; free them before the components go.
    CompactRoutines();
    std::vector<GameObject*> stack{&o};
    while (!stack.empty()) {
        GameObject* cur = stack.back();
        stack.pop_back();
        for (auto& c : cur->m_components) Release(*c);
        for (auto& child : cur->m_children) stack.push_back(child.get());
    }
    std::vector<std::unique_ptr<GameObject>>& list = o.m_parent ? o.m_parent->m_children : m_roots;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &o; });
    if (it != list.end()) {
        // Ownership leaves the list before the object is destroyed, so destructors see a list
        // without a half-dead entry.
        std::unique_ptr<GameObject> owned = std::move(*it);
        list.erase(it);
        owned.reset();
    }
}

void World::ProcessDestroys() {
    m_inDestroyPhase = true;
    // OnDestroy may destroy more; keep going until the queue is empty.
    for (int round = 0; !m_destroyQueue.empty() && round < 64; ++round) {
        std::vector<Ref<Object>> queue;
        queue.swap(m_destroyQueue);
        for (const Ref<Object>& ref : queue) {
            // Empty when something earlier in the queue, such as its parent, already took the
            // object with it.
            Object* obj = ref.Get();
            if (!obj) continue;
            if (auto* o = dynamic_cast<GameObject*>(obj)) {
                DestroyNow(*o);
            } else if (auto* c = dynamic_cast<Component*>(obj)) {
                DestroyImmediate(c);
            } else {
                Log::Warning("Destroy: '" + obj->Name() + "' is not a scene object; ignored");
            }
        }
    }
    m_inDestroyPhase = false;
    CompactRoutines();
    CompactBehaviours();
}

void World::CompactBehaviours() {
    // Cheap to leave holes; compact once they make up a good share of the list.
    // A scene unloaded from an Update must not shift the entries of the pass that is running.
    for (int pass = 0; pass < 3 && m_passDepth == 0; ++pass) {
        std::vector<Component*>& list = m_passes[pass];
        // Compacts from a quarter of holes upward: in a list of 100 entries, 24 holes stay and 25
        // are closed up.
        if (m_passHoles[pass] == 0 || m_passHoles[pass] * 4 < list.size()) continue;
        size_t out = 0;
        for (Component* c : list)
            if (c) {
                // The stored slot must follow the move, or LeavePass would no longer find the
                // component.
                c->m_passIndex[pass] = static_cast<int>(out);
                list[out++] = c;
            }
        list.resize(out);
        m_passHoles[pass] = 0;
    }
    if (m_nullBehaviours == 0 || m_nullBehaviours * 4 < m_behaviours.size()) return;
    size_t out = 0;
    for (size_t i = 0; i < m_behaviours.size(); ++i) {
        if (Component* c = m_behaviours[i]) {
            c->m_behaviourIndex = static_cast<int>(out);
            m_behaviours[out++] = c;
        }
    }
    m_behaviours.resize(out);
    m_nullBehaviours = 0;
}

// The free functions act on the current world and do nothing when there is none.
void Destroy(Object* object) {
    if (World* w = World::Current()) w->Destroy(object);
}
void Destroy(Object* object, float delay) {
    if (World* w = World::Current()) w->Destroy(object, delay);
}
void DestroyImmediate(Component* component) {
    if (World* w = World::Current()) w->DestroyImmediate(component);
}
void DontDestroyOnLoad(GameObject* object) {
    if (World* w = World::Current()) w->DontDestroyOnLoad(object);
}

// ---- routine waits ----

namespace detail {
// Records what a suspending coroutine waits for; RunRoutines reads it later. Without an entry
// nothing is recorded, as the world is not running that coroutine.
void SetWait(RoutineEntry* entry, coro::coroutine_handle<> h, RoutineWait::Kind kind, double seconds,
             std::function<bool()> predicate) {
    if (!entry) return;
    // This may be a nested routine, and the next resume must go to it rather than to the outermost
    // one.
    entry->current = h;
    entry->wait.kind = kind;
    entry->wait.remaining = seconds;
    entry->wait.predicate = std::move(predicate);
    World* w = World::Current();
    entry->wait.sinceFrame = w ? w->Time().frameCount : 0;
}
}  // namespace detail

// Runs when a routine ends. Returning the caller's handle continues the caller directly; an
// outermost routine has none, and the no-op handle returns control to ResumeRoutine.
coro::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    promise_type& p = h.promise();
    if (p.parent) {
        // The finished frame must not be resumed again, so the entry points to the caller before
        // it continues.
        if (p.entry) p.entry->current = p.parent;
        return p.parent;
    }
    return coro::noop_coroutine();
}

}  // namespace eng
