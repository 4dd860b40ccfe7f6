// Driving as a player feels it: vehicles roll on their wheels over solid ground, go where they
// are steered, stop, stay stopped, and cannot pass through walls or one another.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../engine_fixture.h"
#include "platform/audio/audio.h"
#include "platform/core/registry.h"
#include "platform/physics/bullet_bridge.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/vehicle_bridge.h"
#include "platform/vehicle/vehicles.h"

namespace platform_test {
namespace {

using namespace platform;

// A yard: a ground slab, a wall across the far end, a second vehicle parked to the side and a
// volume to drive through. `car` has four wheel objects; `tank` turns on tracks.
std::string yard(const std::string& car_fields, const std::string& extra = "") {
    return R"({"objects": [
  {"name": "ground", "components": [{"type": "BoxCollider", "center": [0, -0.5, 0], "size": [400, 1, 400]}]},
  {"name": "wall", "position": [0, 0, 40], "components": [{"type": "BoxCollider", "center": [0, 1.5, 0], "size": [30, 3, 1]}]},
  {"name": "gate", "position": [0, 0, 15], "components": [{"type": "Probe"}, {"type": "BoxCollider", "is_trigger": true, "center": [0, 1, 0], "size": [6, 2, 1]}]},
  {"name": "car", "id": "car", "tag": "Player", "components": [
     {"type": "Probe"}, {"type": "Rigidbody", "mass": 2500},
     {"type": "BoxCollider", "center": [0, 1.1, 0], "size": [1.4, 1.6, 2.6]},
     {"type": "VehicleController", "wheels": ["car/fl", "car/fr", "car/rl", "car/rr"])" +
           car_fields + R"(}],
   "children": [
     {"name": "fl", "id": "car/fl", "position": [-0.6, 0.35, 0.9], "rotation": [0, 0, 90], "scale": [0.7, 0.3, 0.7]},
     {"name": "fr", "id": "car/fr", "position": [0.6, 0.35, 0.9], "rotation": [0, 0, 90], "scale": [0.7, 0.3, 0.7]},
     {"name": "rl", "id": "car/rl", "position": [-0.6, 0.35, -0.9], "rotation": [0, 0, 90], "scale": [0.7, 0.3, 0.7]},
     {"name": "rr", "id": "car/rr", "position": [0.6, 0.35, -0.9], "rotation": [0, 0, 90], "scale": [0.7, 0.3, 0.7]}]}
  )" + extra +
           R"(
]})";
}

class Driving : public EngineTest {
protected:
    // A fresh engine for each yard: an engine reads its scene files once.
    void yard_with(const std::string& car_fields, const std::string& extra = "") {
        start(options());
        load(yard(car_fields, extra));
    }
    void drive(float throttle, float steer, float seconds, bool brake = false) {
        engine().vehicles().input() = {throttle, steer, brake};
        frames(static_cast<int>(std::lround(seconds * 60)));
        engine().vehicles().input() = {};
    }
    ObjectRef car() { return find("car"); }
    float heading(ObjectRef o) {
        const Vec3 f = o.forward();
        return glm::degrees(std::atan2(f.x, f.z));
    }
};

TEST_F(Driving, AVehicleSettlesOnItsWheelsAndDoesNotCreep) {
    yard_with("");
    frames(120);
    const Vec3 rest = car().position();
    EXPECT_NEAR(rest.y, 0, 0.06) << "the wheels hold the body at its rest height";
    EXPECT_EQ(comp<VehicleController>("car").wheels_on_ground(), 4);
    frames(600);
    EXPECT_LT(glm::length(car().position() - rest), 0.01f);
    EXPECT_LT(std::abs(heading(car())), 0.1f);
}

// At rest a machine falls asleep (its velocity reads exactly zero, not the springs' jitter);
// driving wakes it, and so does the ground under it moving away.
TEST_F(Driving, AMachineAtRestSleepsAndWakesForInputAndForTheGroundMoving) {
    yard_with("");
    Rigidbody& rb = comp<Rigidbody>("car");
    frames(240);
    EXPECT_EQ(rb.velocity(), Vec3(0, 0, 0)) << "asleep after standing still";
    const Vec3 rest = car().position();
    drive(1, 0, 1.0f);
    EXPECT_GT(glm::length(car().position() - rest), 1.0f) << "the throttle woke it";
    frames(300);
    EXPECT_EQ(rb.velocity(), Vec3(0, 0, 0)) << "asleep again once stopped";
    const Vec3 parked = car().position();
    find("ground").set_position({0, -0.5f, 0});
    frames(90);
    EXPECT_NEAR(car().position().y, parked.y - 0.5f, 0.06f) << "it settled onto the lowered ground";
}

