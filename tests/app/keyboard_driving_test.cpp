// Each machine driven as a player drives it in the window: key events (or a game controller's
// stick and triggers) go through the window's driving feed into the machine, on a flat yard,
// with the follow camera watching. With nothing held it stays where it stopped; a steering key
// let go leaves the machine and the view straight again within 0.3 s; and however the keys are
// held, forward, backing up or braking from top speed, the body goes the way its wheels send
// it, never sliding round on its tyres.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/engine_fixture.h"
#include "app/bindings.h"
#include "app/drive_input.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/vehicles.h"

namespace {

using namespace platform;

std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Machine {
    const char* prefab;
    bool wheeled;  // steers its wheels; a tracked machine turns on the spot
};

void PrintTo(const Machine& m, std::ostream* os) { *os << m.prefab; }

// How the machine moves this frame, as the player sees it.
struct Motion {
    Vec3 position;
    float heading;   // degrees, the way the machine faces
    float yaw_rate;  // degrees a second, positive turning right
    float speed;     // along its heading, negative backing up
    float slip;      // degrees between the way it faces (or backs) and the way it goes
    float view;      // degrees, the way the follow camera looks
};

class KeyboardDriving : public platform_test::EngineTest,
                        public ::testing::WithParamInterface<Machine> {
protected:
    void SetUp() override {
        const std::filesystem::path real = std::filesystem::path(SITEWORK_SOURCE_DIR) / "content";
        for (auto& f : std::filesystem::directory_iterator(real / "prefabs"))
            content.write("prefabs/" + f.path().filename().string(), read(f.path()));
        content.write("assets.json", read(real / "assets.json"));
        EngineOptions o = options();
        o.asset_dirs = {real.string(), SITEWORK_GENERATED_DIR};
        start(o);
        feed_ = std::make_unique<app::DriveFeed>();
        app::define_controls(engine().controls());
        load(std::string(R"({"objects": [
  {"name": "ground", "components": [{"type": "BoxCollider", "center": [0, -0.5, 0], "size": [600, 1, 600]}]},
  {"name": "camera", "position": [0, 5, -10], "components": [{"type": "FollowCamera"}]},
  {"prefab": ")") +
             GetParam().prefab + R"(", "id": "machine", "name": "machine"}]})");
        // The window's pointer phase: the feed's ask is what the vehicle gets.
        engine().on_pointer_phase = [this] {
            engine().vehicles().input() = feed_->read(engine().controls(), {});
        };
        frames(120);
    }

    void key(SDL_Scancode code, bool down) {
        SDL_Event ev{};
        ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        ev.key.keysym.scancode = code;
        ev.key.keysym.sym = SDL_GetKeyFromScancode(code);
        feed_->event(ev);
    }
    void press(std::initializer_list<SDL_Scancode> keys) {
        for (SDL_Scancode k : keys) key(k, true);
    }
    void let_go(std::initializer_list<SDL_Scancode> keys) {
        for (SDL_Scancode k : keys) key(k, false);
    }

    Motion motion() {
        ObjectRef m = find("machine");
        const VehicleController& vc = comp<VehicleController>("machine");
        const Rigidbody& body = comp<Rigidbody>("machine");
        const Vec3 f = vc.drive_forward();
        // Where the wheels roll without steering: the axle that does not steer, or midway
        // between the axles of a machine that steers both.
        Vec3 axle{0, 0, 0};
        int n = 0;
        for (const ObjectRef& w : vc.wheels) {
            const float lead = glm::dot(w.position() - m.position(), f);
            const bool steers = vc.steering == SteeringMode::Both ||
                                (vc.steering == SteeringMode::Front ? lead > 0 : lead < 0);
            if (steers && vc.steering != SteeringMode::Both) continue;
            axle += w.position();
            ++n;
        }
        axle = n ? axle / static_cast<float>(n) : m.position();
        const Vec3 v = body.velocity() + glm::cross(body.angular_velocity(), axle - m.position());
        float slip = 0;
        if (std::hypot(v.x, v.z) > 1) {
            const float way = glm::degrees(std::atan2(v.x, v.z));
            const float facing =
                glm::degrees(std::atan2(f.x, f.z)) + (vc.speed() < 0 ? 180.0f : 0.0f);
            slip = std::abs(std::remainder(way - facing, 360.0f));
        }
        const Vec3 look = find("camera").rotation() * Vec3{0, 0, 1};
        return {m.position(),
                glm::degrees(std::atan2(f.x, f.z)),
                glm::degrees(body.angular_velocity().y),
                vc.speed(),
                slip,
                glm::degrees(std::atan2(look.x, look.z))};
    }

    // Runs `n` frames; the most slip seen.
    float drive(int n) {
        float slip = 0;
        for (int i = 0; i < n; ++i) {
            frames(1);
            slip = std::max(slip, motion().slip);
        }
        return slip;
    }

    std::unique_ptr<app::DriveFeed> feed_;
};

