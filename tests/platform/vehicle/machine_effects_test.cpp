#include "platform/vehicle/machine_effects.h"

#include <gtest/gtest.h>

#include "../../support/harness.h"
#include "state/handoff.h"

namespace platform {
namespace {

// The machine's exhaust emitter, after the level has been loaded.
ParticleEmitter* exhaust_of(sw_test::Harness& h, const std::string& machine) {
    const MachineEffects* fx = h.find_active(machine).get<MachineEffects>().ptr();
    return fx ? fx->exhaust.ptr() : nullptr;
}

TEST(MachineEffects, TheExhaustFollowsTheThrottle) {
    sw_test::Harness h;
    game::handoff::levelnoF = 0;
    h.load("gameplayForklift");
    h.script("0.5 click instructionok\n1.0 drive 1 0\n", 1.0);
    ParticleEmitter* smoke = exhaust_of(h, "forklift");
    ASSERT_NE(smoke, nullptr);
    const float idle = h.find_active("forklift").get<MachineEffects>().ptr()->idle;
    const float working = smoke->level;
    EXPECT_GT(working, idle + 0.3f);
    h.script("2.5 drive 0 0\n", 1.0);
    EXPECT_FLOAT_EQ(smoke->level, idle);
}

// With the exhaust quiet, every particle made is dust: none on the yard's asphalt, some where
// the loader's wheels roll over the sand beside the heap.
TEST(MachineEffects, DustRisesOnlyFromSoil) {
    struct Case {
        const char* scene;
        int* level_no;
        int level;
        const char* machine;
        const char* drive;
        bool dust;
    };
    const Case cases[] = {
        {"gameplayForklift", &game::handoff::levelnoF, 0, "forklift",
         "0.5 click instructionok\n1.0 drive 1 0\n3.0 drive 0 0\n", false},
        // Along the sand field beside the heap.
        {"gameplayLoader", &game::handoff::levelnoL, 1, "loader",
         "0.5 click InstructionOK\n1.0 drive-to -8.7 21 0.8 20\n", true},
    };
    for (const Case& c : cases) {
        sw_test::Harness h;
        *c.level_no = c.level;
        h.load(c.scene);
        h.frames(2);  // the level shown
        ParticleEmitter* smoke = exhaust_of(h, c.machine);
        ASSERT_NE(smoke, nullptr) << c.scene;
        smoke->rate = 0;
        h.script(c.drive, 0.5);
        EXPECT_EQ(particles().made() > 0, c.dust) << c.scene;
    }
}

}  // namespace
}  // namespace platform
