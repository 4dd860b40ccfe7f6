// The bindings table: one code does one thing, a capture binds the next code offered or
// refuses it with the reason, defaults come back, and the store keeps only sound bindings.
#include "platform/runtime/controls.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/prefs/prefs.h"

namespace {

using platform::Controls;
constexpr int kPad = Controls::kPadBase;

Controls table() {
    Controls c;
    c.define("forward", "Forward", {10, 11});
    c.define("brake", "Brake", {20, kPad + 0});
    c.define("pause", "Pause", {30}, {"pausebtn"});
    return c;
}

TEST(Controls, ACodeHeldByAnotherActionIsRefusedAndNothingChanges) {
    Controls c = table();
    for (bool by_capture : {false, true}) {
        SCOPED_TRACE(by_capture ? "capture" : "bind");
        if (by_capture) {
            c.begin_capture("forward");
            EXPECT_TRUE(c.offer(20));  // taken by the capture, though refused
            EXPECT_TRUE(c.capturing().empty());
        } else {
            EXPECT_FALSE(c.bind("forward", 20));
        }
        EXPECT_EQ(c.message(), "Key 20 already does Brake");
        EXPECT_EQ(c.find("forward")->codes, (std::vector<int>{10, 11}));
        EXPECT_EQ(c.find("brake")->codes, (std::vector<int>{20, kPad}));
        EXPECT_EQ(c.action_of(20)->name, "brake");
    }
    // An action may take back one of its own codes.
    EXPECT_TRUE(c.bind("forward", 11));
    EXPECT_EQ(c.find("forward")->codes, (std::vector<int>{11}));
}

TEST(Controls, ACaptureReplacesOnlyCodesOfItsKindAndDefaultsComeBack) {
    Controls c = table();
    EXPECT_FALSE(c.offer(40)) << "no capture waits";
    c.begin_capture("brake");
    EXPECT_EQ(c.describe("brake"), "...");
    EXPECT_TRUE(c.offer(kPad + 3));
    EXPECT_EQ(c.find("brake")->codes, (std::vector<int>{20, kPad + 3})) << "the key stays";
    EXPECT_EQ(c.describe("brake"), "Key 20 / Pad 3");
    c.begin_capture("brake");
    EXPECT_TRUE(c.offer(21));
    EXPECT_EQ(c.find("brake")->codes, (std::vector<int>{21, kPad + 3})) << "the pad stays";
    EXPECT_EQ(c.action_of(20), nullptr);
    c.restore_defaults();
    EXPECT_EQ(c.find("brake")->codes, (std::vector<int>{20, kPad}));
    EXPECT_EQ(c.action_of(21), nullptr);
}

TEST(Controls, BindingsComeBackFromTheStoreAndDamagedOnesAreLeftOut) {
    platform::Prefs p;
    {
        Controls c = table();
        table().save(p);
        EXPECT_EQ(p.size(), 0u) << "defaults leave the store alone";
        ASSERT_TRUE(c.bind("pause", 12));
        ASSERT_TRUE(c.bind("forward", 13));
        c.save(p);
    }
    Controls c = table();
    c.load(p);
    EXPECT_EQ(c.find("pause")->codes, (std::vector<int>{12}));
    EXPECT_EQ(c.find("forward")->codes, (std::vector<int>{13}));
    EXPECT_EQ(c.find("brake")->codes, (std::vector<int>{20, kPad}));

    EXPECT_FALSE(p.take_damage_notice()) << "sound bindings are no damage";
}

// Hand-edited or damaged entries cost only what is damaged, are told like any damaged entry,
// and never leave an action (Pause, Back, any other) without a key it has by default.
TEST(Controls, DamagedBindingsCostOnlyThemselvesAndNoActionIsLeftWithoutAKey) {
    const struct {
        const char* name;
        std::vector<std::pair<const char*, int>> stored;
        std::vector<int> forward, brake, pause;
    } cases[] = {
        {"a code out of range",
         {{"brake.count", 2}, {"brake.0", 99999}, {"brake.1", 21}},
         {10, 11},
         {21, kPad},
         {30}},
        {"a code twice in one list",
         {{"forward.count", 3}, {"forward.0", 13}, {"forward.1", 13}, {"forward.2", 14}},
         {13, 14},
         {20, kPad},
         {30}},
        {"a list longer than any", {{"forward.count", 500}}, {10, 11}, {20, kPad}, {30}},
        {"a missing code", {{"brake.count", 2}, {"brake.0", 22}}, {10, 11}, {22, kPad}, {30}},
        {"no key at all", {{"pause.count", 0}}, {10, 11}, {20, kPad}, {30}},
        // Pause's key went to Forward, which came first: Pause takes its key back, and Forward,
        // left with none, gets its own.
        {"a key taken by another action",
         {{"forward.count", 1}, {"forward.0", 30}},
         {10, 11},
         {20, kPad},
         {30}},
        {"the pad button lost to another action",
         {{"forward.count", 2}, {"forward.0", 10}, {"forward.1", kPad}},
         {10},
         {20, kPad},
         {30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream diag;
        std::string path =
            (std::filesystem::temp_directory_path() / "sitework-controls-XXXXXX").string();
        ASSERT_NE(::mkdtemp(path.data()), nullptr);
        {
            platform::Prefs p(path + "/prefs.json", diag);
            for (const auto& [key, value] : c.stored)
                p.set_int(std::string(Controls::kPrefix) + key, value);
            Controls t = table();
            EXPECT_TRUE(t.load(p));
            EXPECT_EQ(t.find("forward")->codes, c.forward);
            EXPECT_EQ(t.find("brake")->codes, c.brake);
            EXPECT_EQ(t.find("pause")->codes, c.pause);
            EXPECT_TRUE(p.take_damage_notice());
            EXPECT_NE(diag.str().find("prefs: damaged bindings: "), std::string::npos)
                << diag.str();
            // Saved as mended, the bindings read back sound.
            t.save(p);
            Controls again = table();
            EXPECT_FALSE(again.load(p));
            EXPECT_EQ(again.find("pause")->codes, c.pause);
        }
        std::filesystem::remove_all(path);
    }
}

}  // namespace
