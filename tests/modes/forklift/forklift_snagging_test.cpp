// Nothing the forklift is not meant to carry locks onto it: driven with the real controls into
// the dock level's stone stand and along the platform's wall, from several headings, no prop is
// dragged along at a fixed distance from the machine, what stands solid stays where it stands,
// and the forklift that struck the stand or the wall backs away from it again.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../../support/harness.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/vehicles.h"
#include "state/handoff.h"

namespace game {
namespace {

using platform::GameObject;
using platform::ObjectRef;
using platform::Vec3;

struct Drive {
    const char* what;
    float x, z, heading;  // the start, in the level's ground plane, and the way it faces
    float steer_in;       // steering while it drives into the prop or along the wall
    float steer_out;      // steering while it backs out again
    bool backwards;       // it goes in reversing
};

void PrintTo(const Drive& d, std::ostream* os) { *os << d.what << " from " << d.heading; }

// The dock level (number 2): stand0 is the 2.4 m stone block at (-3, -5), the platform's base
// the 4 m wall whose west face runs along x = 5.02 from z = -1.5 to 9.5.
const Drive kDrives[] = {
    {"stand, left side grazing", -1.4f, -12, 0, 0, 0, false},
    {"stand, right side grazing", -4.6f, -12, 0, 0, 0, false},
    {"stand, struck at an angle", -8, -9, 50, 0, 0.6f, false},
    {"stand, struck at an angle", 2, -9, -50, 0, -0.6f, false},
    {"stand, scraped reversing", -1.4f, 2, 0, 0, 0, true},
    {"wall, along it turning away", 4.1f, -5, 8, -1, -1, false},
    {"wall, along it turning in", 4.1f, -5, 8, 1, 1, false},
    {"wall, driven into", 1, -3, 45, 0, -1, false},
    {"wall, driven into", 1, -3, 45, 0, 1, false},
    {"wall, along it the other way", 4.1f, 12, 172, -1, 1, false},
};

float flat_distance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

class ForkliftSnagging : public ::testing::TestWithParam<Drive> {};

// How far the forklift goes in `seconds` from rest on open ground, as it does below.
float in_the_open(float throttle, float steer, float seconds) {
    sw_test::Harness h;
    handoff::levelnoF = 2;
    h.load("gameplayForklift");
    h.frames(1);
    ObjectRef forklift = h.find_active("forklift");
    forklift.set_position({-12, forklift.position().y, -20});
    h.frames(1);
    const Vec3 from = forklift.position();
    auto& in = h.engine().vehicles().input();
    for (int f = 0; f < static_cast<int>(seconds * 60); ++f) {
        in = {throttle, steer, false};
        h.frames(1);
    }
    in = {};
    return flat_distance(forklift.position(), from);
}

TEST_P(ForkliftSnagging, NothingLocksOntoTheMachine) {
    const Drive d = GetParam();
    sw_test::Harness h;
    handoff::levelnoF = 2;
    h.load("gameplayForklift");
    h.frames(1);
    ObjectRef forklift = h.find_active("forklift");
    ASSERT_TRUE(forklift);
    ASSERT_TRUE(h.find_active("stand0")) << "the dock level has its stand";
    ASSERT_TRUE(h.find_active("stoneplatform")) << "and its platform";
    forklift.set_position({d.x, forklift.position().y, d.z});
    forklift.set_rotation(platform::euler(0, d.heading, 0));
    h.frames(1);

    // Everything solid of the scene but the forklift itself, where it starts.
    struct Prop {
        ObjectRef o;
        Vec3 start;
        bool body;
    };
    std::vector<Prop> props;
    h.scene().for_each_object([&](GameObject* g) {
        if (!g->active_in_hierarchy()) return;
        for (GameObject* p = g; p; p = p->parent())
            if (p == forklift.ptr()) return;
        const bool body = g->find_component<platform::Rigidbody>() != nullptr;
        if (body || g->find_component<platform::BoxCollider>())
            props.push_back({g->ref(), g->transform().position(), body});
    });
    ASSERT_FALSE(props.empty());

    // Drives for a while, a frame at a time, and watches every body: one that keeps its
    // distance to the forklift while the forklift covers metres is being carried.
    auto& in = h.engine().vehicles().input();
    auto drive = [&](float throttle, float steer, float seconds) {
        std::vector<float> gap0;
        for (auto& p : props) gap0.push_back(flat_distance(p.o.position(), forklift.position()));
        const Vec3 from = forklift.position();
        std::vector<float> spread(props.size(), 0.0f);
        for (int f = 0; f < static_cast<int>(seconds * 60); ++f) {
            in = {throttle, steer, false};
            h.frames(1);
            for (size_t i = 0; i < props.size(); ++i)
                spread[i] = std::max(
                    spread[i],
                    std::abs(flat_distance(props[i].o.position(), forklift.position()) - gap0[i]));
        }
        in = {};
        const float travelled = flat_distance(forklift.position(), from);
        for (size_t i = 0; i < props.size(); ++i) {
            const float moved = flat_distance(props[i].o.position(), props[i].start);
            if (travelled > 3 && moved > 2) {
                EXPECT_GT(spread[i], 0.5f)
                    << props[i].o.name() << " went " << moved << " m with the forklift, "
                    << "within " << spread[i] << " m of the same distance from it";
            }
        }
        return travelled;
    };

    // In until it meets the prop or the wall, then back out the way it came, steering away.
    const float way = d.backwards ? -1.0f : 1.0f;
    drive(way, d.steer_in, 4);
    const Vec3 struck = forklift.position();
    const float out = drive(-way, d.steer_out, 3);
    const float free = in_the_open(-way, d.steer_out, 3);
    EXPECT_GT(out, 0.6f * free) << "the forklift was held where it struck, at " << struck.x << ", "
                                << struck.z << ": it went " << out << " m of " << free;

    for (auto& p : props) {
        if (!p.body) {
            EXPECT_LT(flat_distance(p.o.position(), p.start), 0.01f)
                << p.o.name() << " stands solid but was moved";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DockLevel, ForkliftSnagging, ::testing::ValuesIn(kDrives));

}  // namespace
}  // namespace game
