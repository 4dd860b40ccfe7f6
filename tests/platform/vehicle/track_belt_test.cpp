// The excavator's tracks, from its own prefab on a flat yard: each runs with its own side's
// ground speed (as far as the machine goes, forwards and backwards, and against the other when
// it turns on the spot), and its links, ends and rollers stand where that run puts them.
#include "platform/vehicle/track_belt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../engine_fixture.h"
#include "platform/vehicle/vehicles.h"

namespace platform_test {
namespace {

using namespace platform;

std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class Tracks : public EngineTest {
protected:
    void SetUp() override {
        const std::filesystem::path real = std::filesystem::path(SITEWORK_SOURCE_DIR) / "content";
        content.write("prefabs/excavator.json", read(real / "prefabs/excavator.json"));
        content.write("assets.json", read(real / "assets.json"));
        EngineOptions o = options();
        o.asset_dirs = {real.string(), SITEWORK_GENERATED_DIR};
        start(o);
        load(R"({"objects": [
  {"name": "ground", "components": [{"type": "BoxCollider", "center": [0, -0.5, 0], "size": [400, 1, 400]}]},
  {"prefab": "excavator", "id": "machine", "name": "machine", "position": [0, 0, 0]}]})");
        frames(60);
        auto& belts = find("tracks").ptr()->components();
        for (auto& c : belts)
            if (auto* b = dynamic_cast<TrackBelt*>(c.get()))
                (b->wheel.name() == "sprocketRL" ? left : right) = b;
        ASSERT_TRUE(left && right);
        rest_left = left->travel();
        rest_right = right->travel();
    }
    void hold(float throttle, float steer) {
        engine().vehicles().input() = {throttle, steer, false};
    }
    float heading() {
        const Vec3 f = find("machine").forward();
        return std::atan2(f.x, f.z);
    }
    // The belt's links, ends and rollers where its run puts them, against their rest poses.
    void expect_laid(const TrackBelt& b, const char* side) {
        float along = std::fmod(b.travel(), b.pitch);
        if (along < 0) along += b.pitch;
        const ObjectRef top = b.runs[0], bottom = b.runs[1], front = b.ends[0];
        const std::string t = std::string("track") + side;
        EXPECT_NEAR(top.local_position().z, -1.7f + along, 1e-4f) << t << " top run";
        EXPECT_NEAR(bottom.local_position().z, 1.7f - along, 1e-4f) << t << " bottom run";
        const Vec3 up = front.local_rotation() * Vec3{0, 1, 0};
        EXPECT_NEAR(std::atan2(up.z, up.y), along / b.radius, 1e-4f) << t << " front end";
        const Vec3 spoke = b.rollers[0].local_rotation() * Vec3{0, 1, 0};
        EXPECT_NEAR(std::remainder(std::atan2(spoke.z, spoke.y) - b.travel() / b.roller_radius,
                                   2 * glm::pi<float>()),
                    0, 1e-3f)
            << t << " roller";
    }
    TrackBelt* left = nullptr;
    TrackBelt* right = nullptr;
    float rest_left = 0, rest_right = 0;
};

TEST_F(Tracks, EachRunsAsFarAsItsSideGoesForwardsBackwardsAndTurningOnTheSpot) {
    struct Case {
        const char* what;
        float throttle, steer;
    };
    for (const Case c :
         {Case{"forwards", 1, 0}, Case{"backwards", -1, 0}, Case{"turning right on the spot", 0, 1},
          Case{"turning left on the spot", 0, -1}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        // What the ground under each side does, seen from the machine: how far each
        // sprocket's hub goes along the machine's heading, frame by frame.
        const ObjectRef hub_l = left->wheel, hub_r = right->wheel;
        Vec3 at_l = hub_l.position(), at_r = hub_r.position();
        float went_l = 0, went_r = 0, turned = 0, last = heading();
        hold(c.throttle, c.steer);
        for (int i = 0; i < 150; ++i) {
            frames(1);
            const Vec3 fwd = find("machine").forward();
            went_l += glm::dot(hub_l.position() - at_l, fwd);
            went_r += glm::dot(hub_r.position() - at_r, fwd);
            at_l = hub_l.position();
            at_r = hub_r.position();
            turned += std::remainder(heading() - last, 2 * glm::pi<float>());
            last = heading();
        }
        const float l = left->travel() - rest_left, r = right->travel() - rest_right;
        ASSERT_GT(std::abs(went_l), 1.0f);
        EXPECT_NEAR(l, went_l, 0.1f * std::abs(went_l));
        EXPECT_NEAR(r, went_r, 0.1f * std::abs(went_r));
        if (c.steer == 0) {
            EXPECT_GT(l * c.throttle, 0);
            EXPECT_GT(r * c.throttle, 0);
        } else {
            // Turning right (clockwise from above) runs the left track forward and the right
            // one back.
            ASSERT_GT(std::abs(turned), 0.5f);
            EXPECT_GT(l * c.steer, 0);
            EXPECT_LT(r * c.steer, 0);
        }
        expect_laid(*left, "L");
        expect_laid(*right, "R");
    }
}

}  // namespace
}  // namespace platform_test
