#pragma once
// A static subscriber list: handlers are a receiver plus one of its operations, kept in an
// immutable list that subscribe/unsubscribe replace with a compare-and-swap loop. A send walks
// the list it read when it started, so handlers that (un)subscribe during a send only change
// later sends. Sending allocates nothing.
#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace PLCore {

namespace detail {
#if defined(__cpp_lib_atomic_shared_ptr)
template <class T>
using SharedListSlot = std::atomic<std::shared_ptr<T>>;
#else
// A library without atomic shared pointers (LLVM 14's libc++, the WebAssembly build, which runs
// one thread): the same operations on a plain pointer.
template <class T>
class SharedListSlot {
public:
    std::shared_ptr<T> load(std::memory_order) const { return m_ptr; }
    void store(std::shared_ptr<T> desired, std::memory_order) { m_ptr = std::move(desired); }
    bool compare_exchange_weak(std::shared_ptr<T>& expected, std::shared_ptr<T> desired, std::memory_order,
                               std::memory_order) {
        if (m_ptr != expected) {
            expected = m_ptr;
            return false;
        }
        m_ptr = std::move(desired);
        return true;
    }

private:
    std::shared_ptr<T> m_ptr;
};
#endif
}  // namespace detail

template <class... Args>
class EventList {
public:
    // Equality is receiver plus operation: the thunk is one function per bound operation, so
    // its address names the operation.
    struct Handler {
        void* receiver = nullptr;
        void (*invoke)(void* receiver, Args... args) = nullptr;

        bool operator==(const Handler& other) const = default;

        // A member function of `obj`: Handler::Of<&Foo::OnStarted>(this).
        template <auto Method, class T>
        static Handler Of(T* obj) {
            return Handler{static_cast<void*>(obj), &MemberThunk<Method, T>};
        }
        // A free function (no receiver).
        template <void (*Function)(Args...)>
        static Handler Of() {
            return Handler{nullptr, &FreeThunk<Function>};
        }

    private:
        template <auto Method, class T>
        static void MemberThunk(void* receiver, Args... args) {
            (static_cast<T*>(receiver)->*Method)(args...);
        }
        template <void (*Function)(Args...)>
        static void FreeThunk(void*, Args... args) {
            Function(args...);
        }
    };

    using List = std::vector<Handler>;

    EventList() = default;
    EventList(const EventList&) = delete;
    EventList& operator=(const EventList&) = delete;

    // Appends the handler; subscribing the same handler twice makes it run twice per send.
    void Subscribe(const Handler& handler) {
        Replace([&](const List* old) {
            auto next = old ? std::make_shared<List>(*old) : std::make_shared<List>();
            next->push_back(handler);
            return next;
        });
    }
    // Removes the last subscription equal to `handler`; no such subscription changes nothing.
    void Unsubscribe(const Handler& handler) {
        Replace([&](const List* old) -> std::shared_ptr<List> {
            if (!old) return nullptr;
            for (std::size_t i = old->size(); i-- > 0;) {
                if ((*old)[i] == handler) {
                    auto next = std::make_shared<List>(*old);
                    next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
                    return next;
                }
            }
            return nullptr;
        });
    }

    template <auto Method, class T>
    void Subscribe(T* receiver) {
        Subscribe(Handler::template Of<Method>(receiver));
    }
    template <auto Method, class T>
    void Unsubscribe(T* receiver) {
        Unsubscribe(Handler::template Of<Method>(receiver));
    }

    // Calls every handler of the list as it stands now, in subscription order.
    void Invoke(Args... args) const {
        const std::shared_ptr<const List> list = m_list.load(std::memory_order_acquire);
        if (!list) return;
        for (const Handler& handler : *list) handler.invoke(handler.receiver, args...);
    }

    std::size_t Count() const {
        const std::shared_ptr<const List> list = m_list.load(std::memory_order_acquire);
        return list ? list->size() : 0;
    }
    bool Empty() const { return Count() == 0; }

    // Drops every subscription (tests; the game pairs each subscribe with an unsubscribe).
    void Clear() { m_list.store(nullptr, std::memory_order_release); }

private:
    // `build` returns the new list for the one read, or nullptr when nothing changes. An
    // emptied list is stored as none so an idle event holds no memory.
    template <class Build>
    void Replace(Build build) {
        std::shared_ptr<const List> current = m_list.load(std::memory_order_acquire);
        for (;;) {
            std::shared_ptr<List> next = build(current.get());
            if (!next) return;
            std::shared_ptr<const List> desired;
            if (!next->empty()) desired = std::move(next);
            if (m_list.compare_exchange_weak(current, desired, std::memory_order_acq_rel, std::memory_order_acquire)) {
                return;
            }
            // `current` now holds the list another writer stored; build again from it.
        }
    }

    detail::SharedListSlot<const List> m_list;
};

}  // namespace PLCore