TEST_F(Driving, StraightAndTurningRunsEndWhereTheyShould) {
    // Three seconds of input from rest: distance along the start heading and the heading change.
    const struct {
        const char* what;
        std::string fields;
        float throttle, steer;
        float min_ahead, max_ahead;
        float min_turn, max_turn;  // degrees, positive to the right
    } cases[] = {
        {"straight", "", 1, 0, 9, 16, -1, 1},
        {"reverse, slower", "", -1, 0, -11, -5, -1, 1},
        {"front steer right", "", 1, 1, 3, 14, 60, 200},
        {"front steer left", "", 1, -1, 3, 14, -200, -60},
        {"rear steer right", R"(, "steering": "rear")", 1, 1, 3, 14, 60, 200},
        {"both axles turn tighter", R"(, "steering": "both")", 1, 1, -12, 12, 130, 359},
        {"facing backwards", R"(, "facing": -1)", 1, 0, -16, -9, -1, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        yard_with(c.fields);
        frames(30);
        const Vec3 start = car().position();
        drive(c.throttle, c.steer, 3);
        const float ahead = car().position().z - start.z;
        EXPECT_GE(ahead, c.min_ahead);
        EXPECT_LE(ahead, c.max_ahead);
        float turn = heading(car());
        if (turn < -180) turn += 360;
        if (c.max_turn > 180 && turn < 0) turn += 360;
        if (c.min_turn < -180 && turn > 0) turn -= 360;
        EXPECT_GE(turn, c.min_turn);
        EXPECT_LE(turn, c.max_turn);
        EXPECT_NEAR(car().position().y, 0, 0.15) << "it stays on the ground";
    }
}

TEST_F(Driving, TopSpeedBrakeAndTheDragOfALoad) {
    yard_with("");
    frames(30);
    drive(1, 0, 4);
    const float top = comp<VehicleController>("car").speed();
    EXPECT_NEAR(top, 6, 0.6) << "the machine's top speed, about 20 km/h";
    // The brake stops it within a few metres and it stays stopped.
    const float z0 = car().position().z;
    drive(0, 0, 2, true);
    EXPECT_LT(std::abs(comp<VehicleController>("car").speed()), 0.05f);
    EXPECT_LT(car().position().z - z0, 4);
    // Slowed by drag 3 (a load on the fork), full throttle still makes a walking pace.
    comp<Rigidbody>("car").set_drag(3);
    drive(1, 0, 4);
    EXPECT_GT(comp<VehicleController>("car").speed(), 3);
    EXPECT_LT(comp<VehicleController>("car").speed(), 4.5f);
}

TEST_F(Driving, TheTuningIsReadFromTheSceneShownAndDrivenBy) {
    yard_with(R"(, "steering": "rear", "suspension_stiffness": 60, "reverse_share": 0.4)");
    const VehicleController& vc = comp<VehicleController>("car");
    EXPECT_EQ(vc.steering, SteeringMode::Rear);
    auto shown = [&](const char* field) { return vc.type()->field(field)->show(vc); };
    EXPECT_EQ(shown("steering"), "\"rear\"");
    EXPECT_EQ(std::stof(shown("suspension_stiffness")), 60);
    EXPECT_EQ(std::stof(shown("friction_slip")), 4) << "an unset field keeps its default";
    frames(30);
    const btRaycastVehicle* v =
        raycast_vehicle(*physics_body(engine().physics(), comp<Rigidbody>("car")));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->getWheelInfo(0).m_suspensionStiffness, 60);
    EXPECT_EQ(v->getWheelInfo(0).m_steering, 0) << "the rear wheels steer, not the front ones";
    drive(-1, 0, 4);
    EXPECT_NEAR(vc.speed(), -6 * 0.4f, 0.3f) << "backing up at its share of top speed";

    // A steering mode the package does not know is a load error that names the ones it does.
    scene_file("bad", yard(R"(, "steering": "sideways")"));
    start(options());
    std::vector<std::string> errors;
    EXPECT_FALSE(engine().load_scene_now("bad", &errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("'sideways' is none of \"front\", \"rear\""), std::string::npos)
        << errors[0];
}

TEST_F(Driving, TheVehicleIsBuiltWhenItStarts) {
    yard_with("");
    // A frame at the scene's first instant: every component starts, no physics step runs yet.
    engine().frame(0);
    EXPECT_EQ(engine().physics().steps(), 0u);
    PhysicsBody* pb = physics_body(engine().physics(), comp<Rigidbody>("car"));
    ASSERT_NE(pb, nullptr);
    const btRaycastVehicle* v = raycast_vehicle(*pb);
    ASSERT_NE(v, nullptr) << "the ray-cast vehicle is there before the first step";
    EXPECT_EQ(v->getNumWheels(), 4);
}

TEST_F(Driving, ACarriedLoadAddsItsMassWhileItIsShown) {
    // The same brake stop, empty and with a load as heavy as the car on board: the engine and
    // the brakes are the car's own, so the loaded car is slower to stop.
    auto stop_from_speed = [&](bool loaded) {
        std::string scene = yard("");
        const std::string last_wheel = R"("scale": [0.7, 0.3, 0.7]}]})";
        scene.insert(scene.rfind(last_wheel) + last_wheel.size() - 2,
                     R"(, {"name": "cargo", "active": false, "position": [0, 1.2, 0],
                          "components": [{"type": "CarriedLoad", "mass": 2500}]})");
        start(options());
        load(scene);
        frames(30);
        if (loaded) find("cargo").show();
        frames(2);
        Rigidbody& body = comp<Rigidbody>("car");
        EXPECT_EQ(body.total_mass(), loaded ? 5000 : 2500);
        EXPECT_EQ(body.mass, 2500) << "the body's own mass is left alone";
        drive(1, 0, 2);
        const float z0 = car().position().z;
        drive(0, 0, 3, true);
        const float stop = car().position().z - z0;
        find("cargo").hide();
        frames(1);
        EXPECT_EQ(body.total_mass(), 2500) << "set down, the load weighs nothing";
        return stop;
    };
    const float empty = stop_from_speed(false);
    const float loaded = stop_from_speed(true);
    EXPECT_GT(loaded, empty * 1.3f) << "empty " << empty << " m, loaded " << loaded << " m";
}

