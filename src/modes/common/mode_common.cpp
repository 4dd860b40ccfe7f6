/*
 * Keeps the coin balance in the prefs store and limits how often a level or a picked-up coin can
 * add to it.
 */
#include "modes/common/mode_common.h"

#include <limits>

#include "state/keys.h"

namespace game::common {

using namespace platform;

int saturating_add(int a, int b) {
    int sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    // Overflow needs both numbers to have the same sign, so b tells which end: INT_MAX - 5 plus 20
    // gives INT_MAX.
    return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
}

void add_coins(int amount) {
    prefs().set_int(keys::coins, saturating_add(prefs().get_int(keys::coins), amount));
}

void show_coins(const Ref<Text>& label) { label->set_number(prefs().get_int(keys::coins)); }

bool claim_level_completion() {
    // 0 means no scene yet, so a real serial must not be 0.
    static uint64_t claimed_in = 0;  // the serial of the scene that paid last
    const uint64_t now = scene().serial();
    if (claimed_in == now) return false;
    claimed_in = now;
    return true;
}

bool CoinPurse::pay_one(int amount) {
    if (waiting_ <= 0) return false;
    --waiting_;
    add_coins(amount);
    return true;
}

void CoinPurse::pay_all_now(int amount) {
    while (waiting_ > 0) pay_one(amount);
}

}  // namespace game::common