TEST_P(KeyboardDriving, WithNothingHeldItStaysWhereItStopped) {
    const struct {
        const char* what;
        std::initializer_list<SDL_Scancode> keys;
        int frames;
    } drives[] = {
        {"parked", {}, 0},
        {"a tap forward", {SDL_SCANCODE_UP}, 8},
        {"forward flat out", {SDL_SCANCODE_W}, 180},
        {"forward, turning", {SDL_SCANCODE_UP, SDL_SCANCODE_RIGHT}, 120},
        {"backing up, turning", {SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT}, 120},
        {"steering standing still", {SDL_SCANCODE_A}, 60},
        {"braking", {SDL_SCANCODE_SPACE}, 30},
    };
    for (const auto& d : drives) {
        SCOPED_TRACE(d.what);
        press(d.keys);
        frames(d.frames);
        let_go(d.keys);
        // Time to stop, then ten seconds with no key held.
        for (int i = 0; i < 240 && std::abs(motion().speed) > 0.02f; ++i) frames(1);
        const Vec3 stopped = motion().position;
        frames(600);
        const Vec3 d3 = motion().position - stopped;
        EXPECT_LT(std::hypot(d3.x, d3.z), 0.05f) << "it creeps";
    }
}

TEST_P(KeyboardDriving, ALetGoSteeringKeyLeavesItAndTheViewStraightWithinAFewTenths) {
    if (!GetParam().wheeled) {
        // Tracks: it turns on the spot while the key is held, and stops turning with it.
        press({SDL_SCANCODE_RIGHT});
        frames(90);
        EXPECT_GT(motion().yaw_rate, 10);
        let_go({SDL_SCANCODE_RIGHT});
        frames(18);
        const float soon = motion().heading;
        frames(120);
        EXPECT_LT(std::abs(std::remainder(motion().heading - soon, 360.0f)), 1);
        return;
    }
    const struct {
        const char* what;
        SDL_Scancode pedal, steer;
        int run_up;  // frames on the pedal before steering
    } cases[] = {
        {"forward at top speed", SDL_SCANCODE_UP, SDL_SCANCODE_RIGHT, 300},
        {"forward at a crawl", SDL_SCANCODE_UP, SDL_SCANCODE_LEFT, 20},
        {"backing up", SDL_SCANCODE_DOWN, SDL_SCANCODE_RIGHT, 180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        press({c.pedal});
        frames(c.run_up);
        press({c.steer});
        frames(60);
        ASSERT_GT(std::abs(motion().yaw_rate), 10) << "it turns";
        let_go({c.steer});
        frames(18);
        // 0.3 s later neither the machine nor the view behind it turns much further.
        const Motion soon = motion();
        frames(120);
        const Motion later = motion();
        EXPECT_LT(std::abs(std::remainder(later.heading - soon.heading, 360.0f)), 3)
            << "the machine";
        EXPECT_LT(std::abs(std::remainder(later.view - soon.view, 360.0f)), 3) << "the view";
        let_go({c.pedal});
    }
}

TEST_P(KeyboardDriving, ItGoesTheWayItsWheelsSendItAndNeverSpins) {
    if (!GetParam().wheeled) {
        // Tracks: backing up with a steering key turns it the same way round as forward.
        press({SDL_SCANCODE_UP, SDL_SCANCODE_RIGHT});
        frames(120);
        const float forward = motion().yaw_rate;
        SetUp();
        press({SDL_SCANCODE_DOWN, SDL_SCANCODE_RIGHT});
        frames(120);
        EXPECT_GT(forward, 5);
        EXPECT_NEAR(motion().yaw_rate, forward, forward * 0.1f);
        return;
    }
    // Forward with the right key held it turns right, and backing up with it the machine's
    // tail swings right: its nose turns left, as a car's does, and at no sharper a curve than
    // forward at the same speed. Its wheels never slide sideways (a spin).
    std::vector<Motion> forward;
    press({SDL_SCANCODE_UP, SDL_SCANCODE_RIGHT});
    float slip = 0;
    for (int i = 0; i < 360; ++i) {
        frames(1);
        forward.push_back(motion());
        slip = std::max(slip, forward.back().slip);
    }
    EXPECT_LT(slip, 10) << "forward";
    const Motion fast = forward.back();
    EXPECT_GT(fast.yaw_rate, 5);
    // At top speed a full-lock turn stays one that a player can hold: no more than 0.6 g.
    EXPECT_LT(std::abs(glm::radians(fast.yaw_rate) * fast.speed), 6.0f)
        << fast.yaw_rate << " degrees a second at " << fast.speed << " m/s";
    // Degrees of turn per metre forward at about `speed`, the sharpest.
    auto forward_curve = [&](float speed) {
        float most = 0;
        for (const Motion& m : forward)
            if (std::abs(m.speed - speed) < 0.25f) most = std::max(most, m.yaw_rate / m.speed);
        return most;
    };
    auto backs_as_expected = [&](const Motion& back, float steer) {
        ASSERT_LT(back.speed, -0.5f);
        EXPECT_LT(back.yaw_rate * steer, -5) << "backing up, its nose turns against the key";
        EXPECT_LE(back.yaw_rate / back.speed * steer, forward_curve(-back.speed) * 1.05f + 0.5f)
            << "sharper than forward at " << -back.speed << " m/s";
    };

    // Rolling forward at top speed, the back key and a steering key: it brakes, then backs.
    press({SDL_SCANCODE_DOWN});
    let_go({SDL_SCANCODE_UP});
    EXPECT_LT(drive(180), 10) << "braking into backing up";
    const Motion back = motion();
    backs_as_expected(back, 1);
    let_go({SDL_SCANCODE_DOWN, SDL_SCANCODE_RIGHT});

    // And from standing, backing up with the left key.
    SetUp();
    press({SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT});
    EXPECT_LT(drive(180), 10) << "backing up from standing";
    backs_as_expected(motion(), -1);
    std::cout << "keys, " << GetParam().prefab << ": " << fast.yaw_rate << " deg/s at "
              << fast.speed << " m/s, " << back.yaw_rate << " deg/s at " << back.speed
              << " m/s backing up, wheels sliding at most " << slip << " degrees\n";
}

// A game controller through the same feed: a virtual one, its stick and triggers set as a
// player holds them.
TEST_P(KeyboardDriving, OnAPadTheStickSteersAsTheKeysDo) {
    // No window of this process has the focus (another test may have left SDL's video up), and
    // SDL would drop a pad's moves then.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    const int index = SDL_JoystickAttachVirtual(
        SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index < 0) GTEST_SKIP() << "no virtual controller here: " << SDL_GetError();
    SDL_Joystick* pad = SDL_JoystickOpen(index);
    ASSERT_NE(pad, nullptr) << SDL_GetError();
    feed_ = std::make_unique<app::DriveFeed>();  // it finds the controller plugged in
    auto hold = [&](float stick, float drive, float back) {
        // Triggers rest at the bottom of their travel; SDL reads them from 0 up.
        auto trigger = [](float t) { return static_cast<Sint16>(-32768 + t * 65535); };
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX,
                                   static_cast<Sint16>(stick * 32767));
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, trigger(drive));
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, trigger(back));
        SDL_GameControllerUpdate();
    };
    hold(0, 0, 0);
    frames(2);
    const platform::VehicleInput resting = engine().vehicles().input();

    // A stick resting a little off centre and triggers at rest: it stays where it stands.
    hold(0.1f, 0, 0);
    const Vec3 rest = motion().position;
    frames(600);
    const Vec3 moved = motion().position - rest;
    EXPECT_LT(std::hypot(moved.x, moved.z), 0.05f) << "it creeps";

    // Half the stick turns it, less than the whole stick does.
    auto turning = [&](float stick, float drive, float back) {
        SetUp();
        feed_ = std::make_unique<app::DriveFeed>();
        hold(stick, drive, back);
        frames(150);
        return motion();
    };
    const Motion half = turning(0.575f, 1, 0), whole = turning(1, 1, 0);
    if (GetParam().wheeled) {
        EXPECT_GT(half.yaw_rate, 5);
        EXPECT_LT(half.yaw_rate, whole.yaw_rate * 0.95f);
        // The stick let go: 0.3 s later it is not turning much further.
        hold(0, 1, 0);
        frames(18);
        const Motion soon = motion();
        frames(120);
        EXPECT_LT(std::abs(std::remainder(motion().heading - soon.heading, 360.0f)), 3);
        // Backing up on the left trigger, stick right: the nose turns left.
        const Motion back = turning(1, 0, 1);
        EXPECT_LT(back.speed, -0.5f);
        EXPECT_LT(back.yaw_rate, -5);
    } else {
        EXPECT_GT(whole.yaw_rate, 5);
    }
    hold(0, 0, 0);
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(index);
    EXPECT_EQ(resting.throttle, 0);
    EXPECT_EQ(resting.steer, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryMachine, KeyboardDriving,
                         ::testing::Values(Machine{"forklift", true}, Machine{"loader", true},
                                           Machine{"dumptruck", true}, Machine{"excavator", false}),
                         [](const auto& info) { return std::string(info.param.prefab); });

}  // namespace