TEST_F(Driving, AskingForReverseWhileRollingForwardBrakesFirst) {
    yard_with("");
    frames(30);
    drive(1, 0, 3);
    const VehicleController& vc = comp<VehicleController>("car");
    ASSERT_GT(vc.speed(), 4);
    engine().vehicles().input() = {-1, 0, false};
    float last = vc.speed();
    int braking = 0;
    for (int i = 0; i < 240 && vc.speed() > 0.3f; ++i, ++braking) {
        frames(1);
        // The speed the controller saw this step, and what it asked of the engine for it.
        if (vc.speed() > 0.3f) {
            EXPECT_EQ(vc.engine_load(), 0) << "the engine pulls backwards while still rolling on";
        }
        EXPECT_LE(vc.speed(), last + 1e-3f);
        last = vc.speed();
    }
    EXPECT_LT(braking, 60) << "the brakes stop it within a second";
    frames(180);
    EXPECT_LT(vc.speed(), -2) << "then it backs up";
    EXPECT_LT(vc.engine_load(), 0);
}

TEST_F(Driving, AMachineOnItsSideOffersResetAndIsSetUpright) {
    yard_with("", R"(,{"name": "upright", "components": [{"type": "Upright", "button": "reset"}],
        "children": [{"name": "reset", "id": "reset", "active": false}]})");
    frames(30);
    ObjectRef reset = find("reset");
    // Tilted 50 degrees it is only leaning: no button.
    car().set_rotation(euler(0, 30, 50));
    car().ptr()->find_component<Rigidbody>()->set_kinematic(true);
    frames(180);
    EXPECT_FALSE(reset.active_self());
    // On its side, the button comes after 2 s.
    car().set_rotation(euler(0, 30, 90));
    car().set_position({0, 1, 0});
    frames(110);
    EXPECT_FALSE(reset.active_self()) << "too soon";
    frames(15);
    EXPECT_TRUE(reset.active_self());
    comp<Rigidbody>("car").set_kinematic(false);
    comp<Upright>("upright").reset();
    frames(120);
    EXPECT_FALSE(reset.active_self());
    EXPECT_GT((car().rotation() * Vec3{0, 1, 0}).y, 0.99f) << "it stands upright";
    EXPECT_NEAR(car().position().y, 0, 0.06f) << "on the ground";
    EXPECT_NEAR(heading(car()), 30, 2) << "facing the way it faced";
    EXPECT_EQ(comp<VehicleController>("car").wheels_on_ground(), 4);
}

