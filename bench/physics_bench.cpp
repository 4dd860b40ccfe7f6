// What our physics step costs over Bullet's own. Every gameplay level is entered as a player
// would and left standing; the one whose bodies cost Bullet most is stepped at the fixed 1/60 s
// through our world (vehicle controllers, the sync of bodies, parts and static boxes, Bullet,
// the write-back and the trigger volumes), and beside it, in the same run, a bare Bullet world
// built from the same static boxes and bodies with the same ray-cast vehicles. The ratio of the
// two is what our layer adds.
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "game_levels.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/physics/bullet_bridge.h"
#include "platform/physics/physics_world.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/headless.h"
#include "platform/vehicle/vehicle_bridge.h"
#include "state/register_game.h"

namespace {

using namespace platform;

using bench::game_options;
using bench::Level;
using bench::levels;
using game::game_registry;

// A level entered from the main menu, every level open, standing a second to settle.
struct Entered {
    std::unique_ptr<Engine> engine;
    std::unique_ptr<HeadlessRunner> runner;
    std::string name;
    size_t weight = 0;  // bodies and boxes in the simulation
};

Entered enter(const Level& level) {
    Entered out;
    out.engine = std::make_unique<Engine>(game_registry(), nullptr, game_options());
    out.runner = std::make_unique<HeadlessRunner>(*out.engine);
    out.name = level.name;
    Engine& e = *out.engine;
    std::string err;
    if (!bench::enter_level(e, *out.runner, level, err)) return out;
    const WorldContents c = contents(e.physics());
    out.weight = c.statics.size() + c.bodies.size();
    return out;
}

struct BareWorld;
double bare_cost(PhysicsWorld& ours);

// The heaviest gameplay level, found once: the one whose bodies cost Bullet the most to step.
// Engines must go in the reverse order of their making, so each level is weighed and let go
// before the next one is entered.
Entered& heaviest() {
    static Entered* best = [] {
        const std::vector<Level> all = levels();
        size_t pick = 0;
        double most = 0;
        for (size_t i = 0; i < all.size(); ++i) {
            Entered e = enter(all[i]);
            const double cost = bare_cost(e.engine->physics());
            if (cost > most) {
                most = cost;
                pick = i;
            }
        }
        return new Entered(enter(all[pick]));
    }();
    return *best;
}

// The same boxes, bodies and ray-cast vehicles in a Bullet world of their own.
struct BareWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::unique_ptr<btDefaultVehicleRaycaster> raycaster;
    std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;

    explicit BareWorld(PhysicsWorld& ours) {
        world.setGravity(btVector3(0, PhysicsWorld::kGravity, 0));
        raycaster = std::make_unique<btDefaultVehicleRaycaster>(&world);
        const WorldContents c = contents(ours);
        for (const btRigidBody* s : c.statics) {
            auto* box = static_cast<const btBoxShape*>(s->getCollisionShape());
            shapes.push_back(std::make_unique<btBoxShape>(box->getHalfExtentsWithMargin()));
            btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shapes.back().get());
            bodies.push_back(std::make_unique<btRigidBody>(info));
            bodies.back()->setWorldTransform(s->getWorldTransform());
            world.addRigidBody(bodies.back().get());
        }
        for (const PhysicsBody* b : c.bodies) {
            auto compound = std::make_unique<btCompoundShape>();
            const btCompoundShape& src = *b->compound;
            for (int i = 0; i < src.getNumChildShapes(); ++i) {
                auto* box = static_cast<const btBoxShape*>(src.getChildShape(i));
                shapes.push_back(std::make_unique<btBoxShape>(box->getHalfExtentsWithMargin()));
                compound->addChildShape(src.getChildTransform(i), shapes.back().get());
            }
            const float mass = b->frozen() ? 0 : 1 / std::max(b->body->getInvMass(), 1e-6f);
            btVector3 inertia(0, 0, 0);
            if (mass > 0 && compound->getNumChildShapes() > 0)
                compound->calculateLocalInertia(mass, inertia);
            motions.push_back(std::make_unique<btDefaultMotionState>(b->body->getWorldTransform()));
            btRigidBody::btRigidBodyConstructionInfo info(mass, motions.back().get(),
                                                          compound.get(), inertia);
            shapes.push_back(std::move(compound));
            bodies.push_back(std::make_unique<btRigidBody>(info));
            btRigidBody* body = bodies.back().get();
            if (b->frozen())
                body->setCollisionFlags(body->getCollisionFlags() |
                                        btCollisionObject::CF_KINEMATIC_OBJECT);
            body->forceActivationState(b->body->getActivationState());
            world.addRigidBody(body);
            // The same ray-cast vehicle, wheel for wheel, where ours has one.
            const btRaycastVehicle* rv = raycast_vehicle(*b);
            if (!rv || b->frozen()) continue;
            btRaycastVehicle::btVehicleTuning tuning;
            vehicles.push_back(std::make_unique<btRaycastVehicle>(tuning, body, raycaster.get()));
            btRaycastVehicle& v = *vehicles.back();
            v.setCoordinateSystem(0, 1, 2);
            for (int i = 0; i < rv->getNumWheels(); ++i) {
                const btWheelInfo& w = rv->getWheelInfo(i);
                tuning.m_suspensionStiffness = w.m_suspensionStiffness;
                tuning.m_frictionSlip = w.m_frictionSlip;
                tuning.m_maxSuspensionForce = w.m_maxSuspensionForce;
                v.addWheel(w.m_chassisConnectionPointCS, w.m_wheelDirectionCS, w.m_wheelAxleCS,
                           w.m_suspensionRestLength1, w.m_wheelsRadius, tuning, w.m_bIsFrontWheel);
            }
            world.addAction(&v);
        }
    }
    ~BareWorld() {
        for (auto& v : vehicles) world.removeAction(v.get());
        for (auto& b : bodies) world.removeRigidBody(b.get());
    }
};

