// The bindings table: one code does one thing, a capture binds the next code offered or
// refuses it with the reason, defaults come back, and the store keeps only sound bindings.
#include "platform/core/controls.h"

#include <gtest/gtest.h>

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

    // Hand-edited or damaged entries: a code out of range, a list longer than it holds, and a
    // code given to two actions (it stays with the first).
    p.set_int("opt.bind.brake.count", 1);
    p.set_int("opt.bind.brake.0", 99999);
    p.set_int("opt.bind.pause.count", 1);
    p.set_int("opt.bind.pause.0", 13);
    c.load(p);
    EXPECT_EQ(c.find("brake")->codes, (std::vector<int>{20, kPad}));
    EXPECT_EQ(c.find("forward")->codes, (std::vector<int>{13}));
    EXPECT_TRUE(c.find("pause")->codes.empty());
    p.set_int("opt.bind.forward.count", 500);
    c.load(p);
    EXPECT_EQ(c.find("forward")->codes, (std::vector<int>{10, 11}));
}

}  // namespace
