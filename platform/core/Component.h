#pragma once
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/core/TypeInfo.h"

namespace eng {

class GameObject;
class Transform;
class World;
class Collider;
struct Collision;

// Base of every behaviour. The world calls the lifecycle hooks in a fixed order each frame:
// FixedUpdate (per physics step), Update, routines, LateUpdate; Awake/OnEnable when the object
// first becomes active, Start before the first update, OnDisable/OnDestroy on the way out.
class Component : public Object {
    ENG_OBJECT_TYPE(Component)
public:
    Component();
    ~Component() override;

    GameObject& GetGameObject() const { return *m_gameObject; }
    Transform& GetTransform() const { return *m_transform; }
    World* GetWorld() const;

    // A component's name is its object's name.
    const std::string& Name() const override;
    void SetName(std::string name) override;
    const std::string& Tag() const;
    bool CompareTag(std::string_view tag) const;

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;
    bool IsAwake() const { return m_awake; }
    // Its Start has run (the world runs it before the component is first drawn or updated).
    bool HasStarted() const { return m_started; }

    template <class T>
    T* GetComponent() const;

    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // Lifecycle hooks (called by the world). The default FixedUpdate, Update and LateUpdate take
    // the component out of that pass for good, so a type that has nothing to do there costs
    // nothing per frame; an override must therefore never call them.
    // Takes the component out of the Update pass for good, for one whose Update has nothing
    // more to do (its Update is never called again).
    void StopUpdates();
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate();
    virtual void Update();
    virtual void LateUpdate();
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}
    // Physics notifications, delivered in the fixed step.
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnCollisionStay(const Collision& /*collision*/) {}
    virtual void OnCollisionExit(const Collision& /*collision*/) {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerStay(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}

private:
    friend class GameObject;
    friend class World;
    GameObject* m_gameObject = nullptr;
    Transform* m_transform = nullptr;  // its object's, kept here because every frame asks for it
    bool m_enabled = true;
    bool m_awake = false;
    bool m_enabledNotified = false;  // OnEnable delivered and OnDisable not yet
    bool m_started = false;
    bool m_startQueued = false;
    int m_behaviourIndex = -1;          // slot in the world's list of woken components
    int m_passIndex[3] = {-1, -1, -1};  // slots in its FixedUpdate, Update and LateUpdate lists
};

}  // namespace eng
