// A ghost file keeps a machine's poses 20 times a second; the ghost plays them back in order,
// between the samples, on a copy of the machine's meshes.
#include "platform/runtime/ghost.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "../../menu/objects.h"
#include "../../support/harness.h"
#include "platform/render/model.h"
#include "platform/render/render.h"

namespace {

using menu_test::SceneBuilder;
using platform::GhostTrack;

struct Machine {
    platform::GameObject* root;
    platform::GameObject* arm;   // turns on the root
    platform::GameObject* load;  // shown half way
};

Machine build(SceneBuilder& b) {
    Machine m{b.object("machine"), nullptr, nullptr};
    auto add = [](platform::GameObject* parent, const char* name) {
        auto* o = parent->add_child(std::make_unique<platform::GameObject>(name, parent->scene()));
        SceneBuilder::add<platform::MeshRenderer>(o);
        return o;
    };
    SceneBuilder::add<platform::MeshRenderer>(m.root);
    m.arm = add(m.root, "arm");
    m.load = add(m.arm, "load");
    m.load->set_active(false);
    return m;
}

TEST(Ghost, TheRecordedPosesPlayBackInOrderBetweenTheSamples) {
    sw_test::Harness h;
    SceneBuilder b;
    Machine m = build(b);
    auto* ghost = SceneBuilder::add<platform::Ghost>(b.object("ghost"));
    b.install(h.engine());
    // A second of driving at 60 frames a second: 4 m/s along x, the arm turning 90 degrees.
    platform::GhostRecorder rec;
    for (int f = 0; f <= 60; ++f) {
        const float t = static_cast<float>(f) / 60;
        m.root->transform().set_position({4 * t, 0, 0});
        m.arm->transform().local_rotation = platform::euler(90 * t, 0, 0);
        m.load->set_active(t >= 0.5f);
        rec.sample(t, m.root->ref());
    }
    GhostTrack track;
    std::string error;
    ASSERT_TRUE(GhostTrack::parse(rec.text(), track, error)) << error;
    ASSERT_EQ(track.samples().size(), 21u) << "20 a second, the first at 0";
    for (size_t i = 1; i < track.samples().size(); ++i)
        EXPECT_GT(track.samples()[i].time, track.samples()[i - 1].time);

    ASSERT_TRUE(ghost->set_track(track, error)) << error;
    const platform::ObjectRef copy = ghost->copy_of(0);
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy.child_count(), 1);
    const platform::ObjectRef arm = copy.child(0), load = arm.child(0);
    for (float t : {0.0f, 0.2f, 0.325f, 0.6f, 1.0f}) {
        SCOPED_TRACE(t);
        ghost->show_at(t);
        EXPECT_TRUE(copy.active_in_hierarchy());
        EXPECT_NEAR(copy.position().x, 4 * t, 1e-3f);
        EXPECT_NEAR(glm::degrees(glm::angle(arm.local_rotation())), 90 * t, 0.05f);
        EXPECT_EQ(load.active_in_hierarchy(), t >= 0.5f);
    }
    // Past the end it stays at the last pose.
    ghost->show_at(5);
    EXPECT_NEAR(copy.position().x, 4, 1e-3f);
    // The copy draws with the ghost's material, and the machine itself is untouched.
    EXPECT_EQ(copy.get<platform::MeshRenderer>()->material, ghost->material);
    EXPECT_NEAR(m.root->transform().position().x, 4, 1e-6f);
}

