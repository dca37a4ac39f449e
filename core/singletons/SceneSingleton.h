#pragma once
// The base of every manager that exists once per run. `Instance()` finds the scene's instance or
// makes one, and `Init()` runs exactly once per concrete type, whichever comes first: the
// component's own creation or someone asking for it.
#include <cxxabi.h>

#include <cstdlib>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace PLCore {

// The service package's component base. Web-image requests, which it would cancel at
// destruction, are not part of this program, so it adds no behaviour of its own.
class BaseBehaviour : public eng::Component {
    ENG_OBJECT_TYPE(BaseBehaviour)
};

struct ApplicationQuitting {
    bool quitting = false;
};

namespace detail {
std::string QualifiedTypeName(const std::type_info& type);
// Every concrete singleton's static state registers a reset here, so test fixtures can start
// from a fresh process state without forking.
void RegisterSingletonReset(void (*reset)());
}  // namespace detail

void ResetAllSingletonsForTests();

template <class T>
class SceneSingleton : public BaseBehaviour {
public:
    static T* Instance() {
        State& s = GetState();
        if (T* live = s.instance.Get()) return live;
        if (s.quitting.quitting) return nullptr;
        eng::World* world = eng::World::Current();
        if (!world) return nullptr;
        s.instance = world->template FindObjectOfType<T>();
        if (!s.instance) {
            s.isTemporaryInstance = true;
            eng::GameObject* go = world->CreateGameObject(detail::QualifiedTypeName(typeid(T)));
            // Adding it runs its creation step, which registers it and calls Init.
            T* created = go->AddComponent<T>();
            if (!s.instance) s.instance = created;
        }
        if (!s.isInitialized) {
            // Found before its own creation step ran.
            T* inst = s.instance.Get();
            if (!inst) return nullptr;
            world->DontDestroyOnLoad(&inst->GetGameObject());
            s.isInitialized = true;
            static_cast<SceneSingleton*>(inst)->Init();
        }
        return s.instance.Get();
    }

    template <class D>
    static D* GetTypedInstance() {
        State& s = GetState();
        if (T* live = s.instance.Get()) return dynamic_cast<D*>(live);
        if (s.quitting.quitting) return nullptr;
        eng::World* world = eng::World::Current();
        if (!world) return nullptr;
        s.instance = static_cast<T*>(world->template FindObjectOfType<D>());
        if (!s.instance) {
            s.isTemporaryInstance = true;
            eng::GameObject* go = world->CreateGameObject(detail::QualifiedTypeName(typeid(D)));
            D* created = go->AddComponent<D>();
            if (!s.instance) s.instance = static_cast<T*>(created);
        }
        if (!s.isInitialized) {
            T* inst = s.instance.Get();
            if (!inst) return nullptr;
            world->DontDestroyOnLoad(&inst->GetGameObject());
            s.isInitialized = true;
            static_cast<SceneSingleton*>(inst)->Init();
        }
        return dynamic_cast<D*>(s.instance.Get());
    }

    // The live instance, or none; unlike Instance() it never looks for or creates one.
    static T* ExistingInstance() { return GetState().instance.Get(); }

    static bool isTemporaryInstance() { return GetState().isTemporaryInstance; }
    // Reading Instance() for its side effect only.
    void Touch() {}

    // The creation step. A subclass that needs Awake must call this first.
    void Awake() override {
        State& s = GetState();
        T* self = static_cast<T*>(this);
        if (T* registered = s.instance.Get(); registered && registered != self) {
            // A duplicate loses only this component; its object and other components stay.
            if (eng::World* w = GetWorld()) w->DestroyImmediate(this);
            return;
        }
        if (!s.instance) s.instance = self;
        if (s.isInitialized) return;
        if (eng::World* w = GetWorld()) w->DontDestroyOnLoad(&GetGameObject());
        s.isInitialized = true;
        Init();
    }

    void OnApplicationQuit() override { GetState().quitting.quitting = true; }

protected:
    virtual bool PerisistBetweenScenes() { return false; }
    virtual void Init() = 0;

private:
    struct State {
        eng::Ref<T> instance;
        bool isInitialized = false;
        ApplicationQuitting quitting;
        bool isTemporaryInstance = false;
    };
    static State& GetState() {
        static State state;
        static const bool registered = (detail::RegisterSingletonReset(+[] { GetState() = State(); }), true);
        (void)registered;
        return state;
    }
};

}  // namespace PLCore
