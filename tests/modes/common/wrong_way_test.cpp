// The loader's loading and unloading points and the excavator's drops in the truck are jobs
// for the machine's tool. The loader is driven at each point from all round, at half and at full
// throttle, with its tool untouched or held where it does not do the job (arms up at the heap,
// arms down or the bucket tipped at the hopper); the excavator, which stands on its tracks in
// the dig levels, swings its bucket round with the boom down, the arm out or the bucket curled.
// No point is reached, however hard the loader rams the heap or the hopper.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../../support/harness.h"
#include "../../support/ramming.h"
#include "modes/excavator/excavator.h"
#include "modes/loader/playerscriptLoader.h"
#include "modes/loader/wheelloader.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/vehicles.h"
#include "state/handoff.h"

namespace game {
namespace {

using platform::BoxCollider;
using platform::GameObject;
using platform::ObjectRef;
using platform::PhysicsWorld;
using platform::Vec3;
using sw_test::place_facing;
using sw_test::solid_boxes;
using sw_test::steer_at;
using sw_test::usable;
using sw_test::volume_of;

enum class Mode { Loader, Excavator };

// A way of holding the tool before driving: the buttons held, and for how long.
struct Pose {
    const char* name;
    std::function<void(GameObject&, bool)> hold;  // presses (true) or releases (false)
    float seconds;
};

void loader_hold(GameObject& m, bool on, void (wheelloader::*press)(),
                 void (wheelloader::*release)()) {
    wheelloader* w = m.find_component<wheelloader>();
    (w->*(on ? press : release))();
}
void excavator_hold(GameObject& m, bool on, void (excavator::*press)(),
                    void (excavator::*release)()) {
    excavator* x = m.find_component<excavator>();
    (x->*(on ? press : release))();
}

const Pose kUntouched{"untouched", [](GameObject&, bool) {}, 0};
const Pose kArmsUp{"arms up",
                   [](GameObject& m, bool on) {
                       loader_hold(m, on, &wheelloader::armsuptrue, &wheelloader::armsupfalse);
                   },
                   3};
const Pose kArmsDown{"arms down",
                     [](GameObject& m, bool on) {
                         loader_hold(m, on, &wheelloader::armsdowntrue,
                                     &wheelloader::armsdownfalse);
                     },
                     3};
const Pose kLoaderBucketTipped{"bucket tipped",
                               [](GameObject& m, bool on) {
                                   loader_hold(m, on, &wheelloader::bucketdowntrue,
                                               &wheelloader::bucketdownfalse);
                               },
                               4};
const Pose kBoomDown{"boom down",
                     [](GameObject& m, bool on) {
                         excavator_hold(m, on, &excavator::upperarmdowntrue,
                                        &excavator::upperarmdownfalse);
                     },
                     1.5f};
const Pose kArmOut{"arm out",
                   [](GameObject& m, bool on) {
                       excavator_hold(m, on, &excavator::innerarmouttrue,
                                      &excavator::innerarmoutfalse);
                   },
                   1.5f};
const Pose kExcavatorBucketCurled{"bucket curled",
                                  [](GameObject& m, bool on) {
                                      excavator_hold(m, on, &excavator::bucketintrue,
                                                     &excavator::bucketinfalse);
                                  },
                                  2};
struct Point {
    Mode mode;
    int level;
    const char* name;
    bool loaded;  // the chain opens it with the bucket loaded
    const Pose* pose;
};

void PrintTo(const Point& p, std::ostream* os) {
    *os << (p.mode == Mode::Loader ? "loader" : "excavator") << " level " << p.level << " "
        << p.name << ", " << p.pose->name;
}

std::vector<Point> points() {
    std::vector<Point> out;
    auto add = [&](Mode m, int level, const char* name, bool loaded,
                   std::initializer_list<const Pose*> poses) {
        for (const Pose* p : poses) out.push_back({m, level, name, loaded, p});
    };
    for (int level : {1, 3}) {
        add(Mode::Loader, level, "loaderdrag", false, {&kUntouched, &kArmsUp});
        add(Mode::Loader, level, "loaderfinish", true,
            {&kUntouched, &kArmsDown, &kLoaderBucketTipped});
    }
    // The dig levels' excavator stands on its tracks (it cannot be driven, which the test
    // below holds), so only its tool can come near a point: the drops in the truck are swept
    // by the swing with the boom, the arm and the bucket held where they do not belong.
    const std::initializer_list<const Pose*> at_truck{&kUntouched, &kBoomDown, &kArmOut,
                                                      &kExcavatorBucketCurled};
    add(Mode::Excavator, 1, "sand3drop", true, at_truck);
    for (int level : {2, 4}) {
        add(Mode::Excavator, level, "sand1drop", true, at_truck);
        add(Mode::Excavator, level, "sand2drop", true, at_truck);
    }
    return out;
}

GameObject* find_below(GameObject& root, const std::string& name) {
    if (root.name() == name) return &root;
    for (auto& ch : root.children())
        if (GameObject* g = find_below(*ch, name)) return g;
    return nullptr;
}

// A level loaded with one of its points opened as its chain would open it: shown, its volume
// live, and the excavator's bucket loaded where the chain has loaded it.
struct Opened {
    ObjectRef machine;
    ObjectRef point;
    BoxCollider* vol = nullptr;
    std::vector<BoxCollider*> mine;