TEST_F(Driving, WallsAndOtherVehiclesStopIt) {
    yard_with("",
              R"(,{"name": "van", "position": [0, 0, -12], "rotation": [0, 90, 0], "components": [
        {"type": "Rigidbody", "mass": 3000}, {"type": "BoxCollider", "center": [0, 1.1, 0], "size": [1.6, 1.6, 3]},
        {"type": "VehicleController"}]})");
    // The van was made active last; hand the wheel back to the car.
    find("car").hide();
    find("car").show();
    frames(30);
    drive(1, 0, 10);
    EXPECT_LT(car().position().z, 40 - 0.5f - 1.3f + 0.1f) << "the wall holds the car";
    EXPECT_GT(car().position().z, 30);
    drive(-1, 0, 12);
    EXPECT_GT(car().position().z - find("van").position().z, 0.8f + 1.3f - 0.2f)
        << "the parked van is shoved, not driven through";
}

TEST_F(Driving, ABoxRestsOnTheGroundAtItsOwnSize) {
    // Bullet's collision margin must not make a body stand off the ground.
    yard_with("", R"(,{"name": "crate", "position": [5, 2, 0], "components": [
        {"type": "Rigidbody", "mass": 50}, {"type": "BoxCollider", "center": [0, 0.5, 0]}]})");
    frames(180);
    EXPECT_NEAR(find("crate").position().y, 0, 0.01);
}

TEST_F(Driving, LongTurnsAtSpeedNeverStopDead) {
    // Its own rotation, written back every step, is never mistaken for a teleport (which
    // starts a body at rest).
    yard_with("");
    frames(30);
    engine().vehicles().input() = {1, 0.6f, false};
    frames(120);
    float last = comp<VehicleController>("car").speed();
    for (int i = 0; i < 1200; ++i) {
        frames(1);
        const float now = comp<VehicleController>("car").speed();
        ASSERT_GT(now, last - 0.5f) << "a sudden stop at step " << i;
        last = now;
    }
}

TEST_F(Driving, TheKinematicFlagHoldsAVehicleUnderFullThrottleAndLetsItGo) {
    yard_with("");
    frames(30);
    Rigidbody& body = comp<Rigidbody>("car");
    drive(1, 0, 1);
    body.set_kinematic(true);
    const Vec3 held = car().position();
    drive(1, 0.5f, 2);
    EXPECT_EQ(car().position(), held);
    EXPECT_EQ(body.velocity(), Vec3(0, 0, 0));
    body.set_kinematic(false);
    drive(1, 0, 2);
    EXPECT_GT(car().position().z, held.z + 2) << "let go, it drives on";
}

TEST_F(Driving, CoastingUnderDragFollowsTheLaw) {
    // With the idle brake off, a rolling vehicle loses speed by the drag law alone (plus a
    // little rolling resistance of the wheels).
    yard_with(R"(, "idle_brake": 0)");
    frames(30);
    drive(1, 0, 2);
    Rigidbody& body = comp<Rigidbody>("car");
    body.set_drag(5);
    const float v0 = comp<VehicleController>("car").speed();
    frames(30);
    const float expected = v0 * std::pow(1 / (1 + 5.0f / 60), 30);
    EXPECT_NEAR(comp<VehicleController>("car").speed(), expected, 0.15f * v0);
}

TEST_F(Driving, AParkedMachineStandsOnItsWheelsAndIsNeverDriven) {
    yard_with(R"(, "drivable": false)");
    frames(60);
    EXPECT_FALSE(engine().vehicles().active_vehicle());
    const Vec3 rest = car().position();
    EXPECT_NEAR(rest.y, 0, 0.06);
    drive(1, 1, 2);
    EXPECT_LT(glm::length(car().position() - rest), 0.01f);
}

