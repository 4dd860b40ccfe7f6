#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/handles.h"
#include "platform/core/sequence.h"

namespace platform {

struct HandlerDesc;

// Runs the waiting sequences and repeating calls of the loaded scene. Each entry remembers
// its component and that component's epoch: the epoch moves on when the object leaves the
// active hierarchy, and an entry from an older epoch is dead for good.
class Scheduler {
public:
    ~Scheduler();
    void start(Behaviour& owner, Sequence s);
    void invoke_repeating(Behaviour& owner, const std::string& name, const HandlerDesc* h,
                          float first, float period);
    void cancel_invoke(Behaviour& owner, std::string_view name);
    // The sequences' phase of a frame.
    void run(double now, uint64_t frame);
    void clear();
    size_t waiting() const { return seqs_.size(); }

private:
    struct SeqEntry {
        Sequence::Handle h;
        std::shared_ptr<ComponentAnchor> owner;
        uint32_t epoch;
    };
    struct RepeatEntry {
        std::shared_ptr<ComponentAnchor> owner;
        uint32_t epoch;
        std::string name;
        const HandlerDesc* handler;
        double next;
        float period;
        bool dead;
    };
    static bool alive(const std::shared_ptr<ComponentAnchor>& a, uint32_t epoch);
    // Resumes one sequence; returns false when it is finished or its owner has gone.
    bool step(SeqEntry& e);

    std::vector<SeqEntry> seqs_;
    std::vector<RepeatEntry> repeats_;
};

}  // namespace platform