// Microseconds a step of the bare copy of a world takes, over a few hundred steps.
double bare_cost(PhysicsWorld& ours) {
    BareWorld bare(ours);
    for (int i = 0; i < 60; ++i)
        bare.world.stepSimulation(PhysicsWorld::kStep, 0, PhysicsWorld::kStep);
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 300; ++i)
        bare.world.stepSimulation(PhysicsWorld::kStep, 0, PhysicsWorld::kStep);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
               .count() /
           300;
}

// One fixed step of ours, as the engine's frame runs it: the fixed updates of the components
// that take them, then the world's step.
void our_step(Engine& e) {
    e.scene().for_each_active(Phase::FixedUpdate,
                              [](Behaviour& c) { c.fixed_update(PhysicsWorld::kStep); });
    e.physics().step(PhysicsWorld::kStep);
}

void BM_OurStep(benchmark::State& state) {
    Entered& lvl = heaviest();
    Engine& e = *lvl.engine;
    for (int i = 0; i < 120; ++i) our_step(e);
    const long before = g_allocations;
    for (auto _ : state) our_step(e);
    state.SetLabel(lvl.name);
    state.counters["allocs_per_step"] = benchmark::Counter(
        static_cast<double>(g_allocations - before) / static_cast<double>(state.iterations()));
    state.counters["bodies_and_boxes"] = static_cast<double>(lvl.weight);
}
BENCHMARK(BM_OurStep);

void BM_BareBulletStep(benchmark::State& state) {
    Entered& lvl = heaviest();
    BareWorld bare(lvl.engine->physics());
    for (int i = 0; i < 120; ++i)
        bare.world.stepSimulation(PhysicsWorld::kStep, 0, PhysicsWorld::kStep);
    for (auto _ : state) bare.world.stepSimulation(PhysicsWorld::kStep, 0, PhysicsWorld::kStep);
    state.SetLabel(lvl.name);
}
BENCHMARK(BM_BareBulletStep);

// Ours and the bare world, step by step in turn, so that the ratio comes from one stretch of the
// same run.
void pair_steps(benchmark::State& state, Entered& lvl) {
    Engine& e = *lvl.engine;
    BareWorld bare(e.physics());
    using Clock = std::chrono::steady_clock;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        our_step(e);
        const auto t1 = Clock::now();
        bare.world.stepSimulation(PhysicsWorld::kStep, 0, PhysicsWorld::kStep);
        const auto t2 = Clock::now();
        ours += std::chrono::duration<double, std::micro>(t1 - t0).count();
        theirs += std::chrono::duration<double, std::micro>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_us"] = ours / n;
    state.counters["bare_us"] = theirs / n;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    state.counters["bodies_and_boxes"] = static_cast<double>(lvl.weight);
    state.SetLabel(lvl.name);
}

void BM_OursOverBare(benchmark::State& state) { pair_steps(state, heaviest()); }
BENCHMARK(BM_OursOverBare);

// The same pairing in every level, to show where our layer costs more or less than Bullet.
void BM_OursOverBareInLevel(benchmark::State& state) {
    Entered lvl = enter(levels().at(static_cast<size_t>(state.range(0))));
    for (int i = 0; i < 60; ++i) our_step(*lvl.engine);
    pair_steps(state, lvl);
}
BENCHMARK(BM_OursOverBareInLevel)->DenseRange(0, 14)->ArgName("level");

}  // namespace

BENCHMARK_MAIN();
