#include "menu/AutoTypeText.h"

#include <gtest/gtest.h>

#include <string>

#include "../support/harness.h"
#include "objects.h"
#include "platform/audio/audio.h"
#include "platform/ui/ui.h"

namespace {

using menu_test::SceneBuilder;

constexpr double kFrame = 1.0 / 60.0;

// A hidden label with its audio source and the typewriter; shown by the test.
struct Typer {
    platform::GameObject* obj;
    platform::Text* label;
    game::AutoTypeText* typer;

    Typer(sw_test::Harness& h, const std::string& text, bool with_sound) {
        SceneBuilder b;
        obj = b.object("Caption", false);
        label = SceneBuilder::add<platform::Text>(obj);
        SceneBuilder::add<platform::AudioSource>(obj);
        typer = SceneBuilder::add<game::AutoTypeText>(obj);
        label->text = text;
        if (with_sound) typer->sound = click_clip();
        b.install(h.engine());
        h.frames(1);
    }
    static platform::AudioClipRef click_clip() {
        auto c = std::make_shared<platform::AudioClip>();
        c->name = "click";
        return platform::AudioClipRef(c);
    }
};

size_t clicks(sw_test::Harness& h) {
    size_t n = 0;
    for (auto& p : h.engine().audio().plays()) n += p.one_shot && p.clip == "click";
    return n;
}

TEST(MenuAutoTypeText, FiveLettersAreCompleteAfterFourPausesWithAClickEach) {
    sw_test::Harness h;
    // A chosen music volume of 0 leaves the letter sound alone.
    h.prefs().set_float("Music", 0.0f);
    h.prefs().set_float("Music00", 1.0f);
    Typer t(h, "Hello", true);
    t.obj->set_active(true);
    EXPECT_EQ(t.label->text, "H") << "the first letter is there at once";
    h.seconds(0.4 + kFrame);
    EXPECT_EQ(t.label->text, "Hel");
    h.seconds(0.4 - 2 * kFrame);
    EXPECT_EQ(t.label->text, "Hell");
    h.seconds(2 * kFrame);
    EXPECT_EQ(t.label->text, "Hello");
    h.seconds(1);
    EXPECT_EQ(t.label->text, "Hello");
    EXPECT_EQ(clicks(h), 5u);
}

// The key is read as an integer: a float volume of any size reads 0 there, so no music volume
// silences the letters. (A float read of 1.0 would.)
TEST(MenuAutoTypeText, EveryMusicVolumeKeepsTheLetterClicks) {
    for (float volume : {1.0f, 0.5f, 0.0f}) {
        SCOPED_TRACE(volume);
        sw_test::Harness h;
        h.prefs().set_float("Music", volume);
        Typer t(h, "abc", true);
        t.obj->set_active(true);
        h.seconds(1);
        EXPECT_EQ(t.label->text, "abc");
        EXPECT_EQ(clicks(h), 3u);
    }
    // Only an integer 0 stored under the key by someone else would be read; an integer 1 mutes.
    sw_test::Harness h;
    h.prefs().set_int("Music", 1);
    Typer t(h, "abc", true);
    t.obj->set_active(true);
    h.seconds(1);
    EXPECT_EQ(clicks(h), 0u);
}

// Each letter goes onto the label's text of that moment: what else wrote there stays.
TEST(MenuAutoTypeText, EachLetterIsAppendedToTheLabelAsItIsNow) {
    sw_test::Harness h;
    Typer t(h, "abcd", false);
    t.obj->set_active(true);
    h.seconds(0.2 + kFrame);
    ASSERT_EQ(t.label->text, "ab");
    t.label->set_text("X");
    h.seconds(0.2);
    EXPECT_EQ(t.label->text, "Xc");
    h.seconds(0.2);
    EXPECT_EQ(t.label->text, "Xcd");
}

TEST(MenuAutoTypeText, TypingStandsStillWhileTimeIsFrozen) {
    sw_test::Harness h;
    Typer t(h, "abc", false);
    t.obj->set_active(true);
    h.engine().time().set_time_scale(0);
    h.seconds(1);
    EXPECT_EQ(t.label->text, "a");
    h.engine().time().set_time_scale(1);
    h.seconds(0.4 + kFrame);
    EXPECT_EQ(t.label->text, "abc");
    EXPECT_EQ(clicks(h), 0u) << "without a clip the typing is silent";
}

TEST(MenuAutoTypeText, HidingHalfwayEmptiesTheLabelAndTheNextShowingTypesNothing) {
    sw_test::Harness h;
    Typer t(h, "Hello", true);
    t.obj->set_active(true);
    h.seconds(0.3);
    ASSERT_EQ(t.label->text, "He");
    t.obj->set_active(false);
    EXPECT_EQ(t.label->text, "");
    h.seconds(0.5);
    t.obj->set_active(true);
    h.seconds(1.5);
    EXPECT_EQ(t.label->text, "");
    EXPECT_EQ(clicks(h), 2u);
}

// Each 16-bit unit takes a pause; a character beyond the basic plane (two units) appears whole
// on its second one, and the label never holds a broken character.
TEST(MenuAutoTypeText, EveryTextUnitTakesAPauseAndTheLabelStaysWholeText) {
    sw_test::Harness h;
    const std::string wave = "\xF0\x9F\x91\x8B";  // one character, two units
    Typer t(h, "\xC3\xA9" + wave + "!", true);
    t.obj->set_active(true);
    EXPECT_EQ(t.label->text, "\xC3\xA9");
    h.seconds(0.2 + kFrame);
    EXPECT_EQ(t.label->text, "\xC3\xA9");
    h.seconds(0.2);
    EXPECT_EQ(t.label->text, "\xC3\xA9" + wave);
    h.seconds(0.2);
    EXPECT_EQ(t.label->text, "\xC3\xA9" + wave + "!");
    EXPECT_EQ(clicks(h), 4u);
}

TEST(MenuAutoTypeText, TheLoadingCaptionTypesItselfWithClicks) {
    sw_test::Harness h;
    h.load("Loading");
    auto* caption = h.component<platform::Text>("Caption");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text, "L");
    h.seconds(1.8 + kFrame);
    EXPECT_EQ(caption->text, "Loading...");
    EXPECT_EQ(clicks(h), 10u);
}

}  // namespace