TEST_F(Driving, TracksTurnOnTheSpot) {
    yard_with(R"(, "steering": "tracks", "turn_rate": 45)");
    frames(30);
    const Vec3 start = car().position();
    drive(0, 1, 2);
    EXPECT_NEAR(heading(car()), 90, 10);
    EXPECT_LT(glm::length(car().position() - start), 0.5f);
}

TEST_F(Driving, VolumesFireOnceWhenDrivenThrough) {
    yard_with("");
    frames(30);
    journal().clear();
    drive(1, 0, 4);
    drive(0, 0, 2, true);
    EXPECT_EQ(journal_of("gate.enter"), std::vector<std::string>{"gate.enter(car)"});
    EXPECT_EQ(journal_of("gate.exit"), std::vector<std::string>{"gate.exit(car)"});
    EXPECT_EQ(journal_of("car.enter"), std::vector<std::string>{"car.enter(gate)"});
}

TEST_F(Driving, AScriptDrivesToAVolumeOrFailsWithItsLine) {
    const struct {
        const char* what;
        const char* script;
        bool ok;
        const char* error;
    } cases[] = {
        {"reaches the gate, then the clock waits for it",
         "0.1 drive-to gate\n0.2 expect-shown gate\n", true, ""},
        {"backs up to a point", "0.1 drive-to 0 -8 -1 10\n", true, ""},
        {"behind the wall it never gets there", "0.1 drive-to 0 60 1 6\n", false,
         "script line 1: did not reach"},
        {"a hidden target is no target", "0.1 drive-to nowhere\n", false,
         "script line 1: nothing shown"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        yard_with("");
        std::string err;
        ASSERT_TRUE(runner().load_script(c.script, err)) << err;
        EXPECT_EQ(runner().run_script(0.2), c.ok) << runner().error();
        EXPECT_EQ(runner().error().rfind(c.error, 0), 0u) << runner().error();
    }
}

TEST_F(Driving, ATargetThatHidesWhenReachedCountsAsReached) {
    yard_with("");
    comp<Probe>("gate").when_enter = [](Probe& p, ObjectRef) { p.object().hide(); };
    std::string err;
    ASSERT_TRUE(runner().load_script("0.1 drive-to gate\n0.2 expect-hidden gate\n", err)) << err;
    EXPECT_TRUE(runner().run_script(0.2)) << runner().error();
    EXPECT_GT(car().position().z, 13);
}

TEST_F(Driving, TheFollowCameraStaysOutOfWalls) {
    // A wall right behind the car: the camera is pulled in front of it, still looking at the car.
    yard_with(
        "",
        R"(,{"name": "camera", "components": [{"type": "FollowCamera", "distance": 10, "height": 3}]},
        {"name": "backwall", "position": [0, 0, -5], "components": [{"type": "BoxCollider", "center": [0, 4, 0], "size": [30, 8, 1]}]})");
    frames(60);
    const Vec3 eye = find("camera").position();
    EXPECT_GT(eye.z, -4.5f) << "in front of the wall";
    EXPECT_LT(eye.z, car().position().z);
    const Vec3 look = find("camera").forward();
    EXPECT_GT(glm::dot(look, glm::normalize(car().position() - eye)), 0.9f);
    // With the wall gone it stands back at its distance.
    find("backwall").hide();
    frames(120);
    EXPECT_NEAR(find("camera").position().z, car().position().z - 10, 0.5f);
}

TEST_F(Driving, WheelRaysIgnoreVolumes) {
    // A volume under the wheels is no ground: the car stands on the slab below it.
    yard_with(
        "",
        R"(,{"name": "pad", "components": [{"type": "BoxCollider", "is_trigger": true, "center": [0, 0.2, 0], "size": [4, 0.4, 4]}]})");
    frames(120);
    EXPECT_NEAR(car().position().y, 0, 0.06);
}

TEST_F(Driving, TheWheelsSpinAndSteer) {
    yard_with("");
    frames(30);
    const Quat rest = find("fl").rotation();
    drive(1, 1, 0.5f);
    EXPECT_LT(std::abs(glm::dot(find("fl").rotation(), rest)), 0.999f);
    const Vec3 fl_axle = find("fl").rotation() * Vec3{0, 1, 0};
    const Vec3 rl_axle = find("rl").rotation() * Vec3{0, 1, 0};
    EXPECT_GT(std::abs(glm::dot(glm::normalize(fl_axle), glm::normalize(rl_axle)) - 1), 1e-3f)
        << "the front wheel is turned against the rear one";
}

TEST_F(Driving, ATrailerFollowsItsTruckThroughATurn) {
    yard_with("", R"(,{"name": "trailer", "position": [0, 0, -4.8], "components": [
        {"type": "Rigidbody", "mass": 1500}, {"type": "BoxCollider", "center": [0, 1.1, 0], "size": [1.4, 1.2, 4]},
        {"type": "Hitch", "tow": "car", "pivot": [0, 0.6, 2.4]}]})");
    frames(30);
    drive(1, 0, 1.5f);
    drive(1, 1, 2.5f);
    const Vec3 pin_on_car = find("car").position() + find("car").rotation() * Vec3{0, 0.6f, -2.4f};
    const Vec3 pin_on_trailer =
        find("trailer").position() + find("trailer").rotation() * Vec3{0, 0.6f, 2.4f};
    EXPECT_LT(glm::length(pin_on_car - pin_on_trailer), 0.8f) << "still hitched";
    const float turned = heading(find("trailer"));
    EXPECT_GT(turned, 20) << "the trailer swung round after the truck";
    const float bend = std::remainder(heading(find("car")) - turned, 360.0f);
    EXPECT_GT(bend, 0) << "it trails on the inside of the turn";
    EXPECT_LT(bend, 85);
}

}  // namespace
}  // namespace platform_test

