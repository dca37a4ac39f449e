#pragma once
// A press, an animation event: method calls bound in content to components, plus listeners that
// code adds at run time.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/TypeInfo.h"

namespace eng {

class Component;

class Event {
public:
    struct Call {
        Ref<Component> target;
        std::string method;
        MethodArgument arg;
    };

    // Calls the bound methods in order (a target destroyed since reads as none and is skipped),
    // then the run-time listeners. Listeners added during the call wait for the next one.
    void Invoke() const;
    void AddListener(std::function<void()> listener) { m_listeners.push_back(std::move(listener)); }
    void RemoveAllListeners() { m_listeners.clear(); }
    size_t ListenerCount() const { return m_listeners.size(); }

    // The authored calls (read from content; copied and relinked on instantiation).
    std::vector<Call> calls;

private:
    std::vector<std::function<void()>> m_listeners;
};

}  // namespace eng
