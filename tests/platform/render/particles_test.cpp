#include "platform/render/particles.h"

#include <gtest/gtest.h>

#include <memory>

#include "../../support/harness.h"
#include "platform/core/scene.h"

namespace platform {
namespace {

ParticleStyle puff() {
    ParticleStyle s;
    s.life = 1;
    s.speed = 2;
    s.spread = 0.5f;
    s.start_size = 0.2f;
    s.end_size = 1.0f;
    s.start_color = {0.2f, 0.2f, 0.2f, 0.8f};
    s.end_color = {0.6f, 0.6f, 0.6f, 0};
    return s;
}

// A few emits and steps, as a frame's emitters and the engine make them.
void play(Particles& p) {
    p.emit(puff(), {0, 1, 0}, {0, 1, 0}, 5);
    p.step(1.0f / 60);
    p.emit(puff(), {2, 0, 0}, {1, 0, 0}, 7, {0, 0, 3});
    for (int i = 0; i < 20; ++i) p.step(1.0f / 60);
}

TEST(Particles, TheSameRunMakesTheSameParticlesAndAnotherSeedOthers) {
    Particles a, b, c;
    c.set_seed(99);
    for (Particles* p : {&a, &b, &c}) play(*p);
    ASSERT_EQ(a.live().size(), 12u);
    ASSERT_EQ(b.live().size(), a.live().size());
    bool differs = false;
    for (size_t i = 0; i < a.live().size(); ++i) {
        EXPECT_EQ(a.live()[i].position, b.live()[i].position) << i;
        EXPECT_EQ(a.live()[i].life, b.live()[i].life) << i;
        differs |= a.live()[i].position != c.live()[i].position;
    }
    EXPECT_TRUE(differs);
    // A scene loaded starts the count again: the next run makes what the first one made.
    a.clear();
    play(a);
    for (size_t i = 0; i < a.live().size(); ++i)
        EXPECT_EQ(a.live()[i].position, b.live()[i].position) << i;
}

TEST(Particles, TheSpreadStaysWithinTheStyle) {
    Particles p;
    const ParticleStyle s = puff();
    p.emit(s, {0, 0, 0}, {0, 5, 0}, 200, {1, 0, 0});
    for (const Particle& q : p.live()) {
        // Carried along, then the speed up the direction, give or take the spread on each axis.
        EXPECT_NEAR(q.velocity.x, 1, s.speed * s.spread + 1e-5f);
        EXPECT_NEAR(q.velocity.y, s.speed, s.speed * s.spread + 1e-5f);
        EXPECT_NEAR(q.velocity.z, 0, s.speed * s.spread + 1e-5f);
        EXPECT_GE(q.life, 0.75f * s.life);
        EXPECT_LE(q.life, 1.25f * s.life);
    }
}

TEST(Particles, AFullPoolTurnsNewOnesAwayAndOldOnesAgeOut) {
    Particles p;
    EXPECT_EQ(p.emit(puff(), {}, {0, 1, 0}, Particles::kCapacity - 10), Particles::kCapacity - 10);
    EXPECT_EQ(p.emit(puff(), {}, {0, 1, 0}, 25), 10);
    EXPECT_EQ(p.live().size(), static_cast<size_t>(Particles::kCapacity));
    p.step(0.5f);
    // Halfway through a life of one second give or take a quarter: faded and grown that far.
    for (const Particle& q : p.live()) {
        EXPECT_GT(q.size(), 0.2f);
        EXPECT_LT(q.size(), 1.0f);
        EXPECT_LT(q.color().a, 0.8f);
        EXPECT_GT(q.color().a, 0);
    }
    p.step(0.8f);  // past the longest life
    EXPECT_TRUE(p.live().empty());
    EXPECT_EQ(p.emit(puff(), {}, {0, 1, 0}, 3), 3);
}

TEST(Particles, LiftAndDragTakeTheirWay) {
    struct Case {
        float lift, drag;
        bool rises_faster, slows;
    };
    for (const Case c :
         {Case{3, 0, true, false}, Case{-9, 0, false, false}, Case{0, 4, false, true}}) {
        Particles p;
        ParticleStyle s = puff();
        s.spread = 0;
        s.lift = c.lift;
        s.drag = c.drag;
        p.emit(s, {}, {0, 1, 0}, 1);
        for (int i = 0; i < 30; ++i) p.step(1.0f / 60);
        ASSERT_EQ(p.live().size(), 1u);
        const float vy = p.live()[0].velocity.y;
        EXPECT_EQ(vy > s.speed + 0.01f, c.rises_faster) << c.lift << " " << c.drag;
        EXPECT_EQ(vy < s.speed - 0.01f, c.slows || c.lift < 0) << c.lift << " " << c.drag;
    }
}

// An emitter in a scene of its own, on the engine's clock.
class Emitter : public ::testing::Test {
protected:
    void SetUp() override {
        auto s = std::make_unique<Scene>("smoke");
        auto o = std::make_unique<GameObject>("exhaust", s.get());
        o->transform().set_position({3, 2, 1});
        e = static_cast<ParticleEmitter*>(o->add_component(std::make_unique<ParticleEmitter>()));
        e->rate = 20;
        e->style.speed = 0;
        s->add_root(std::move(o));
        h.engine().set_scene(std::move(s));
    }
    sw_test::Harness h;
    ParticleEmitter* e = nullptr;
};

TEST_F(Emitter, MakesItsRateTimesItsLevelAtItsPoint) {
    struct Case {
        float level;
        uint32_t made;  // in two seconds
    };
    for (const Case c : {Case{1, 40}, Case{0.25f, 10}, Case{0, 0}}) {
        e->level = c.level;
        const uint32_t before = particles().made();
        h.seconds(2);
        EXPECT_NEAR(static_cast<double>(particles().made() - before), c.made, 1.0) << c.level;
    }
    e->level = 1;
    h.seconds(0.2);
    ASSERT_FALSE(particles().live().empty());
    EXPECT_EQ(particles().live().back().position, Vec3(3, 2, 1));
}

}  // namespace
}  // namespace platform