namespace platform_test {
namespace {

using namespace platform;

// A machine with an arm: its box is part of the machine's shape, so it moves with the arm,
// touches volumes, and stops on the ground instead of sinking into it.
constexpr const char* kArmYard =
    R"({"clips": [{"id": "hum", "file": "sounds/hum.wav"}], "objects": [
  {"name": "ground", "components": [{"type": "BoxCollider", "center": [0, -0.5, 0], "size": [100, 1, 100]}]},
  {"name": "high", "position": [0, 4, 2], "components": [{"type": "Probe"}, {"type": "BoxCollider", "is_trigger": true, "size": [2, 1, 2]}]},
  {"name": "audio", "components": [{"type": "VehicleSound", "engine": "engine", "hydraulics": "pump"}], "children": [
    {"name": "engine", "id": "engine", "components": [{"type": "AudioSource", "clip": "hum", "loop": true}]},
    {"name": "pump", "id": "pump", "components": [{"type": "AudioSource", "clip": "hum", "loop": true}]}]},
  {"name": "machine", "components": [{"type": "Rigidbody", "mass": 5000},
     {"type": "BoxCollider", "center": [0, 1.2, 0], "size": [2, 1.6, 3]}, {"type": "VehicleController"}],
   "children": [{"name": "arm", "position": [0, 1.5, 2], "components": [
     {"type": "BoxCollider", "size": [1, 0.4, 1]}]}]}
]})";

class Tools : public EngineTest {
protected:
    Tools() {
        content.write("sounds/hum.wav", "RIFF");  // never decoded: headless sound plays nothing
        load(kArmYard);
        frames(60);
        journal().clear();
    }
    // Moves the arm by `dy` a frame, as a controller moves a tool part, for `n` frames.
    void lift(float dy, int n) {
        for (int i = 0; i < n; ++i) {
            find("arm").translate_local({0, dy, 0});
            frames(1);
        }
    }
};

TEST_F(Tools, APartsBoxMovesWithThePartIntoAVolume) {
    lift(0.05f, 60);
    EXPECT_EQ(journal_of("high.enter"), std::vector<std::string>{"high.enter(machine)"});
    lift(-0.05f, 40);
    EXPECT_EQ(journal_of("high.exit"), std::vector<std::string>{"high.exit(machine)"});
}

TEST_F(Tools, APartStopsOnTheGround) {
    lift(-0.05f, 60);
    const float bottom = find("arm").position().y - 0.2f;
    EXPECT_GT(bottom, -0.1f) << "the arm's box rests on the ground, not in it";
    EXPECT_LT(bottom, 0.2f);
    EXPECT_NEAR(find("machine").position().y, 0, 0.1) << "the machine is not lifted by its own arm";
}

