#include "platform/core/scheduler.h"

#include <algorithm>

#include "platform/core/behaviour.h"
#include "platform/core/host.h"
#include "platform/core/registry.h"
#include "platform/core/services.h"

namespace platform {

namespace {
// Waits compare the scaled clock with a little slack, so that a wait of 2 s started at 0
// ends in the frame whose clock reads 2 even when the summed clock is a hair short of it.
constexpr double kSlack = 1e-7;
}  // namespace

void WaitAwaiter::await_suspend(Sequence::Handle h) const noexcept {
    Time& t = Host::current().time();
    // The scheduler looks at the outermost sequence of an awaited one.
    Sequence::promise_type& p = h.promise().outermost();
    p.wake_time = t.time() + static_cast<double>(seconds);
    p.wake_frame = t.frame_count() + 1;
}

Scheduler::~Scheduler() { clear(); }

bool Scheduler::alive(const std::shared_ptr<ComponentAnchor>& a, uint32_t epoch) {
    return a->comp && a->comp->epoch() == epoch;
}

void Scheduler::start(Behaviour& owner, Sequence s) {
    SeqEntry e{s.release(), owner.anchor(), owner.epoch()};
    if (!e.h) return;
    // Runs at once up to its first wait.
    if (step(e)) seqs_.push_back(std::move(e));
}

bool Scheduler::step(SeqEntry& e) {
    Sequence::promise_type& root = e.h.promise();
    for (;;) {
        // The innermost of the sequences it awaits, if it awaits one. A copy: the browser
        // build's library has no const resume().
        Sequence::Handle at = root.current ? root.current : e.h;
        at.resume();
        if (at.address() == e.h.address() || !at.done()) break;
        // An awaited one has ended: the one that awaited it goes on in the same step, at the
        // same clock, as if the inner one's steps had been written out in it.
        const Sequence::Handle back = at.promise().awaiting;
        root.current = back.address() == e.h.address() ? Sequence::Handle{} : back;
    }
    if (e.h.done() || !alive(e.owner, e.epoch)) {
        e.h.destroy();
        e.h = {};
        return false;
    }
    return true;
}

void Scheduler::invoke_repeating(Behaviour& owner, const std::string& name, const HandlerDesc* h,
                                 float first, float period) {
    const double now = Host::current().time().time();
    repeats_.push_back({owner.anchor(), owner.epoch(), name, h, now + first, period, false});
}

void Scheduler::cancel_invoke(Behaviour& owner, std::string_view name) {
    for (auto& r : repeats_)
        if (r.owner->comp == &owner && r.name == name) r.dead = true;
}

void Scheduler::run(double now, uint64_t frame) {
    // Index loops: a step may start new sequences, which wait at least until next frame.
    const size_t n = seqs_.size();
    for (size_t i = 0; i < n && i < seqs_.size(); ++i) {
        SeqEntry& e = seqs_[i];
        if (!e.h) continue;
        if (!alive(e.owner, e.epoch)) {
            e.h.destroy();
            e.h = {};
            continue;
        }
        auto& p = e.h.promise();
        if (frame < p.wake_frame || now + kSlack < p.wake_time) continue;
        SeqEntry copy = e;  // the vector may grow while the step runs
        if (!step(copy)) seqs_[i].h = {};
    }
    std::erase_if(seqs_, [](const SeqEntry& e) { return !e.h; });

    const size_t m = repeats_.size();
    for (size_t i = 0; i < m && i < repeats_.size(); ++i) {
        if (repeats_[i].dead || !alive(repeats_[i].owner, repeats_[i].epoch)) {
            repeats_[i].dead = true;
            continue;
        }
        if (now + kSlack < repeats_[i].next) continue;
        repeats_[i].next += repeats_[i].period > 0 ? repeats_[i].period : 0;
        if (repeats_[i].next + kSlack <= now) repeats_[i].next = now + repeats_[i].period;
        Behaviour* b = repeats_[i].owner->comp;
        const HandlerDesc* h = repeats_[i].handler;
        h->call(*b, HandlerArg{});
    }
    std::erase_if(repeats_, [](const RepeatEntry& r) { return r.dead; });
}

void Scheduler::clear() {
    for (auto& e : seqs_)
        if (e.h) e.h.destroy();
    seqs_.clear();
    repeats_.clear();
}

}  // namespace platform
