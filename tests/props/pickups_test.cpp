// Checkpoints and reveal triggers answer to the player's vehicle only, recognised by its exact
// tag; a checkpoint's sound plays from an object that outlives it.
#include <gtest/gtest.h>

#include <string>

#include "platform/audio/audio.h"
#include "props/MagicScript.h"
#include "props/checkpoints.h"
#include "props_fixture.h"

namespace props_test {
namespace {

using namespace platform;

// Moves a truck into trigger boxes and checks how the props react to different truck tags. One
// scene holds every case: a checkpoint with a sound, one without, and a gate whose target starts
// inactive. The fixture writes the scene and starts the engine; each test then loads a copy,
// drives in, and reads the objects or the audio record.
constexpr const char* kScene = R"({"objects": [
  {"name": "coinsound", "id": "coinsound", "components": [{"type": "AudioSource", "clip": "coin"}]},
  {"name": "truck", "tag": "Player", "position": [0, 0, -30], "components": [
    {"type": "Rigidbody"}, {"type": "BoxCollider", "size": [2, 2, 4]}]},
  {"name": "checkpoint", "position": [10, 0, 0], "components": [
    {"type": "checkpoints", "coinsound": "coinsound"},
    {"type": "BoxCollider", "is_trigger": true, "size": [2, 2, 2]}],
   "children": [{"name": "ring"}]},
  {"name": "silent", "position": [20, 0, 0], "components": [
    {"type": "checkpoints"}, {"type": "BoxCollider", "is_trigger": true}]},
  {"name": "gate", "position": [30, 0, 0], "components": [
    {"type": "MagicScript", "magic": "wayon"}, {"type": "BoxCollider", "is_trigger": true}]},
  {"name": "wayon", "id": "wayon", "active": false}
]})";

class PropsPickups : public PropsTest {
public:
    PropsPickups() {
        scene_file("pickups", kScene);
        begin();
    }
    // A fresh copy of the scene with the truck tagged `tag`, after its first frame.
    void fresh(const std::string& tag) {
        load_scene("pickups");
        find("truck").ptr()->set_tag(tag);
        // Cleared before the first frame, so plays() counts only what this copy of the scene
        // starts.
        engine().audio().clear();
        frames(1);
    }
    void drive_into(const std::string& target) {
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(runner().put("truck", target));
        frames(2);
    }
    void drive_away() {
        // The truck's start position in kScene, 30 units from the line of triggers, so the next
        // drive_into is a new entry.
        find("truck").set_position({0, 0, -30});
        frames(2);
    }
};

// Only the first entry may match. The others catch looser comparisons: "PLAYER" one that ignores
// case, "Player " one that trims, "Players" one that tests a prefix.
const char* const kTags[] = {"Player", "player", "PLAYER", "Player ", "Players", "", "coin"};

TEST_F(PropsPickups, OnlyTheExactTagPlayerPicksACheckpointUp) {
    for (const char* tag : kTags) {
        SCOPED_TRACE(std::string("tag '") + tag + "'");
        fresh(tag);
        // Taken before the drive, so they follow these very objects; ring has no component and
        // goes only because its parent does.
        ObjectRef cp = find("checkpoint"), ring = find("ring");
        drive_into("checkpoint");
        const bool player = std::string(tag) == "Player";
        EXPECT_EQ(static_cast<bool>(cp), !player);
        EXPECT_EQ(static_cast<bool>(ring), !player);
        const auto& plays = engine().audio().plays();
        // Stops on a wrong count, so plays[0] is never read from an empty list.
        ASSERT_EQ(plays.size(), player ? 1u : 0u);
        if (player) {
            EXPECT_EQ(plays[0].source, "coinsound");
            EXPECT_EQ(plays[0].clip, "coin");
            // The sound's object stays, so the sound plays to its end.
            EXPECT_TRUE(find("coinsound").get<AudioSource>()->playing());
        }
    }
}

TEST_F(PropsPickups, ACheckpointWithoutASoundStillRemovesItself) {
    fresh("Player");
    drive_into("silent");
    EXPECT_FALSE(find("silent"));
    EXPECT_TRUE(engine().audio().plays().empty());
    EXPECT_TRUE(find("checkpoint"));
}

TEST_F(PropsPickups, ACheckpointSetsTheTimeScaleToOneOnCreation) {
    for (float scale : {0.0f, 0.25f, 1.0f, 3.0f}) {
        SCOPED_TRACE(scale);
        load_scene("pickups");
        // Set after loading and before the first frame, so the reset must come from that frame.
        // The 0 case shows it needs no passing time.
        engine().time().set_time_scale(scale);
        frames(1);
        EXPECT_EQ(engine().time().time_scale(), 1.0f);
    }
}

TEST_F(PropsPickups, AGateShowsItsObjectToThePlayerOnlyAndStaysArmed) {
    for (const char* tag : kTags) {
        SCOPED_TRACE(std::string("tag '") + tag + "'");
        fresh(tag);
        drive_into("gate");
        EXPECT_EQ(find("wayon").active_self(), std::string(tag) == "Player");
    }
    // Leaving never hides it; a later entry shows it again whoever hid it meanwhile.
    fresh("Player");
    drive_into("gate");
    drive_away();
    EXPECT_TRUE(find("wayon").active_self());
    // Hidden by hand, so the next check passes only if the second entry shows it.
    find("wayon").hide();
    drive_into("gate");
    EXPECT_TRUE(find("wayon").active_self());
    EXPECT_TRUE(find("gate"));
}

}  // namespace
}  // namespace props_test
