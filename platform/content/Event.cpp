/*
 * Fires an event by finding each content-bound method by name on its target's type, then running
 * the listeners added from code.
 */
#include "platform/content/Event.h"

#include "platform/core/Component.h"
#include "platform/core/Log.h"

namespace eng {

void Event::Invoke() const {
    // Copies: a call may add listeners or rebind the event.
    std::vector<Call> bound = calls;
    for (const Call& call : bound) {
        Component* target = call.target.Get();
        if (!target) continue;
        // The name is looked up at every firing; a missing method is logged and the calls after it
        // still run.
        const MethodInfo* method = target->GetType().FindMethod(call.method);
        if (!method) {
            Log::Error("Event: " + target->Name() + " (" + target->TypeName() + ") has no method '" + call.method +
                       "'");
            continue;
        }
        method->invoke(*target, call.arg);
    }
    std::vector<std::function<void()>> listeners = m_listeners;
    for (const auto& listener : listeners) listener();
}

}  // namespace eng
