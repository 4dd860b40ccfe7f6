#pragma once
// Pieces that the three gameplay modes share: coin payments, the coin label and the
// once-per-scene level reward.
#include "platform/runtime/engine.h"
#include "platform/ui/ui.h"

namespace game::common {

// a + b, held at the ends of the int range instead of wrapping: a balance read from the store
// can be anything up to INT_MAX, and a win must never turn a rich player into a debtor.
int saturating_add(int a, int b);
// Adds to the coin balance in one read-and-write step, so overlapping payments all count.
void add_coins(int amount);
// Sets a label to the decimal text of the coin balance (allocation-free when unchanged).
void show_coins(const platform::Ref<platform::Text>& label);

// True the first time it is asked in the running scene, false after: a level pays its reward
// once per scene, whichever sequence or second trigger asks again.
bool claim_level_completion();

// Coin rewards that have been picked up and not yet paid. A sequence that ends the level and
// hides the vehicle (stopping the coin sequences on it) pays what is still waiting at once.
class CoinPurse {
public:
    void picked() { ++waiting_; }
    // The coin sequence's payment; false when the level end already paid it.
    bool pay_one(int amount);
    // Pays every coin still waiting.
    void pay_all_now(int amount);
    int waiting() const { return waiting_; }

private:
    int waiting_ = 0;
};

constexpr int kCoinReward = 20;
constexpr int kLevelReward = 500;

}  // namespace game::common
