#include "menu/levellock.h"

#include "platform/runtime/engine.h"
#include "state/handoff.h"
#include "state/keys.h"

namespace game {

using namespace platform;

namespace {
// Writes the lock key of the level after `won`, then the mode key that level 2 opens (none for
// the last mode). Level 4 and numbers outside 0..4 open nothing.
void record_win(int won, const char* const (&lock_keys)[5], const char* mode_key) {
    if (won < 0 || won > 4) return;
    // A won level is progress the player would miss: where storage may be evicted, keep it.
    app().keep_progress();
    if (won == 4) return;
    prefs().set_int(lock_keys[won + 1], 1);
    if (won == 2 && mode_key) prefs().set_int(mode_key, 1);
}
}  // namespace

void levellockF::describe(ComponentTypeBuilder<levellockF>&) {}
void levellockF::on_enable() { record_win(handoff::levelnoF, keys::lockF, keys::loadermode); }

void levellockL::describe(ComponentTypeBuilder<levellockL>&) {}
void levellockL::on_enable() { record_win(handoff::levelnoL, keys::lockL, keys::excvatormode); }

void levellockE::describe(ComponentTypeBuilder<levellockE>&) {}
void levellockE::on_enable() { record_win(handoff::levelnoE, keys::lockE, nullptr); }

}  // namespace game