    // The game took the point: it went, hid or shut, or the loader's bucket cycle began.
    bool taken() const {
        return !point || !point.active_in_hierarchy() || !vol->enabled() ||
               playerscriptLoader::throughstones;
    }
    bool touched() const {
        if (taken()) return true;
        for (BoxCollider* m : mine)
            if (usable(*m) && vol->senses_box(*m) && PhysicsWorld::overlaps(*m, *vol)) return true;
        return false;
    }
};

void open(sw_test::Harness& h, const Point& p, Opened& o) {
    const bool loader = p.mode == Mode::Loader;
    if (loader)
        handoff::levelnoL = p.level;
    else
        handoff::levelnoE = p.level;
    h.load(loader ? "gameplayLoader" : "gameplayExcvator");
    h.frames(1);
    o.machine = loader ? h.find_active("loader") : [&] {
        ObjectRef found;
        h.scene().for_each_object([&](GameObject* g) {
            if (g->active_in_hierarchy() && g->find_component<excavator>()) found = g->ref();
        });
        return found;
    }();
    ASSERT_TRUE(o.machine);
    ObjectRef root = h.scene().find("level" + std::to_string(p.level));
    ASSERT_TRUE(root);
    GameObject* found = find_below(*root.ptr(), p.name);
    o.point = found ? found->ref() : h.scene().find(p.name);
    ASSERT_TRUE(o.point) << p.name;
    for (GameObject* g = o.point.ptr(); g; g = g->parent()) g->set_active(true);
    o.vol = volume_of(*o.point.ptr());
    ASSERT_NE(o.vol, nullptr);
    o.vol->set_enabled(true);
    if (!loader && p.loaded) o.machine.ptr()->find_component<excavator>()->bucket.child(1).show();
    o.mine = solid_boxes(*o.machine.ptr());
}

class WrongWay : public ::testing::TestWithParam<Point> {};

TEST_P(WrongWay, NoPointIsReachedWithoutItsTool) {
    const Point p = GetParam();
    if (p.mode == Mode::Excavator) {
        // The tool in its pose, then swung all the way right and back all the way left.
        sw_test::Harness h;
        Opened o;
        ASSERT_NO_FATAL_FAILURE(open(h, p, o));
        p.pose->hold(*o.machine.ptr(), true);
        h.seconds(p.pose->seconds);
        p.pose->hold(*o.machine.ptr(), false);
        excavator* x = o.machine.ptr()->find_component<excavator>();
        const Vec3 bucket_at = x->bucket.position();
        bool entered = false;
        float farthest = 0;
        for (const bool right : {true, false}) {
            right ? x->bodyrotaterighttrue() : x->bodyrotatelefttrue();
            for (int f = 0; f < 6 * 60 && !entered; ++f) {
                h.frames(1);
                entered = o.touched();
                farthest = std::max(farthest, glm::length(x->bucket.position() - bucket_at));
            }
            right ? x->bodyrotaterightfalse() : x->bodyrotateleftfalse();
        }
        EXPECT_FALSE(entered) << p.name << " reached with the tool " << p.pose->name;
        EXPECT_GT(farthest, 0.5f) << "the swing did not move the bucket";
        return;
    }
    // Every heading at both throttles for the untouched tool; the held poses at full throttle
    // from every other heading, which is enough to find a pose that reaches.
    const bool untouched = p.pose == &kUntouched;
    const int headings = untouched ? 16 : 8;
    const std::vector<float> throttles =
        untouched ? std::vector<float>{0.5f, 1.0f} : std::vector<float>{1.0f};
    int runs = 0;
    for (int k = 0; k < headings; ++k) {
        for (const float throttle : throttles) {
            SCOPED_TRACE("heading " + std::to_string(k * 360 / headings) + ", throttle " +
                         std::to_string(throttle));
            sw_test::Harness h;
            Opened o;
            ASSERT_NO_FATAL_FAILURE(open(h, p, o));
            ObjectRef machine = o.machine;
            const Vec3 goal = o.vol->world_center();

            // Start 8 m out on the heading (further if that spot is taken), facing the point.
            const float a = static_cast<float>(k) * 6.2831853f / headings;
            const bool placed = place_facing(h, machine, o.mine, goal, a);
            if (!placed) continue;
            ++runs;
            h.frames(1);

            // The tool is set in its pose first, standing well clear of the point.
            p.pose->hold(*machine.ptr(), true);
            h.seconds(p.pose->seconds);
            p.pose->hold(*machine.ptr(), false);

            // Drive at the point for 8 s, steering at it as a player would, and keep pushing.
            auto& in = h.engine().vehicles().input();
            auto vc = machine.get<platform::VehicleController>();
            bool entered = false;
            for (int f = 0; f < 8 * 60 && !entered; ++f) {
                in = {throttle, steer_at(*vc, machine.position(), goal), false};
                h.frames(1);
                entered = o.touched();
            }
            in = {};
            EXPECT_FALSE(entered) << p.name << " reached with the tool " << p.pose->name;
        }
    }
    // Half the starts may be taken by the yard's props and fences.
    EXPECT_GE(runs, headings * static_cast<int>(throttles.size()) / 2)
        << "too few headings had room to start from";
}

// The dig levels' excavator works only its tool: full throttle and full steering move it
// nowhere, so no point can be rammed there.
TEST(WrongWay, TheDigLevelsExcavatorCannotBeDriven) {
    for (const int level : {1, 2, 4}) {
        SCOPED_TRACE("excavator level " + std::to_string(level));
        sw_test::Harness h;
        Opened o;
        ASSERT_NO_FATAL_FAILURE(open(
            h, {Mode::Excavator, level, level == 1 ? "sand3drop" : "sand1drop", false, &kUntouched},
            o));
        const Vec3 at = o.machine.position();
        h.engine().vehicles().input() = {1.0f, 1.0f, false};
        h.seconds(3);
        h.engine().vehicles().input() = {};
        EXPECT_LT(glm::length(o.machine.position() - at), 0.05f);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPoint, WrongWay, ::testing::ValuesIn(points()));

}  // namespace
}  // namespace game
