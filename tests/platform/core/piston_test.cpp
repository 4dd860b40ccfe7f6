// A hydraulic cylinder between a frame and an arm that turns on it: wherever the arm stands,
// the barrel stays on its pin and points at the rod's, the rod lies on the same line, and
// neither rolls about it.
#include <gtest/gtest.h>

#include "../engine_fixture.h"
#include "platform/core/math.h"

namespace platform_test {
namespace {

using namespace platform;

class PistonTest : public EngineTest {
protected:
    void SetUp() override {
        // The arm turns about its x axis at the frame's top; the barrel is pinned low on the
        // frame, the rod halfway along the arm. Neither starts pointing at the other's pin: the
        // first frame lines them up.
        load(R"({"objects": [
  {"name": "frame", "position": [5, 0, 2], "rotation": [0, 30, 0], "components": [
    {"type": "Piston", "barrel": "barrel", "rod": "rod"}], "children": [
    {"name": "barrel", "id": "barrel", "position": [0, 0.5, 0], "rotation": [-20, 0, 0]},
    {"name": "arm", "id": "arm", "position": [0, 2, 0], "children": [
      {"name": "rod", "id": "rod", "position": [0, -0.3, 1.5], "rotation": [10, 0, 0]}
    ]}
  ]}]})");
    }
};

TEST_F(PistonTest, BarrelAndRodStayOnTheirPinsAndOnOneLineWhereverTheArmTurns) {
    const ObjectRef barrel = find("barrel"), rod = find("rod"), arm = find("arm");
    const Vec3 pin = barrel.position();
    float last = -1;
    // Down, level, up and far up: the pins part as the arm rises.
    for (float angle : {25.0f, 0.0f, -30.0f, -70.0f}) {
        arm.set_local_rotation(euler(angle, 0, 0));
        frames(1);
        const Vec3 span = rod.position() - barrel.position();
        const Vec3 dir = glm::normalize(span);
        const Vec3 hinge = find("frame").rotation() * Vec3{1, 0, 0};
        EXPECT_LT(glm::length(barrel.position() - pin), 1e-5f) << angle;
        EXPECT_LT(
            glm::length(rod.position() - arm.ptr()->transform().transform_point({0, -0.3f, 1.5f})),
            1e-5f)
            << angle;
        for (const ObjectRef& part : {barrel, rod}) {
            EXPECT_GT(glm::dot(part.rotation() * Vec3{0, 0, 1}, dir), 0.99999f)
                << part.name() << " at " << angle;
            // Turned only about the hinge: no roll about the line.
            EXPECT_GT(glm::dot(part.rotation() * Vec3{1, 0, 0}, hinge), 0.9999f)
                << part.name() << " at " << angle;
        }
        EXPECT_GT(glm::length(span), last) << "the rod goes in as the arm rises at " << angle;
        last = glm::length(span);
    }
    // Back to where it started: the same poses again, so nothing drifts frame by frame.
    arm.set_local_rotation(euler(25, 0, 0));
    frames(1);
    const Quat once = barrel.rotation(), rod_once = rod.rotation();
    for (float angle : {-70.0f, 10.0f, 25.0f}) {
        arm.set_local_rotation(euler(angle, 0, 0));
        frames(1);
    }
    EXPECT_GT(std::abs(glm::dot(barrel.rotation(), once)), 0.99999f);
    EXPECT_GT(std::abs(glm::dot(rod.rotation(), rod_once)), 0.99999f);
}

TEST_F(PistonTest, PinsOnTopOfEachOtherLeaveThePairAsItWas) {
    frames(1);
    const Quat before = find("barrel").rotation();
    find("rod").set_position(find("barrel").position());
    frames(1);
    EXPECT_GT(std::abs(glm::dot(find("barrel").rotation(), before)), 0.99999f);
    const Quat r = find("rod").rotation();
    EXPECT_FALSE(std::isnan(r.w) || std::isnan(r.x));
}

}  // namespace
}  // namespace platform_test
