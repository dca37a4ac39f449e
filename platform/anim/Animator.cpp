/*
 * Binds the curves of a controller's clips to components found from the animator's object, then
 * turns elapsed time into property writes and event calls. Update checks the binding, advances the
 * current state's time, writes the pose, fires the events in the window just passed and may go on
 * into following states within the same call. Setters and event methods can run code that plays
 * another state, binds again or destroys the animator, so the steps around them compare
 * m_stateSerial, m_bindGeneration or a Ref to the animator before continuing. m_resetOnEnable
 * decides whether enabling starts the default state or keeps a played one.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/AnimationProperties.h"
#include "platform/anim/AnimationSystem.h"
#include "platform/content/Reflection.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"

namespace eng {

ENG_ENUM(AnimatorUpdateMode, Normal, UnscaledTime)

namespace {
// Bounds the states one update may pass through (a ring of zero-length states would not end).
constexpr int kMaxHops = 16;
// Bounds the loops of a looping clip whose events one update replays.
constexpr int64_t kMaxEventLoops = 10000;

std::string ClipName(const AnimationClip& clip) {
    return clip.ResourcePath().empty() ? "'" + clip.Name() + "'" : "'" + clip.ResourcePath() + "'";
}

std::string Describe(const Animator& a) { return "Animator on '" + a.GetGameObject().Path() + "'"; }
}  // namespace

// Accepts the plain state name as well as the one prefixed with "Base Layer.". Play and HasState
// are narrower: they look up the hash of the plain name only.
bool AnimatorStateInfo::IsName(std::string_view name) const {
    const int hash = Animator::StringToHash(name);
    return hash == shortNameHash || hash == fullPathHash;
}

int Animator::StringToHash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) {
        // The cast keeps bytes above 127 from being sign-extended into the upper bits. The product
        // wraps modulo 2^32, and the signed result is often negative: "a" gives -468965076. A
        // negative hash is therefore an ordinary value, not an error mark.
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

void Animator::Reflect(TypeBuilder<Animator>& t) {
    t.Field("m_controller", &Animator::m_controller)
        .Field("m_updateMode", &Animator::m_updateMode)
        .Field("m_speed", &Animator::m_speed)
        .Method("Rebind", &Animator::Rebind);
    // Bound calls (a button's press) can play a state by name.
    MethodInfo play;
    play.name = "Play";
    // One entry serves both overloads of Play: the type held by the argument picks lookup by name
    // or by hash, and layer and start time keep their defaults.
    play.invoke = [](Object& o, const MethodArgument& arg) {
        auto& animator = static_cast<Animator&>(o);
        if (auto* name = std::get_if<std::string>(&arg)) animator.Play(*name);
        else if (auto* hash = std::get_if<int>(&arg)) animator.Play(*hash);
        else Log::Error("bound call of Play: the argument is not a state name or hash");
    };
    t.Type().AddMethod(std::move(play));
}

Animator::Animator() = default;

Animator::~Animator() { AnimationSystem::Unregister(*this); }

void Animator::SetController(AnimatorController* controller) {
    m_controller = controller;
    EnsureBound();
}

const AnimatorController::State* Animator::CurrentState() const {
    if (m_state < 0) return nullptr;
    AnimatorController* ctrl = m_controller.Get();
    // m_state is an index into the list of the bound controller. Until EnsureBound has caught up
    // with a changed m_controller, that index means nothing in the new list, so no state is
    // reported.
    if (!ctrl || ctrl != m_boundController.Get()) return nullptr;
    const auto& states = ctrl->States();
    return static_cast<size_t>(m_state) < states.size() ? &states[m_state] : nullptr;
}

const std::string& Animator::CurrentStateName() const {
    static const std::string none;
    const AnimatorController::State* s = CurrentState();
    return s ? s->name : none;
}

void Animator::EnsureBound() {
    AnimatorController* ctrl = m_controller.Get();
    const bool otherController = ctrl != m_boundController.Get();
    // Bind sizes m_boundStates to the controller's list even for states without a clip, so a
    // differing count shows that states were added or removed since.
    if (!m_bindDirty && !otherController && (!ctrl || ctrl->States().size() == m_boundStates.size())) return;
    // The first binding is no restart: m_state is still -1 and m_resetOnEnable still true, so
    // OnEnable starts the default state. A rebinding for the same controller keeps the current
    // state and its time.
    const bool restart = m_everBound && otherController;
    Bind();
    if (restart) {
        m_state = -1;
        if (IsActiveAndEnabled()) StartDefaultState();
        else m_resetOnEnable = true;
    }
}

// Rebuilds m_bound as one flat array in which each state owns the range first to first + count.
// Raising m_bindGeneration tells an EvaluatePose further up the call stack that its indices are
// stale.
void Animator::Bind() {
    m_bindDirty = false;
    m_everBound = true;
    ++m_bindGeneration;
    m_bound.clear();
    m_boundStates.clear();
    AnimatorController* ctrl = m_controller.Get();
    m_boundController = ctrl;
    if (!ctrl) return;
    const auto& states = ctrl->States();
    // Sized before the loop, so the reference bs stays valid while m_bound grows.
    m_boundStates.resize(states.size());
    std::vector<const AnimationClip*> reported;
    for (size_t i = 0; i < states.size(); ++i) {
        BoundState& bs = m_boundStates[i];
        bs.first = static_cast<uint32_t>(m_bound.size());
        bs.fullPathHash = StringToHash("Base Layer." + states[i].name);
        const AnimationClip* clip = states[i].clip.Get();
        if (!clip) continue;
        // A clip shared by several states is bound for each, but reported once.
        const bool report = std::find(reported.begin(), reported.end(), clip) == reported.end();
        if (report) reported.push_back(clip);
        for (const AnimationClip::Curve& c : clip->Curves()) {
            if (!c.binding.property) continue;
            Transform* at = GetTransform().Find(c.path);
            if (!at) {
                if (report)
                    Log::Warning(Describe(*this) + ": clip " + ClipName(*clip) + ": no object '" + c.path +
                                 "' below it (the curve of " + c.property + " is left out)");
                continue;
            }
            Component* target = nullptr;
            // Targets are stored as components, so curves of the GameObject type are bound through
            // the object's Transform.
            if (c.type == "Transform" || c.type == "GameObject") target = at;
            else if (const TypeInfo* type = TypeRegistry::Find(c.type))
                target = at->GetGameObject().GetComponent(*type);
            if (!target) {
                if (report)
                    Log::Warning(Describe(*this) + ": clip " + ClipName(*clip) + ": no " + c.type + " on '" +
                                 at->GetGameObject().Path() + "' (the curve of " + c.property + " is left out)");
                continue;
            }
            BoundProperty* bp = nullptr;
            // Curves for separate channels of one property share an entry, so the property is set
            // once per pose. The search starts at this state's first entry, which keeps the
            // entries of different states apart.
            for (size_t k = bs.first; k < m_bound.size(); ++k)
                if (m_bound[k].target.Get() == target && m_bound[k].property == c.binding.property) bp = &m_bound[k];
            if (!bp) {
                bp = &m_bound.emplace_back();
                bp->target = target;
                bp->property = c.binding.property;
            }
            for (size_t k = 0; k < c.channels.size(); ++k) {
                // A curve with firstChannel 1 and a single channel fills curves[1] and sets mask
                // bit 2. If two curves cover the same channel, the later one replaces the earlier.
                const int channel = c.firstChannel + static_cast<int>(k);
                if (channel >= 4) break;
                bp->curves[channel] = &c.channels[k];
                bp->mask |= 1u << channel;
            }
        }
        bs.count = static_cast<uint32_t>(m_bound.size()) - bs.first;
    }
}

// Every state entry comes through here, including a replay of the current state. The new serial
// stops an update or event pass still running for the previous entry, and clearing m_resetOnEnable
// lets a state played while disabled survive the next OnEnable.
void Animator::EnterState(int index, double time, bool inclusive) {
    m_state = index;
    m_time = time;
    m_eventFrom = time;
    m_eventInclusive = inclusive;
    ++m_stateSerial;
    m_resetOnEnable = false;
}

void Animator::StartDefaultState() {
    AnimatorController* ctrl = m_controller.Get();
    const int index = ctrl ? ctrl->DefaultState() : -1;
    m_resetOnEnable = false;
    if (index < 0) {
        m_state = -1;
        return;
    }
    EnterState(index, 0, true);
    EvaluatePose();
}

// Shared end of both Play overloads, which have already bound the controller and made sure it
// exists; a non-negative index therefore implies a usable ctrl. The text in what is used only for
// the warning.
bool Animator::PlayIndex(int index, int layer, float normalizedTime, const char* what) {
    AnimatorController* ctrl = m_controller.Get();
    if (index < 0) {
        Log::Warning(Describe(*this) + ": Play: no state " + what +
                     (ctrl ? " in '" + ctrl->Name() + "'" : std::string()));
        return false;
    }
    const AnimationClip* clip = ctrl->States()[index].clip.Get();
    const double length = clip ? clip->Length() : 0.0;
    double time = 0;
    bool inclusive = true;
    if (!std::isfinite(normalizedTime)) {
        // Keeps going where it is without firing the events at this time again.
        if (index == m_state && CurrentState()) {
            time = m_time;
            inclusive = false;
        }
    } else if (length > 0) {
        // The value is not wrapped or clamped here: 2.5 on a 2 s clip gives 5 s, which
        // EvaluatePose shows as 1 s if the clip loops and as its last frame if not.
        time = static_cast<double>(normalizedTime) * length;
    }
    (void)layer;
    EnterState(index, time, inclusive);
    // An inactive animator only records the state; OnEnable writes the pose later.
    if (IsActiveAndEnabled()) EvaluatePose();
    return true;
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    if (layer != -1 && layer != 0) {
        Log::Warning(Describe(*this) + ": Play: no layer " + std::to_string(layer) + " (there is only layer 0)");
        return;
    }
    EnsureBound();
    AnimatorController* ctrl = m_controller.Get();
    if (!ctrl) {
        Log::Warning(Describe(*this) + ": Play('" + std::string(stateName) + "'): the animator has no controller");
        return;
    }
    const std::string what = "'" + std::string(stateName) + "'";
    PlayIndex(ctrl->FindState(StringToHash(stateName)), layer, normalizedTime, what.c_str());
}

void Animator::Play(int stateNameHash, int layer, float normalizedTime) {
    if (layer != -1 && layer != 0) {
        Log::Warning(Describe(*this) + ": Play: no layer " + std::to_string(layer) + " (there is only layer 0)");
        return;
    }
    EnsureBound();
    AnimatorController* ctrl = m_controller.Get();
    if (!ctrl) {
        Log::Warning(Describe(*this) + ": Play(" + std::to_string(stateNameHash) + "): the animator has no controller");
        return;
    }
    const std::string what = "with hash " + std::to_string(stateNameHash);
    PlayIndex(ctrl->FindState(stateNameHash), layer, normalizedTime, what.c_str());
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    AnimatorStateInfo info;
    if (layer != 0 && layer != -1) return info;
    const AnimatorController::State* s = CurrentState();
    if (!s) return info;
    info.shortNameHash = s->nameHash;
    info.fullPathHash = static_cast<size_t>(m_state) < m_boundStates.size() ? m_boundStates[m_state].fullPathHash
                                                                            : StringToHash("Base Layer." + s->name);
    info.speed = s->speed;
    if (const AnimationClip* clip = s->clip.Get()) {
        info.length = clip->Length();
        info.loop = clip->Loop();
    }
    // Without a length there is nothing to divide by, so the state counts as finished, and code
    // waiting for a value of 1 doesn't wait forever.
    info.normalizedTime = info.length > 0 ? static_cast<float>(m_time / info.length) : 1.0f;
    return info;
}

bool Animator::HasState(int layer, int stateNameHash) const {
    if (layer != 0 && layer != -1) return false;
    const AnimatorController* ctrl = m_controller.Get();
    return ctrl && ctrl->FindState(stateNameHash) >= 0;
}

void Animator::Rebind() {
    Bind();
    m_state = -1;
    if (IsActiveAndEnabled()) StartDefaultState();
    else m_resetOnEnable = true;
}

void Animator::OnEnable() {
    AnimationSystem::Register(*this);
    EnsureBound();
    // The flag is false here when a state was played after the last disable; its time is kept and
    // only its pose is written.
    if (m_resetOnEnable) StartDefaultState();
    else EvaluatePose();
}

void Animator::OnDisable() {
    AnimationSystem::Unregister(*this);
    m_resetOnEnable = true;
}

// Samples each curve of the current state at the clip time and passes the values to the property
// setters. Having no state or clip is not a failure; false means the animator itself is gone.
bool Animator::EvaluatePose() {
    const AnimatorController::State* s = CurrentState();
    if (!s || static_cast<size_t>(m_state) >= m_boundStates.size()) return true;
    const AnimationClip* clip = s->clip.Get();
    if (!clip) return true;
    // Taken by value because a setter may cause a new binding, which rebuilds m_boundStates.
    const BoundState bs = m_boundStates[m_state];
    const double length = clip->Length();
    double t = 0;
    if (length > 0) {
        if (clip->Loop()) {
            // fmod keeps the sign of m_time: -0.5 s in a 2 s loop gives -0.5, which the next line
            // turns into 1.5. At exactly 2 s the result is 0, the first frame.
            t = std::fmod(m_time, length);
            if (t < 0) t += length;
        } else {
            t = std::clamp(m_time, 0.0, length);
        }
    }
    const float clipTime = static_cast<float>(t);
    const Ref<Animator> self(this);
    const uint32_t generation = m_bindGeneration;
    const uint32_t serial = m_stateSerial;
    for (uint32_t i = bs.first; i < bs.first + bs.count; ++i) {
        BoundProperty& bp = m_bound[i];
        Component* target = bp.target.Get();
        if (!target) continue;
        const AnimatedProperty& p = *bp.property;
        // For a property of 3 channels this is binary 111; a mask of 010 then makes the property
        // partial, and channels 0 and 2 have to come from somewhere other than a curve.
        const unsigned all = (1u << p.channels) - 1;
        const bool partial = (bp.mask & all) != all;
        float v[4] = {0, 0, 0, 0};
        if (partial) {
            // Channels without a curve keep their value. What this animator wrote last is
            // trusted over what the getter returns when nothing else has changed the property
            // since: Euler angles read back from a rotation need not be the ones written.
            if (p.get) p.get(*target, v);
            if (bp.hasWritten && std::equal(v, v + p.channels, bp.readBack)) std::copy(bp.written, bp.written + 4, v);
        }
        for (int ch = 0; ch < p.channels; ++ch)
            if (bp.mask & (1u << ch)) v[ch] = bp.curves[ch]->Evaluate(clipTime);
        if (p.set) p.set(*target, v);
        // The setter may have run arbitrary code (activating objects wakes their components).
        if (!self) return false;
        // After a new binding, i points into a different array; after a state change, the rest of
        // this pose would overwrite the new one.
        if (generation != m_bindGeneration || serial != m_stateSerial) return true;
        if (partial) {
            BoundProperty& again = m_bound[i];
            std::copy(v, v + 4, again.written);
            // Keeps what the getter makes of the written values. If a curve on x writes (100, 0,
            // 0) and the getter returns the equal rotation (80, 180, 180), the next pose
            // recognizes that reading and starts from (100, 0, 0) again, rather than mixing a new
            // x with the other two angles.
            if (Component* still = again.target.Get(); still && p.get) p.get(*still, again.readBack);
            again.hasWritten = true;
        }
    }
    return true;
}

bool Animator::FireEvents(double to) {
    const AnimatorController::State* s = CurrentState();
    if (!s) return false;
    const AnimationClip* clip = s->clip.Get();
    const double from = m_eventFrom;
    const bool inclusive = m_eventInclusive;
    // The window is closed before any method is called, so an Update made from an event method
    // starts after it instead of firing the same events again, and the values set by a Play are
    // not overwritten afterwards.
    m_eventFrom = to;
    m_eventInclusive = false;
    // In reverse playback the window still moves back with the time, so events passed that way
    // fire when the clip runs forward over them again.
    if (!clip || clip->Events().empty() || to < from) return true;
    const double length = clip->Length();
    const Ref<Animator> self(this);
    const Ref<AnimationClip> clipRef(clip);
    const uint32_t serial = m_stateSerial;
    const auto& events = clip->Events();
    // False when the animator is gone, another state was entered or the clip was unloaded.
    auto stillHere = [&] { return self && m_stateSerial == serial && clipRef; };
    const bool loops = clip->Loop() && length > 0;
    int64_t firstLoop = 0, lastLoop = 0;
    double end = to;
    if (loops) {
        // With a 2 s clip and a window from 1.5 to 4.5, loops 0 to 2 are visited, and an event at
        // 0.5 fires at 2.5 and 4.5. floor is needed for negative times, where a plain cast would
        // round -0.25 to loop 0 instead of -1.
        firstLoop = static_cast<int64_t>(std::floor(from / length));
        lastLoop = static_cast<int64_t>(std::floor(to / length));
        if (lastLoop - firstLoop > kMaxEventLoops) firstLoop = lastLoop - kMaxEventLoops;
    } else {
        end = std::min(to, std::max(length, 0.0));
    }
    for (int64_t loop = firstLoop; loop <= lastLoop; ++loop) {
        const double base = static_cast<double>(loop) * length;
        for (size_t i = 0; i < events.size(); ++i) {
            // An event placed beyond the clip's end counts as being at the end; otherwise a clip
            // that does not loop would never reach it.
            const double at = base + std::min(static_cast<double>(events[i].time), std::max(length, 0.0));
            if (at < from || (at == from && !inclusive)) continue;
            // Leaving the loop here relies on the events being sorted by time.
            if (at > end) break;
            // When only the clip has gone, the result is still true, and Update may go on to the
            // next state.
            if (!Dispatch(*clip, events[i]) || !stillHere()) return self && m_stateSerial == serial;
        }
    }
    return true;
}

bool Animator::Dispatch(const AnimationClip& clip, const AnimationClip::AnimEvent& e) {
    const Ref<Animator> self(this);
    const Ref<AnimationClip> clipRef(&clip);
    GameObject& object = GetGameObject();
    bool received = false;
    // The list is read again in each round because a called method can add or remove components. A
    // method that plays another state doesn't keep the remaining components from receiving this
    // event.
    for (size_t i = 0; i < object.Components().size(); ++i) {
        Component* c = object.Components()[i].get();
        if (c->IsDestroyPending()) continue;
        const MethodInfo* method = c->GetType().FindMethod(e.method);
        if (!method) continue;
        // Set before the call, so a method that throws is logged as an exception and not also as
        // missing.
        received = true;
        try {
            method->invoke(*c, e.arg);
        } catch (const std::exception& ex) {
            Log::Error("exception in " + c->Name() + " (" + c->TypeName() + ")." + e.method +
                       " (animation event): " + ex.what());
        } catch (...) {
            Log::Error("unknown exception in " + c->Name() + "." + e.method + " (animation event)");
        }
        if (!self || !clipRef) return false;
    }
    if (!received)
        Log::Warning(Describe(*this) + ": clip " + ClipName(clip) + ": no component has a method '" + e.method +
                     "' for the event at " + std::to_string(e.time) + " s");
    return true;
}

void Animator::Update(float deltaTime) {
    EnsureBound();
    if (!CurrentState()) return;
    const Ref<Animator> self(this);
    // A negative or non-finite delta counts as 0. Such an update still writes the pose and can
    // fire an event at the state's start time.
    double remaining = std::isfinite(deltaTime) && deltaTime > 0 ? deltaTime : 0.0;
    for (int hop = 0;; ++hop) {
        const AnimatorController::State* s = CurrentState();
        if (!s) return;
        const AnimationClip* clip = s->clip.Get();
        const double length = clip ? clip->Length() : 0.0;
        const bool loop = clip && clip->Loop();
        const double speed = static_cast<double>(s->speed) * m_speed;
        double t1 = m_time + remaining * speed;
        if (!loop && t1 < 0) t1 = 0;
        const int next = s->nextIndex;
        // A state of positive length is left only when playing forward, so one stopped at its end
        // stays there. A state of zero length moves on at any speed. After 16 moves in one call
        // the current state keeps t1, and moving on is left to a later update.
        const bool moveOn = !loop && next >= 0 && t1 >= length && (speed > 0 || length <= 0) && hop < kMaxHops;
        const uint32_t serial = m_stateSerial;
        // Stopping exactly at the end lets the last frame be written and the events at the end
        // fire before the next state takes over.
        m_time = moveOn ? length : t1;
        if (!EvaluatePose()) return;
        if (serial != m_stateSerial) return;  // a property's setter played another state
        if (!FireEvents(m_time) || !self) return;
        if (!moveOn) return;
        // Dividing by the speed turns leftover clip time back into frame time, since the next
        // state may have another speed. From 0.9 s in a 1 s clip at speed 2, a frame of 0.3 s
        // gives t1 = 1.5 and leaves 0.25 s.
        remaining = speed > 0 ? (t1 - length) / speed : 0.0;
        AnimatorController* ctrl = m_controller.Get();
        if (!ctrl || static_cast<size_t>(next) >= ctrl->States().size()) return;
        EnterState(next, 0, true);
    }
}

ENG_DEFINE_TYPE(Animator, Component)

}  // namespace eng