// Where a part meets something it stops, whatever it meets and however fast it moves: a part
// touching a post from the start still stops on the ground and lifts away again; one moved
// 0.9 m in a frame (a long frame) does not jump through a thin plate; and a body under it
// stops it as the ground does, without the machine being lifted off its wheels.
TEST(ToolStops, APartStopsAtWhatItMeetsAndCanAlwaysMoveAway) {
    const struct {
        const char* what;
        const char* extra;  // what stands by the arm
        float step;         // metres the arm is moved down a frame
        float floor;        // the lowest the arm's box may come
    } cases[] = {
        {"touching a post from the start",
         R"({"name": "post", "position": [0.75, 1.5, 2], "components": [{"type": "BoxCollider", "size": [0.5, 3, 0.5]}]})",
         0.05f, -0.01f},
        {"a thin plate, in one long frame",
         R"({"name": "plate", "position": [0, 0.9, 2.2], "components": [{"type": "BoxCollider", "size": [1.6, 0.04, 1.2]}]})",
         0.9f, 0.92f},
        {"a body under it",
         R"({"name": "crate", "position": [0, 0, 2], "components": [{"type": "Rigidbody", "mass": 50}, {"type": "BoxCollider", "center": [0, 0.4, 0], "size": [1.2, 0.8, 1.2]}]})",
         0.05f, 0.8f},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        struct Yard : EngineTest {
            void TestBody() override {}
        } y;
        y.load(std::string(R"({"objects": [
  {"name": "ground", "components": [{"type": "BoxCollider", "center": [0, -0.5, 0], "size": [100, 1, 100]}]},
  {"name": "machine", "components": [{"type": "Rigidbody", "mass": 5000},
     {"type": "BoxCollider", "center": [0, 1.2, 0], "size": [2, 1.6, 3]}, {"type": "VehicleController"}],
   "children": [{"name": "arm", "position": [0, 1.5, 2], "components": [
     {"type": "BoxCollider", "size": [1, 0.4, 1]}]}]},
  )") + c.extra +
               "]}");
        y.frames(60);
        ObjectRef arm = y.find("arm");
        float lowest = 1e9f;
        for (int i = 0; i < 40; ++i) {
            arm.translate_local({0, -c.step, 0});
            y.frames(1);
            lowest = std::min(lowest, arm.position().y - 0.2f);
        }
        EXPECT_GT(lowest, c.floor) << "the arm went into it";
        EXPECT_NEAR(y.find("machine").position().y, 0, 0.1) << "the machine was lifted";
        const float stopped = arm.position().y;
        for (int i = 0; i < 20; ++i) {
            arm.translate_local({0, 0.05f, 0});
            y.frames(1);
        }
        EXPECT_NEAR(arm.position().y, stopped + 1.0f, 0.01f) << "it lifts away freely";
    }
}

TEST_F(Tools, EngineAndHydraulicsFollowWhatTheMachineDoes) {
    const AudioSource& engine_src = comp<AudioSource>("engine");
    const AudioSource& pump = comp<AudioSource>("pump");
    const float idle = engine_src.pitch();
    EXPECT_FALSE(pump.playing());
    lift(0.02f, 10);
    EXPECT_TRUE(pump.playing()) << "the pump runs while a part moves";
    frames(30);
    EXPECT_FALSE(pump.playing()) << "and stops soon after it stops";
    engine().vehicles().input() = {1, 0, false};
    frames(120);
    EXPECT_GT(engine_src.pitch(), idle + 0.3f);
    EXPECT_GT(engine_src.gain(), 0.8f);
    engine().vehicles().input() = {};
    frames(240);
    EXPECT_LT(engine_src.pitch(), idle + 0.1f);
    // Parked (nobody's active vehicle), its arm still runs the pump.
    comp<VehicleController>("machine").drivable = false;
    find("machine").hide();
    find("machine").show();
    frames(30);
    ASSERT_FALSE(engine().vehicles().active_vehicle());
    lift(0.02f, 10);
    EXPECT_TRUE(pump.playing());
}

}  // namespace
}  // namespace platform_test
