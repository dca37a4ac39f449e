#pragma once
// Small independent helpers of the kit: camera aspect fitting, scene shortcuts, self-destruction
// after a delay, events fired by a trigger or by a call, a component search up the parents,
// random points in colliders and an overlap test for spawned objects.
#include <string>
#include <vector>

#include "platform/content/Event.h"
#include "platform/content/Reflection.h"
#include "platform/content/SceneManager.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"

namespace eng {
class Collider;
class SphereCollider;
}  // namespace eng

// Fits its camera's viewport to the reference portrait aspect, with bands above and below on a
// narrower screen and left and right on a wider one. Fitted before the first frame and again
// whenever the screen changes size (a resized window).
class CameraAutoFit : public eng::Component {
    ENG_OBJECT_TYPE(CameraAutoFit)
public:
    static constexpr float REFERENCE_ASPECT = 0.56097174f;

    static void Reflect(eng::TypeBuilder<CameraAutoFit>&) {}
    // The viewport for a screen of this size.
    static eng::Rect FitViewport(float screenWidth, float screenHeight);

    void Start() override;
    void Update() override;

private:
    void Fit();
    int m_fittedWidth = 0, m_fittedHeight = 0;
};

class SceneHelper {
public:
    static void ReloadScene();
    static bool LoadSceneByName(const std::string& m_name, eng::LoadSceneMode mode = eng::LoadSceneMode::Single);
    static bool IsSceneValid(const std::string& m_name);
    static bool UnloadScene(const std::string& m_name);
};

class SceneObjectExtensions {
public:
    template <class T>
    static T* GetComponentInSelfOrFirstParent(const eng::GameObject& object) {
        for (const eng::GameObject* o = &object; o; o = o->Parent())
            if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
};

class ColliderExtension {
public:
    static eng::Vector3 RandomPointInSphere(const eng::SphereCollider& sphere);
    static eng::Vector3 RandomPointInBounds(const eng::Bounds& box);
};

class CollisionHelper {
public:
    // Whether `target`'s collider overlaps the collider of any object in the list nearer than
    // `distance`; true when the target has no collider to test with.
    static bool DoesIntersectWithOtherSpawnedObjects(const eng::GameObject& target,
                                                     const std::vector<eng::Ref<eng::GameObject>>& objectsToCheck,
                                                     float distance);
};

// Destroys its object m_killTime seconds (scaled) after it is created.
class KillMePlease : public eng::Component {
    ENG_OBJECT_TYPE(KillMePlease)
public:
    static void Reflect(eng::TypeBuilder<KillMePlease>& t);
    void Awake() override;
    float KillTime() const { return m_killTime; }
    void SetKillTime(float seconds) { m_killTime = seconds; }

private:
    float m_killTime = 0.0f;
};

// Fires its events when anything enters a trigger volume on its object.
class ExecuteWhenTriggered : public eng::Component {
    ENG_OBJECT_TYPE(ExecuteWhenTriggered)
public:
    static void Reflect(eng::TypeBuilder<ExecuteWhenTriggered>& t);
    void OnTriggerEnter(eng::Collider& other) override;
    eng::Event& Events() { return m_events; }

private:
    eng::Event m_events;
};

// Fires its event when PropagateEvent is called (from an animation event or other wiring).
class EventPropagator : public eng::Component {
    ENG_OBJECT_TYPE(EventPropagator)
public:
    static void Reflect(eng::TypeBuilder<EventPropagator>& t);
    void PropagateEvent() { m_event.Invoke(); }
    eng::Event& GetEvent() { return m_event; }

private:
    eng::Event m_event;
};

// Starts the platform SDKs: the social one at creation (activating the app once it is up and
// again at every resume), the analytics one before the first frame.
class Analytics : public eng::Component {
    ENG_OBJECT_TYPE(Analytics)
public:
    static void Reflect(eng::TypeBuilder<Analytics>&) {}
    void Awake() override;
    void Start() override;
    void OnApplicationPause(bool paused) override;
};
