#pragma once
// Components the animation tests animate and send events to.
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/anim/AnimationSystem.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/content/Reflection.h"
#include "platform/content/Resources.h"
#include "platform/core/Engine.h"

// Receives animation events and writes what it got into a shared log.
class EventProbe : public eng::Component {
    ENG_OBJECT_TYPE(EventProbe)
public:
    static void Reflect(eng::TypeBuilder<EventProbe>& t) {
        t.Method("Hit", &EventProbe::Hit)
            .Method("Mark", &EventProbe::Mark)
            .Method("Ping", &EventProbe::Ping)
            .Method("RemoveAnimator", &EventProbe::RemoveAnimator)
            .Method("PlayOther", &EventProbe::PlayOther);
    }
    void Hit(int n) { s_log.push_back("Hit " + std::to_string(n)); }
    void Mark(const std::string& text) { s_log.push_back("Mark " + text); }
    void Ping() { s_log.push_back("Ping"); }
    void RemoveAnimator() {
        s_log.push_back("RemoveAnimator");
        GetWorld()->DestroyImmediate(GetComponent<eng::Animator>());
    }
    void PlayOther(const std::string& state) {
        s_log.push_back("PlayOther " + state);
        GetComponent<eng::Animator>()->Play(state);
    }
    static std::vector<std::string> s_log;
};

// A second receiver of "Ping" on the same object.
class EventEcho : public eng::Component {
    ENG_OBJECT_TYPE(EventEcho)
public:
    static void Reflect(eng::TypeBuilder<EventEcho>& t) { t.Method("Ping", &EventEcho::Ping); }
    void Ping() { EventProbe::s_log.push_back("Echo"); }
};

// A coloured thing; its "color" is registered as an animatable property by the tests.
class Tint : public eng::Component {
    ENG_OBJECT_TYPE(Tint)
public:
    eng::Color color = eng::Color::White();
};
