#include "platform/core/animation.h"

#include <gtest/gtest.h>

#include <memory>

#include "../../support/harness.h"
#include "platform/core/scene.h"

namespace platform {
namespace {

// A gate arm that rises 2 units and turns 90 degrees over one second, then starts over.
class CoreAnimation : public ::testing::Test {
protected:
    void SetUp() override {
        auto s = std::make_unique<Scene>("anim");
        auto parent = std::make_unique<GameObject>("gate", s.get());
        auto arm = std::make_unique<GameObject>("arm", s.get());
        anim = static_cast<Animation*>(arm->add_component(std::make_unique<Animation>()));
        AnimationKey a, b;
        a.t = 0;
        a.has_position = a.has_rotation = true;
        b.t = 1;
        b.position = {0, 2, 0};
        b.rotation = {90, 0, 0};
        b.has_position = b.has_rotation = true;
        anim->keys = {a, b};
        arm_obj = arm->ref();
        gate_obj = parent->ref();
        parent->add_child(std::move(arm));
        s->add_root(std::move(parent));
        h.engine().set_scene(std::move(s));
    }
    // Frames until the animation's own clock has run t seconds (its first frame has no delta).
    void play(double t) { h.seconds(t); }
    float y() const { return arm_obj.local_position().y; }

    sw_test::Harness h;
    Animation* anim = nullptr;
    ObjectRef arm_obj;
    ObjectRef gate_obj;
};

TEST_F(CoreAnimation, InterpolatesBetweenKeysAndLoops) {
    h.frames(1);  // the first frame only starts the clock
    play(0.5);
    EXPECT_NEAR(y(), 1.0f, 1e-3);
    EXPECT_NEAR(euler_angles_of(arm_obj.local_rotation()).x, 45.0f, 0.1f);
    play(0.75);  // 1.25 s: a quarter into the second round
    EXPECT_NEAR(y(), 0.5f, 1e-3);
}

TEST_F(CoreAnimation, NonLoopingHoldsTheLastKey) {
    anim->loop = false;
    h.frames(1);
    play(1.5);
    EXPECT_NEAR(y(), 2.0f, 1e-4);
}

TEST_F(CoreAnimation, DisabledItHoldsStillAndEnablingStartsItOver) {
    h.frames(1);
    play(0.5);
    anim->set_enabled(false);
    const float held = y();
    play(0.3);
    EXPECT_FLOAT_EQ(y(), held);

    anim->set_enabled(true);
    EXPECT_NEAR(y(), 0.0f, 1e-5);  // back at the first key at once
    play(0.25);
    EXPECT_NEAR(y(), 0.5f, 1e-3);
}

TEST_F(CoreAnimation, ShowingItsObjectAgainStartsFromTheBeginning) {
    h.frames(1);
    play(0.75);
    gate_obj.hide();
    play(0.4);
    EXPECT_NEAR(y(), 1.5f, 1e-3);  // a hidden object does not play
    gate_obj.show();
    EXPECT_NEAR(y(), 0.0f, 1e-5);
    play(0.5);
    EXPECT_NEAR(y(), 1.0f, 1e-3);
}

}  // namespace
}  // namespace platform
