#pragma once
// Timed sequences: member coroutines of a component that run steps separated by waits in
// scaled seconds. Each start is an independent instance owned by the component's object; all
// of them stop for good when that object leaves the active hierarchy or is destroyed. A
// sequence may await another of the same component (`co_await dump(...)`): the inner one runs
// at once to its first wait, its waits hold the outer one, and it belongs to the outer one's
// frame, so that it stops with it.
#if __has_include(<coroutine>)
#include <coroutine>
#else
// The libc++ of Debian's emscripten has only the Coroutines TS header; clang 14 finds its
// traits there, and the handle and awaitables are the same types under their C++20 names.
#include <experimental/coroutine>
#pragma clang diagnostic ignored "-Wdeprecated-experimental-coroutine"
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

namespace platform {

class Sequence {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;
    struct promise_type {
        double wake_time = 0;     // scaled clock at which the wait is over
        uint64_t wake_frame = 0;  // never before this frame (wait(0) means next frame)
        // Awaited: the sequence that waits for this one, and the one the scheduler holds.
        Handle awaiting{};
        promise_type* root = nullptr;
        // On the one the scheduler holds: the innermost sequence it awaits, which its next step
        // resumes (empty while it awaits none).
        Handle current{};
        promise_type& outermost() { return root ? *root : *this; }
        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
        // Frames come from a pool of recycled blocks, so that starting a sequence in a steady
        // frame (a blink, a cycle of arrows) does not reach the heap.
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size) noexcept;
    };

    Sequence() = default;
    explicit Sequence(Handle h) : h_(h) {}
    Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() {
        if (h_) h_.destroy();
    }
    Handle release() { return std::exchange(h_, {}); }

    // Awaiting a sequence runs it to its end within the one that awaits it.
    struct Awaiter;
    Awaiter operator co_await() &&;

private:
    Handle h_;
};

// The awaiter runs the inner sequence itself rather than handing over to it: the browser
// build's compiler cannot transfer from one coroutine to another without WebAssembly tail
// calls. When the inner one ends, the scheduler goes back to the outer one in the same step.
struct Sequence::Awaiter {
    Sequence inner;
    bool await_ready() const noexcept { return !inner.h_; }
    // Runs the inner one to its first wait; false (go straight on) when it ended at once.
    bool await_suspend(Handle outer) noexcept;
    void await_resume() const noexcept {}
};
inline Sequence::Awaiter Sequence::operator co_await() && { return Awaiter{std::move(*this)}; }

struct WaitAwaiter {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Suspends the running sequence for t scaled seconds.
inline WaitAwaiter wait(float t) { return WaitAwaiter{t}; }

}  // namespace platform
