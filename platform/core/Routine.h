#pragma once
// Resumable routines: C++20 coroutines run by the world on behalf of a component.
//
//   eng::Routine Blink(MyComponent* self) {
//       co_await eng::WaitForSeconds{0.5f};
//       co_await OtherRoutine();          // runs a nested routine to its end
//   }
//   StartRoutine(Blink(this));
//
// A routine starts at once and runs until its first wait. The world resumes it in the routine
// phase of the frame its wait ends (after Update), or at the end of the frame for
// WaitForEndOfFrame. Stopping a routine destroys its frame at a safe point.
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>
#include "platform/core/Coroutine.h"

namespace eng {

class Component;
struct RoutineEntry;

struct RoutineWait {
    enum class Kind { None, NextFrame, EndOfFrame, ScaledSeconds, RealSeconds, Until, While };
    Kind kind = Kind::None;
    double remaining = 0.0;
    uint64_t sinceFrame = 0;  // frame the wait began; timed waits count from the next frame
    std::function<bool()> predicate;
};

class Routine {
public:
    struct promise_type;
    using Handle = coro::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        coro::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        RoutineEntry* entry = nullptr;
        coro::coroutine_handle<> parent;
        std::exception_ptr error;
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };

    Routine() = default;
    explicit Routine(Handle h) : m_handle(h) {}
    Routine(Routine&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    ~Routine() { Reset(); }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;

    Handle handle() const { return m_handle; }
    bool Valid() const { return static_cast<bool>(m_handle); }

    // Awaiting a routine from inside another runs it to its end, then continues the caller.
    bool await_ready() const noexcept { return !m_handle || m_handle.done(); }
    template <class P>
    coro::coroutine_handle<> await_suspend(coro::coroutine_handle<P> caller) noexcept {
        m_handle.promise().entry = caller.promise().entry;
        m_handle.promise().parent = caller;
        return m_handle;
    }
    void await_resume() {
        if (m_handle && m_handle.promise().error) std::rethrow_exception(m_handle.promise().error);
    }

private:
    void Reset() {
        if (m_handle) m_handle.destroy();
        m_handle = {};
    }
    Handle m_handle;
};

// Identifies a started routine; stale ids are harmless.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;
};

namespace detail {
void SetWait(RoutineEntry* entry, coro::coroutine_handle<> h, RoutineWait::Kind kind, double seconds,
             std::function<bool()> predicate);
template <RoutineWait::Kind K>
struct SimpleWait {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { SetWait(h.promise().entry, h, K, 0.0, {}); }
    void await_resume() const noexcept {}
};
}  // namespace detail

// Resume in the next frame's routine phase.
struct NextFrame : detail::SimpleWait<RoutineWait::Kind::NextFrame> {};
// Resume after this frame has rendered.
struct WaitForEndOfFrame : detail::SimpleWait<RoutineWait::Kind::EndOfFrame> {};

// Seconds of scaled game time (frozen while the time scale is 0).
struct WaitForSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) {
        detail::SetWait(h.promise().entry, h, RoutineWait::Kind::ScaledSeconds, seconds, {});
    }
    void await_resume() const noexcept {}
};

// Seconds of real time, unaffected by the time scale.
struct WaitForSecondsRealtime {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) {
        detail::SetWait(h.promise().entry, h, RoutineWait::Kind::RealSeconds, seconds, {});
    }
    void await_resume() const noexcept {}
};

// Resume in the first routine phase (from the next frame on) in which the predicate holds.
struct WaitUntil {
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) {
        detail::SetWait(h.promise().entry, h, RoutineWait::Kind::Until, 0.0, predicate);
    }
    void await_resume() const noexcept {}
};

struct WaitWhile {
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) {
        detail::SetWait(h.promise().entry, h, RoutineWait::Kind::While, 0.0, predicate);
    }
    void await_resume() const noexcept {}
};

}  // namespace eng
