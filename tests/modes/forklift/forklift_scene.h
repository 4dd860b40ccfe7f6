#pragma once
// The real forklift scene at a chosen level, with the helpers the forklift suites share: the
// shown level's forklift, putting it into a trigger as the scripts do, and the clock.
#include <gtest/gtest.h>

#include <string>

#include "../../support/harness.h"
#include "modes/forklift/forklift.h"
#include "modes/forklift/gamemanagerForklift.h"
#include "modes/forklift/playerscriptForklift.h"
#include "platform/physics/rigidbody.h"
#include "state/handoff.h"

namespace forklift_test {

class ForkliftScene : public ::testing::Test {
protected:
    // Loads the scene at level n and runs its first frame (the set-up).
    void open(int n) {
        game::handoff::levelnoF = n;
        h.load("gameplayForklift");
        h.frames(1);
        vehicle = h.find_active("forklift");
        ASSERT_TRUE(vehicle) << "level " << n << " has a shown forklift";
        ctl = vehicle.get<game::forklift>();
        manager = game::gamemanagerForklift::variabless;
    }
    // Moves the forklift into a trigger; its physics step reacts in the next frame.
    void touch(const std::string& target) {
        ASSERT_TRUE(h.runner().put("forklift", target)) << target;
        h.frames(1);
    }
    platform::ObjectRef fork_load(int i) { return ctl->fork.child(i); }
    platform::Ref<platform::Rigidbody> body() { return vehicle.get<platform::Rigidbody>(); }
    platform::ObjectRef level_child(int level, int i) { return manager->levels[level].child(i); }
    bool shown(const std::string& name) { return static_cast<bool>(h.find_active(name)); }
    int coins() { return h.prefs().get_int("coins"); }

    sw_test::Harness h;
    platform::ObjectRef vehicle;
    platform::Ref<game::forklift> ctl;
    platform::Ref<game::gamemanagerForklift> manager;
};

}  // namespace forklift_test
