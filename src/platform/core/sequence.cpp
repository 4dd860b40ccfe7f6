#include "platform/core/sequence.h"

#include <new>

namespace platform {

namespace {

// Freed frames by size in steps of 64 bytes; larger ones go straight to the heap. Sequences run
// on the engine's thread only. Blocks stay in the pool until the program ends, so the pool
// holds at most as many as were ever alive at once.
constexpr std::size_t kStep = 64;
constexpr std::size_t kClasses = 16;

struct FreeBlock {
    FreeBlock* next;
};

struct FramePool {
    FreeBlock* free[kClasses] = {};
    ~FramePool() {
        for (FreeBlock*& head : free)
            while (head) ::operator delete(std::exchange(head, head->next));
    }
};

FramePool& pool() {
    static FramePool p;
    return p;
}

std::size_t class_of(std::size_t size) { return (size + kStep - 1) / kStep; }

}  // namespace

bool Sequence::Awaiter::await_suspend(Handle outer) noexcept {
    promise_type& root = outer.promise().outermost();
    promise_type& p = inner.h_.promise();
    p.awaiting = outer;
    p.root = &root;
    // The outer one, or empty when the outer one is the root; one that the inner one awaits in
    // turn takes its place while it waits.
    const Handle before = root.current;
    root.current = inner.h_;
    inner.h_.resume();
    if (!inner.h_.done()) return true;
    root.current = before;
    return false;
}

void* Sequence::promise_type::operator new(std::size_t size) {
    const std::size_t c = class_of(size);
    if (c >= kClasses) return ::operator new(size);
    FreeBlock*& head = pool().free[c];
    if (!head) return ::operator new(c* kStep);
    return std::exchange(head, head->next);
}

void Sequence::promise_type::operator delete(void* p, std::size_t size) noexcept {
    const std::size_t c = class_of(size);
    if (c >= kClasses) return ::operator delete(p);
    FreeBlock*& head = pool().free[c];
    head = new (p) FreeBlock{head};
}

}  // namespace platform