TEST(Ghost, ADamagedFileIsRefusedWithItsLine) {
    const std::string machine = "ghost 1\nm 0 2\nn 0 1 0 0 0 1 0 0 0\nn 1 1 0 1 0 1 0 0 0\n";
    const struct {
        std::string text;
        int line;
    } cases[] = {{"", 0},
                 {"ghost 2\n", 1},
                 {"\x01\x02 junk\n", 1},
                 {"ghost 1\nm 0 2\nn 0 1 0 0 0 1 0 0 0\n", 3},
                 {machine + "f 0 1 0 0 0 1 0 0 0\n", 5},    // a machine never described
                 {machine + "f 0 0 0 0 0 0 0 0 0\n", 5},    // no rotation
                 {machine + "f 0 0 nan 0 0 1 0 0 0\n", 5},  // not a number
                 {machine + "f 1 0 0 0 0 1 0 0 0\nf 0.5 0 0 0 0 1 0 0 0\n", 6},  // back in time
                 {machine + "f 0 0 0 0 0 1 0 0 0 7 1 0 0 0 1 0 0 0\n", 5},       // no such object
                 {machine + "f 0 0 0 0 0 1 0 0 0 1 1 0 0\n", 5},                 // cut short
                 {"ghost 1\nm 0 99999\n", 2},
                 {"ghost 1\nq\n", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        GhostTrack t;
        std::string error;
        EXPECT_FALSE(GhostTrack::parse(c.text, t, error));
        EXPECT_EQ(error.rfind("line " + std::to_string(c.line) + ":", 0), 0u) << error;
        EXPECT_TRUE(t.empty());
    }
    GhostTrack ok;
    std::string error;
    EXPECT_TRUE(GhostTrack::parse(machine + "f 0 0 0 0 0 1 0 0 0\n", ok, error)) << error;
}

// A ghost recorded on another scene (a level changed since) is not shown at all.
TEST(Ghost, AGhostOfMachinesThisSceneDoesNotHaveIsRefused) {
    sw_test::Harness h;
    SceneBuilder b;
    build(b);
    auto* ghost = SceneBuilder::add<platform::Ghost>(b.object("ghost"));
    b.install(h.engine());
    GhostTrack track;
    std::string error;
    ASSERT_TRUE(GhostTrack::parse("ghost 1\nm 0 1\nn 0 1 0 0 0 1 0 0 0\nf 0 0 0 0 0 1 0 0 0\n",
                                  track, error));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ghost->set_track(track, error));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ghost refused"), std::string::npos);
    EXPECT_EQ(ghost->game_object().children().size(), 0u);
}

// The text is written from the samples when asked: asked while the run goes on, then again at
// its end, it is the text of a run asked only at its end, whichever machine was driven.
TEST(Ghost, TheTextAskedDuringARunIsTheTextAskedAtItsEnd) {
    sw_test::Harness h;
    SceneBuilder b;
    Machine first = build(b), second = build(b);
    b.install(h.engine());
    platform::GhostRecorder asked_often, asked_once;
    for (int f = 0; f <= 60; ++f) {
        const float t = static_cast<float>(f) / 60;
        first.arm->transform().local_rotation = platform::euler(90 * t, 0, 0);
        second.root->transform().set_position({0, 0, 3 * t});
        // The player changes machines half way.
        const platform::ObjectRef driven = t < 0.5f ? first.root->ref() : second.root->ref();
        asked_often.sample(t, driven);
        asked_once.sample(t, driven);
        if (f % 7 == 0) (void)asked_often.text();
    }
    EXPECT_EQ(asked_often.text(), asked_once.text());
    GhostTrack track;
    std::string error;
    ASSERT_TRUE(GhostTrack::parse(asked_once.text(), track, error)) << error;
    EXPECT_EQ(track.machines().size(), 2u);
    ASSERT_EQ(track.samples().size(), 21u);
    EXPECT_EQ(track.samples().front().machine, 0);
    EXPECT_EQ(track.samples().back().machine, 1);
    EXPECT_NEAR(track.samples().back().root.position.z, 3, 1e-4f);
}

}  // namespace

// A modelled machine's ghost moves the model's parts with its own copies, never the machine's.
TEST(Ghost, AModelledMachinesCopyBindsItsPartsToTheCopy) {
    sw_test::Harness h;
    SceneBuilder b;
    Machine m = build(b);
    auto* model = SceneBuilder::add<platform::ModelRenderer>(m.root);
    model->bind = {"machine", "arm"};
    auto* ghost = SceneBuilder::add<platform::Ghost>(b.object("ghost"));
    b.install(h.engine());
    platform::GhostRecorder rec;
    for (int f = 0; f <= 6; ++f) rec.sample(static_cast<float>(f) / 60, m.root->ref());
    GhostTrack track;
    std::string error;
    ASSERT_TRUE(GhostTrack::parse(rec.text(), track, error)) << error;
    ASSERT_TRUE(ghost->set_track(track, error)) << error;
    ghost->show_at(0.05f);
    const platform::ObjectRef copy = ghost->copy_of(0);
    platform::ModelRenderer* drawn = copy.get<platform::ModelRenderer>().ptr();
    ASSERT_NE(drawn, nullptr);
    EXPECT_FALSE(drawn->casts_shadows);
    drawn->resolve();
    ASSERT_EQ(drawn->bound().size(), 2u);
    EXPECT_EQ(drawn->bound()[0], copy);
    EXPECT_EQ(drawn->bound()[1], copy.child(0));
    EXPECT_NE(drawn->bound()[1], m.arm->ref());
}
