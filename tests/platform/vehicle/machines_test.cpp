// Each of the game's machines, from its own prefab, on a flat yard: a test drive measures its
// top speed, its turning circle (the outer wheel's track) and its stopping distance, and checks
// them against what a player expects of it; and it drives as a player expects on the keys: it
// stands still with nothing held, its wheels come straight soon after a steering key is let go,
// and backing up with a steering key held turns it without spinning it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../engine_fixture.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/vehicles.h"

namespace platform_test {
namespace {

using namespace platform;

struct Machine {
    const char* prefab;
    float circle;  // the most its turning circle may be, metres; 0: it turns on the spot
};

void PrintTo(const Machine& m, std::ostream* os) { *os << m.prefab; }

std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class Machines : public EngineTest, public ::testing::WithParamInterface<Machine> {
protected:
    void SetUp() override {
        const std::filesystem::path real = std::filesystem::path(SITEWORK_SOURCE_DIR) / "content";
        for (auto& f : std::filesystem::directory_iterator(real / "prefabs"))
            content.write("prefabs/" + f.path().filename().string(), read(f.path()));
        content.write("assets.json", read(real / "assets.json"));
        EngineOptions o = options();
        o.asset_dirs = {real.string(), SITEWORK_GENERATED_DIR};
        start(o);
        load(std::string(R"({"objects": [
  {"name": "ground", "components": [{"type": "BoxCollider", "center": [0, -0.5, 0], "size": [400, 1, 400]}]},
  {"prefab": ")") +
             GetParam().prefab +
             R"(", "id": "machine", "name": "machine", "position": [0, 0, 0]}]})");
        frames(120);
    }
    ObjectRef machine() { return find("machine"); }
    VehicleController& vc() { return comp<VehicleController>("machine"); }
    void hold(float throttle, float steer, bool brake = false) {
        engine().vehicles().input() = {throttle, steer, brake};
    }
    float heading() {
        const Vec3 f = vc().drive_forward();
        return glm::degrees(std::atan2(f.x, f.z));
    }
};

TEST_P(Machines, ATestDriveMeetsItsTurningCircleAndStoppingDistance) {
    const Machine m = GetParam();
    // Top speed: eight seconds flat out.
    hold(1, 0);
    frames(8 * 60);
    const float top = vc().speed();
    EXPECT_GT(top, 2.0f);

    // Stopping from 5 m/s (or top speed, if it is lower), brake held.
    SetUp();
    const float from = std::min(5.0f, top * 0.98f);
    hold(1, 0);
    for (int i = 0; i < 20 * 60 && vc().speed() < from; ++i) frames(1);
    const Vec3 braked_at = machine().position();
    hold(0, 0, true);
    for (int i = 0; i < 10 * 60 && std::abs(vc().speed()) > 0.02f; ++i) frames(1);
    const float stop = glm::length(machine().position() - braked_at);
    EXPECT_LE(stop, 3.0f) << "stopping from " << from << " m/s";

    // Turning circle: full lock at a crawl, one whole turn; the widest track of any
    // wheel. Tracked machines turn on the spot, so their centre is what is measured.
    SetUp();
    std::vector<ObjectRef> wheels;
    for (const ObjectRef& w : vc().wheels) wheels.push_back(w);
    std::vector<std::vector<Vec3>> tracks(wheels.size() + 1);
    float turned = 0, last = heading();
    for (int i = 0; i < 60 * 60 && turned < 370; ++i) {
        // A crawl: a touch of throttle whenever it rolls slower than 1 m/s.
        hold(m.circle > 0 && std::abs(vc().speed()) < 1 ? 0.25f : 0, 1);
        frames(1);
        const float h = heading();
        turned += std::abs(std::remainder(h - last, 360.0f));
        last = h;
        if (i % 5) continue;
        for (size_t k = 0; k < wheels.size(); ++k) tracks[k].push_back(wheels[k].position());
        tracks.back().push_back(machine().position());
    }
    ASSERT_GE(turned, 360) << "it never came round";
    auto span = [](const std::vector<Vec3>& t) {
        float d = 0;
        for (const Vec3& a : t)
            for (const Vec3& b : t) d = std::max(d, glm::length(Vec2{a.x - b.x, a.z - b.z}));
        return d;
    };
    float circle = 0;
    for (size_t k = 0; k + 1 < tracks.size(); ++k) circle = std::max(circle, span(tracks[k]));
    if (m.circle > 0) {
        EXPECT_LE(circle, m.circle);
    } else {
        circle = span(tracks.back());
        EXPECT_LT(circle, 0.5f) << "its centre wanders while it turns on the spot";
    }
    std::cout << "test drive, " << m.prefab << ": top speed " << top << " m/s, turning circle "
              << circle << " m" << (m.circle > 0 ? "" : " (its centre, turning on the spot)")
              << ", stopping from " << from << " m/s in " << stop << " m\n";
}

TEST_P(Machines, OnTheKeysItStandsStillStraightensAndBacksUpWithoutSpinning) {
    // Nothing held: it stays where it stands.
    const Vec3 rest = machine().position();
    frames(10 * 60);
    EXPECT_LT(glm::length(machine().position() - rest), 0.05f) << "it creeps";
    if (GetParam().circle == 0) return;  // tracks: no wheels to steer

    // A steering key let go: the wheels are straight again within 0.3 s.
    hold(0.5f, 1);
    frames(90);
    ASSERT_GT(std::abs(vc().steer_angle()), 5);
    hold(0.5f, 0);
    frames(18);
    EXPECT_NEAR(vc().steer_angle(), 0, 0.5f);

    // Backing up with a steering key held: it turns, at no more than its forward rate.
    SetUp();
    hold(1, 1);
    float forward = 0;
    for (int i = 0; i < 180; ++i) {
        frames(1);
        forward = std::max(forward,
                           std::abs(glm::degrees(comp<Rigidbody>("machine").angular_velocity().y)));
    }
    SetUp();
    hold(-1, 1);
    float backward = 0;
    for (int i = 0; i < 180; ++i) {
        frames(1);
        backward = std::max(
            backward, std::abs(glm::degrees(comp<Rigidbody>("machine").angular_velocity().y)));
    }
    EXPECT_GT(backward, 5) << "it turns backing up";
    EXPECT_LE(backward, forward * 1.05f)
        << "it spins backing up (forward it turns at most at " << forward << " degrees a second)";
    std::cout << "keys, " << GetParam().prefab << ": turning at " << forward << " deg/s forward, "
              << backward << " deg/s backing up\n";
}

INSTANTIATE_TEST_SUITE_P(EveryMachine, Machines,
                         ::testing::Values(Machine{"forklift", 5}, Machine{"loader", 10},
                                           Machine{"dumptruck", 16}, Machine{"excavator", 0}),
                         [](const auto& info) { return std::string(info.param.prefab); });

}  // namespace
}  // namespace platform_test
