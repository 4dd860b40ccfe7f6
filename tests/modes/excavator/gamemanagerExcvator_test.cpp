// The excavator level manager on the fixture scene: the set-up by level, the pause and resume
// tables, and where each level-end button leads.
#include <string>
#include <vector>

#include "excavator_fixture.h"
#include "state/handoff.h"
#include "state/scenes.h"

namespace excavator_test {
namespace {

using game::gamemanagerExcvator;
namespace handoff = game::handoff;

// Each test loads one level of the fixture scene, runs at least one frame so the set-up has
// happened, then acts on the manager and compares the scene with what that level expects. Most
// tests walk a table of cases, and each case loads its level afresh so that nothing is carried
// over from the previous row. Ad calls go to one running log: a test notes its length, acts, and
// reads only what came after through ads_since. Timed steps are checked just before and just after
// they are due with run_until.
class ExcavatorManager : public ExcavatorFixture {
protected:
    // The absolute value is needed because a quaternion and its negative are the same rotation, so
    // a dot product of -1 is as good a match as 1.
    bool at_marker(const std::string& body, const std::string& marker) {
        const auto b = obj(body), m = obj(marker);
        return glm::length(b.position() - m.position()) < 1e-4f &&
               std::abs(glm::dot(b.rotation(), m.rotation())) > 1 - 1e-6f;
    }
    // The caller takes the log's size before acting and passes it as from, which must not exceed
    // the present size; with nothing logged since, the result is empty.
    std::vector<std::string> ads_since(size_t from) {
        return {h().ad_calls().begin() + static_cast<long>(from), h().ad_calls().end()};
    }
};

TEST_F(ExcavatorManager, SetUpShowsAndPlacesTheVehiclesOfEachLevel) {
    struct Case {
        int level;
        std::vector<const char*> shown;
        std::vector<const char*> hidden;
        const char* placed;  // the body moved onto the level's marker, if any
    };
    // Level 4 hides p0 and still expects it on its marker, so placing is checked apart from
    // showing. Level 5 is past the last level: nothing may be shown or placed.
    const Case cases[] = {
        {0, {"p0", "l0", "i0"}, {"p1", "p2", "bedload"}, "p0"},
        {1, {"p1", "p2", "l1", "i1"}, {"p0", "p1child"}, "p1"},
        {2, {"l2", "i2"}, {"p0", "p1", "p2"}, nullptr},
        {3, {"p0", "bedload", "l3", "i3"}, {"p1", "p2"}, "p0"},
        {4, {"l4", "i4"}, {"p0", "p1", "p2"}, "p0"},
        {5, {}, {"p0", "p1", "p2", "l0", "l1", "l2", "l3", "l4", "i0", "i4"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        load_level(c.level);
        h().frames(1);
        for (auto* n : c.shown) EXPECT_TRUE(obj(n).active_self()) << n;
        for (auto* n : c.hidden) EXPECT_FALSE(obj(n).active_self()) << n;
        // For level 5 the skip never applies, so all five levels' objects must be hidden.
        for (int other = 0; other < 5; ++other) {
            if (other == c.level) continue;
            EXPECT_FALSE(shown("l" + std::to_string(other)));
            EXPECT_FALSE(shown("i" + std::to_string(other)));
        }
        const std::string marker = "s" + std::to_string(c.level);
        // The check runs both ways: at level 1, p1 must stand on s1 while p0 and p2 must not.
        for (auto* body : {"p0", "p1", "p2"})
            EXPECT_EQ(at_marker(body, marker), c.placed && std::string(c.placed) == body) << body;
        // The static pointer has to follow each load; one left on an earlier scene's manager would
        // fail here.
        EXPECT_EQ(gamemanagerExcvator::getvarrr.ptr(), &manager());
    }
    // Level 4 shows the truck's load without the truck: it waits for the hand-over.
    load_level(4);
    h().frames(1);
    EXPECT_TRUE(obj("bedload").active_self());
    EXPECT_FALSE(obj("p0").active_self());
}

TEST_F(ExcavatorManager, SetUpPaintsBothVehiclesWithTheChosenSchemeAndHidesTheBanners) {
    for (int scheme : {0, 1, 2}) {
        load_level(2, scheme);
        h().frames(1);
        EXPECT_EQ(manager().excvatormat.main_texture().name(), "ex" + std::to_string(scheme));
        EXPECT_EQ(manager().truckmat.main_texture().name(), "tr" + std::to_string(scheme));
        // The whole log is compared, not a slice, so it must hold these three calls alone after
        // every load.
        EXPECT_EQ(h().ad_calls(),
                  (std::vector<std::string>{"hide-banner top-left", "hide-banner top-right",
                                            "hide-banner bottom-left-rect"}));
    }
}

// Pause: the ad-loading overlay for a second, then the interstitial, the pause panel, the
// level's bodies frozen and the three banners; resume undoes it. Level 2 has no vehicle of the
// manager's, and a level number outside 0..4 freezes nothing.
TEST_F(ExcavatorManager, PauseFreezesAndResumeReleasesTheBodiesOfEachLevel) {
    struct Case {
        int level;
        std::vector<const char*> frozen;
    };
    const Case cases[] = {{0, {"p0"}}, {1, {"p1", "p2"}}, {2, {}}, {3, {"p0"}},
                          {4, {"p0"}}, {5, {}},           {-1, {}}};
    const double frame = platform::HeadlessRunner::kFrame;
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        load_level(c.level);
        h().frames(2);
        const size_t ads = h().ad_calls().size();
        manager().pausee();
        // Measured from here, the panel must still be hidden at one second less two frames and be
        // up at one second plus one frame, which leaves the switch a window of three frames.
        const double t = h().now() - frame;
        EXPECT_TRUE(shown("adload"));
        run_until(t + 1 - 2 * frame);
        EXPECT_FALSE(shown("pause"));
        EXPECT_TRUE(ads_since(ads).empty());
        run_until(t + 1 + frame);
        EXPECT_FALSE(shown("adload"));
        EXPECT_TRUE(shown("pause"));
        EXPECT_EQ(ads_since(ads), (std::vector<std::string>{"interstitial", "show-banner top-right",
                                                            "show-banner top-left",
                                                            "show-banner bottom-left-rect"}));
        for (auto* b : {"p0", "p1", "p2"}) {
            const bool want = std::find_if(c.frozen.begin(), c.frozen.end(), [&](const char* f) {
                                  // One side is made a std::string so that the text is compared;
                                  // two const char pointers would compare addresses.
                                  return std::string(f) == b;
                              }) != c.frozen.end();
            EXPECT_EQ(kinematic(b), want) << b;
        }
        EXPECT_EQ(h().engine().time().time_scale(), 1.0f) << "the clock runs on while paused";

        const size_t before_resume = h().ad_calls().size();
        manager().resume();
        EXPECT_FALSE(shown("pause"));
        // All three bodies are checked at every level, so resume may leave none frozen, even at 5
        // and -1 where none was.
        for (auto* b : {"p0", "p1", "p2"}) EXPECT_FALSE(kinematic(b)) << b;
        EXPECT_EQ(ads_since(before_resume),
                  (std::vector<std::string>{"hide-banner top-left", "hide-banner top-right",
                                            "hide-banner bottom-left-rect"}));
    }
}

TEST_F(ExcavatorManager, ResumeWithoutPauseReleasesTheLevelsBodies) {
    load_level(1);
    h().frames(1);
    obj("p1").get<platform::Rigidbody>()->set_kinematic(true);
    obj("p2").get<platform::Rigidbody>()->set_kinematic(true);
    // p0 is frozen by hand as a control: level 1 releases p1 and p2 only.
    obj("p0").get<platform::Rigidbody>()->set_kinematic(true);
    manager().resume();
    EXPECT_FALSE(kinematic("p1"));
    EXPECT_FALSE(kinematic("p2"));
    EXPECT_TRUE(kinematic("p0")) << "level 1 leaves the dump truck alone";
    EXPECT_FALSE(shown("pause"));
}

TEST_F(ExcavatorManager, TheWorkGoesOnBehindThePausePanel) {
    load_level(2);
    h().frames(1);
    manager().pausee();
    touch("exc", "sand3pick");
    const double t = touch("exc", "sand3drop");
    // By now the one-second overlay has also run out, so the pause panel and the complete panel
    // are expected up together.
    run_until(t + 3.1);
    EXPECT_TRUE(shown("pause"));
    EXPECT_EQ(coins(), 500);
    EXPECT_TRUE(shown("complete"));
}

TEST_F(ExcavatorManager, LevelEndButtonsLeadWhereTheySay) {
    struct Case {
        const char* handler;
        int level;
        const char* scene;
        int level_after;
        bool levelpanel;
        bool modepanel;
    };
    // Next adds one to the level up to 4 (0 gives 1, 3 gives 4); at 4 the number stays and the
    // menu is asked to open its mode panel.
    const Case cases[] = {
        {"replay", 2, game::scenes::gameplayExcvator, 2, false, false},
        {"home", 2, game::scenes::mainmenu, 2, false, false},
        {"next", 0, game::scenes::gameplayExcvator, 1, false, false},
        {"next", 3, game::scenes::gameplayExcvator, 4, false, false},
        {"next", 4, game::scenes::mainmenu, 4, false, true},
        {"levelss", 1, game::scenes::mainmenu, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.handler) + " at level " + std::to_string(c.level));
        load_level(c.level);
        h().frames(1);
        const size_t ads = h().ad_calls().size();
        const auto* type = h().engine().registry().type_of<gamemanagerExcvator>();
        // The handler is looked up by its registered name, so a renamed or unregistered one fails
        // here too.
        type->handler(c.handler)->call(manager(), {});
        // The handler only requests the scene, and no frame runs afterwards to load it. The
        // assertion must come first, since reading an empty optional is undefined.
        ASSERT_TRUE(h().engine().pending_scene().has_value());
        EXPECT_EQ(*h().engine().pending_scene(), c.scene);
        EXPECT_EQ(handoff::levelnoE, c.level_after);
        EXPECT_EQ(handoff::levelpanelE, c.levelpanel);
        // The row before levelss leaves modepanelE true, so this also needs the flag to be cleared
        // again by the time levelss has run.
        EXPECT_EQ(handoff::modepanelE, c.modepanel);
        EXPECT_EQ(ads_since(ads), std::vector<std::string>{"hide-banner bottom-left-rect"});
    }
}

}  // namespace
}  // namespace excavator_test
