/*
 * Tests the two-way path between stored volumes and audio sources, through game::AudioSystem on a
 * settings panel and game::AudioSystemSet in a scene's set-up. A volume under Music or Sound
 * counts when its marker, Music00 or Sound00, is exactly 1 and the value itself is a usable
 * volume. Going the other way, the slider that Button made live writes its value, its marker and
 * its source's volume as frames pass. Hand-built scenes need an order: preferences that should be
 * loaded go in first, then the scene is installed, then a frame runs before anything is checked.
 * The last tests load whole scenes instead, some with scripted input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../support/harness.h"
#include "menu/AudioSystem.h"
#include "objects.h"

namespace {

using menu_test::SceneBuilder;
using platform::AudioSource;
using platform::Slider;

// A settings panel with its two sliders and the two sources it drives.
struct Panel {
    platform::GameObject* panel;
    game::AudioSystem* audio;
    Slider* music;
    Slider* sound;
    AudioSource* music_src;
    AudioSource* sound_src;

    explicit Panel(sw_test::Harness& h) {
        SceneBuilder b;
        music_src = SceneBuilder::add<AudioSource>(b.object("MusicSource"));
        sound_src = SceneBuilder::add<AudioSource>(b.object("SoundSource"));
        // The four starting volumes (0.7, 0.6, 0.9, 0.8) all differ, so a check can tell a source
        // left alone from one that took its slider's value.
        music_src->volume = 0.7f;
        sound_src->volume = 0.6f;
        panel = b.object("Settings");
        audio = SceneBuilder::add<game::AudioSystem>(panel);
        music = SceneBuilder::add<Slider>(b.object("MusicSlider"));
        sound = SceneBuilder::add<Slider>(b.object("SoundSlider"));
        music->value = 0.9f;
        sound->value = 0.8f;
        audio->Music = SceneBuilder::ref(music);
        audio->Sound = SceneBuilder::ref(sound);
        audio->MusicClip = SceneBuilder::ref(music_src);
        audio->SoundClip = SceneBuilder::ref(sound_src);
        // No frame runs here, so a test steps the harness before it expects the panel to have
        // loaded or stored anything.
        b.install(h.engine());
    }
};

TEST(MenuAudio, PanelLoadsOnlyVolumesWhoseMarkerIsExactlyOne) {
    sw_test::Harness h;
    h.prefs().set_float("Music", 0.3f);
    h.prefs().set_float("Music00", 1.0f);
    h.prefs().set_float("Sound", 0.2f);
    h.prefs().set_float("Sound00", 2.0f);
    Panel p(h);
    h.frames(1);
    EXPECT_FLOAT_EQ(p.music->value, 0.3f);
    EXPECT_FLOAT_EQ(p.sound->value, 0.8f) << "a marker of 2 is no choice: the scene value stays";
    // Loading a slider makes neither live: nothing is written back.
    h.frames(3);
    EXPECT_FLOAT_EQ(h.prefs().get_float("Sound"), 0.2f);
    EXPECT_FLOAT_EQ(h.prefs().get_float("Sound00"), 2.0f);
}

TEST(MenuAudio, TheLiveSliderIsStoredAndAppliedEveryFrameAndOnlyItsOwnKeys) {
    sw_test::Harness h;
    Panel p(h);
    h.frames(2);
    EXPECT_EQ(h.prefs().size(), 0u) << "a fresh panel has no live slider";

    p.audio->Button(1);
    h.frames(1);
    // The slider has not been moved since the scene was built: being live is enough for its scene
    // value of 0.9 to be stored, together with the marker that makes it count on the next load.
    EXPECT_FLOAT_EQ(h.prefs().get_float("Music"), 0.9f);
    EXPECT_FLOAT_EQ(h.prefs().get_float("Music00"), 1.0f);
    EXPECT_FLOAT_EQ(p.music_src->volume, 0.9f);
    p.music->set_value(0.0f);
    h.frames(1);
    EXPECT_FLOAT_EQ(h.prefs().get_float("Music"), 0.0f);
    EXPECT_FLOAT_EQ(p.music_src->volume, 0.0f);
    EXPECT_FALSE(h.prefs().has("Sound"));
    EXPECT_FALSE(h.prefs().has("Sound00"));
    EXPECT_FLOAT_EQ(p.sound_src->volume, 0.6f);

    // The sound slider takes over; the music one is no longer written.
    p.audio->Button(2);
    // Both sliders move, but the music one has lost its turn: its 0.5 must not replace the stored
    // 0.0, which is checked at the end of this step.
    p.music->set_value(0.5f);
    p.sound->set_value(0.25f);
    h.frames(1);
    EXPECT_FLOAT_EQ(h.prefs().get_float("Sound"), 0.25f);
    EXPECT_FLOAT_EQ(h.prefs().get_float("Sound00"), 1.0f);
    EXPECT_FLOAT_EQ(p.sound_src->volume, 0.25f);
    EXPECT_FLOAT_EQ(h.prefs().get_float("Music"), 0.0f);

    // Any other value makes neither live, and a hidden panel writes nothing either.
    p.audio->Button(3);
    p.sound->set_value(0.75f);
    h.frames(1);
    EXPECT_FLOAT_EQ(h.prefs().get_float("Sound"), 0.25f);
    // Sound is live again and its slider still stands at 0.75, so the hidden panel is what keeps
    // the stored 0.25 from changing.
    p.audio->Button(2);
    p.panel->set_active(false);
    h.frames(1);
    EXPECT_FLOAT_EQ(h.prefs().get_float("Sound"), 0.25f);
}

// One row of the set-up table: the scene's gameplay flag, the two markers and the volumes expected
// after one frame.
struct SetCase {
    const char* name;
    bool gameplay;
    // A 0 here means the key is not written at all, rather than stored as 0.
    float music00, sound00;
    float music_vol, sound_vol, extra_vol;  // expected
};

class MenuAudioSet : public ::testing::TestWithParam<SetCase> {};

TEST_P(MenuAudioSet, SceneSetUpAppliesTheChosenVolumes) {
    const SetCase& c = GetParam();
    sw_test::Harness h;
    // Both volumes are stored in every case, so the markers decide alone: FreshInstall has 0.2 and
    // 0.4 on record, yet its sources stay at 1.
    h.prefs().set_float("Music", 0.2f);
    h.prefs().set_float("Sound", 0.4f);
    if (c.music00 != 0) h.prefs().set_float("Music00", c.music00);
    if (c.sound00 != 0) h.prefs().set_float("Sound00", c.sound00);
    SceneBuilder b;
    auto* music = SceneBuilder::add<AudioSource>(b.object("Music"));
    auto* sound = SceneBuilder::add<AudioSource>(b.object("Sound"));
    auto* set = SceneBuilder::add<game::AudioSystemSet>(b.object("AudioSet"));
    set->MusicClip = SceneBuilder::ref(music);
    set->SoundClip = SceneBuilder::ref(sound);
    set->Gameplay = c.gameplay;
    AudioSource* extra[3];
    // The extra sources follow the music volume, not the sound one, and only in a gameplay scene:
    // Both expects 0.2 on them rather than 0.4, and MusicOutsideGameplay leaves them at 1.
    for (int i = 0; i < 3; ++i) {
        extra[i] = SceneBuilder::add<AudioSource>(b.object("Extra" + std::to_string(i)));
        set->SoundClipS.push_back(SceneBuilder::ref(extra[i]));
    }
    b.install(h.engine());
    h.frames(1);
    EXPECT_FLOAT_EQ(music->volume, c.music_vol);
    EXPECT_FLOAT_EQ(sound->volume, c.sound_vol);
    for (auto* e : extra) EXPECT_FLOAT_EQ(e->volume, c.extra_vol);
}

INSTANTIATE_TEST_SUITE_P(, MenuAudioSet,
                         ::testing::Values(SetCase{"FreshInstall", true, 0, 0, 1, 1, 1},
                                           SetCase{"MusicInGameplay", true, 1, 0, 0.2f, 1, 0.2f},
                                           SetCase{"MusicOutsideGameplay", false, 1, 0, 0.2f, 1, 1},
                                           SetCase{"SoundOnly", true, 0, 1, 1, 0.4f, 1},
                                           SetCase{"Both", true, 1, 1, 0.2f, 0.4f, 0.2f},
                                           SetCase{"MarkersNotOne", true, 0.5f, 2, 1, 1, 1}),
                         [](const ::testing::TestParamInfo<SetCase>& i) {
                             // The name becomes part of the test's name, so it must be unique and
                             // made of letters and digits.
                             return std::string(i.param.name);
                         });

// A stored volume that is no volume (NaN, which the store keeps as it was written, infinities,
// values past the slider's ends) is no choice: the scene's volumes stay, and nothing that is
// not a finite volume from 0 to 1 ever reaches a source or the mixer.
TEST(MenuAudio, AStoredVolumeThatIsNoVolumeLeavesTheScenesOwn) {
    using F = std::numeric_limits<float>;
    for (const float bad : {F::quiet_NaN(), F::infinity(), -F::infinity(), 2.5f, -0.5f}) {
        SCOPED_TRACE(bad);
        sw_test::Harness h;
        for (const char* key : {"Music", "Sound"}) h.prefs().set_float(key, bad);
        // Both markers are valid, so the bad number itself is the one reason left to refuse the
        // stored volume.
        h.prefs().set_float("Music00", 1);
        h.prefs().set_float("Sound00", 1);
        Panel p(h);
        h.frames(1);
        EXPECT_FLOAT_EQ(p.music->value, 0.9f);
        EXPECT_FLOAT_EQ(p.sound->value, 0.8f);
        EXPECT_FLOAT_EQ(p.music_src->volume, 0.7f);
        EXPECT_FLOAT_EQ(p.sound_src->volume, 0.6f);
        p.music_src->set_volume(bad);
        // Comparisons with NaN are false, so this range check fails for a NaN volume as well as
        // for one outside the range.
        EXPECT_TRUE(p.music_src->volume >= 0.0f && p.music_src->volume <= 1.0f);
        p.sound->set_value(bad);
        EXPECT_TRUE(std::isfinite(p.sound->value));
        p.music_src->modulate(F::quiet_NaN(), F::quiet_NaN());
        EXPECT_EQ(p.music_src->gain(), 1.0f);
        EXPECT_EQ(p.music_src->pitch(), 1.0f);

        // Every scene's own set-up reads them the same way.
        SceneBuilder b;
        auto* music = SceneBuilder::add<AudioSource>(b.object("Music"));
        auto* extra = SceneBuilder::add<AudioSource>(b.object("Extra"));
        music->volume = 0.3f;
        auto* set = SceneBuilder::add<game::AudioSystemSet>(b.object("AudioSet"));
        set->MusicClip = SceneBuilder::ref(music);
        set->Gameplay = true;
        // One source fills all three entries, so the single check on extra covers the list. With
        // Gameplay set, a valid music volume would have reached it; here it stays at 1.
        for (int i = 0; i < 3; ++i) set->SoundClipS.push_back(SceneBuilder::ref(extra));
        b.install(h.engine());
        h.frames(1);
        EXPECT_FLOAT_EQ(music->volume, 0.3f);
        EXPECT_FLOAT_EQ(extra->volume, 1.0f);
    }
}

// The menu's own settings panel: the slider's press makes it live.
TEST(MenuAudio, MenuMusicSliderStoresTheMusicVolumeAndTheNextVisitUsesIt) {
    sw_test::Harness h;
    h.load("mainmenu");
    h.script(
        "0.1 click Settings\n"
        "0.2 slide MusicSlider 0.25\n",
        0.1);
    EXPECT_NEAR(h.prefs().get_float("Music"), 0.25f, 0.01f);
    EXPECT_FLOAT_EQ(h.prefs().get_float("Music00"), 1.0f);
    EXPECT_FALSE(h.prefs().has("Sound"));
    EXPECT_FALSE(h.prefs().has("Sound00"));
    EXPECT_NEAR(h.component<AudioSource>("MusicSource")->volume, 0.25f, 0.01f);

    // The second load stands for the next visit: the harness keeps its preferences, and the music
    // source has the stored volume after one frame, before the settings panel is opened. Sound has
    // no marker, so its source stays at 1.
    h.load("mainmenu");
    h.frames(1);
    EXPECT_NEAR(h.component<AudioSource>("MusicSource")->volume, 0.25f, 0.01f);
    EXPECT_FLOAT_EQ(h.component<AudioSource>("SoundSource")->volume, 1.0f);
    h.find("SettingsPanel").show();
    h.frames(1);
    EXPECT_NEAR(h.component<Slider>("MusicSlider")->value, 0.25f, 0.01f);
}

// A finger dragged along the music slider for two seconds: the volume follows every frame, but
// the progress file is written a few times a second, and the value at the release is on disk
// shortly after.
TEST(MenuAudio, DraggingTheMusicSliderSavesAFewTimesASecondAndTheLastValue) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("sitework_drag_" +
                       std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".json");
    // A file left by an earlier run would bring its own stored volumes into this one.
    std::filesystem::remove(path);
    std::ostringstream diag;
    sw_test::Harness h(sw_test::default_options(),
                       std::make_unique<platform::Prefs>(path.string(), diag));
    h.load("mainmenu");
    h.script("0.1 click Settings\n", 0.1);
    auto* rect = h.find("MusicSlider").ptr()->find_component<platform::RectTransform>();
    const platform::Rect r = h.engine().ui().screen_rect(*rect);
    // Counted after the load and the click, so that only writes from the drag onwards are
    // measured.
    const int writes = h.prefs().disk_writes();
    // The drag runs at the slider's mid height, from 2 units inside its left edge to 2 units
    // inside its right edge, and starts at the harness's present time.
    const std::string drag = std::to_string(h.now()) + " drag " + std::to_string(r.min.x + 2) +
                             " " + std::to_string(r.center().y) + " " +
                             std::to_string(r.max.x - 2) + " " + std::to_string(r.center().y) +
                             " 2\n";
    std::string err;
    ASSERT_TRUE(h.runner().load_script(drag, err, 0)) << err;
    const double start = h.now();
    float last = -1;
    int changes = 0;
    // The extra 0.1 second takes the loop past the release. Starting last at -1, which is no
    // volume, makes the first frame count as a change.
    while (h.now() < start + 2.1) {
        h.frames(1);
        const float v = h.prefs().get_float("Music");
        changes += v != last;
        last = v;
    }
    EXPECT_GT(changes, 60) << "the volume follows the finger frame by frame";
    // Leaves time for a save still pending after the release; the limit of 10 writes covers this
    // wait too.
    h.seconds(0.3);
    EXPECT_LE(h.prefs().disk_writes() - writes, 10);
    std::ostringstream quiet;
    // A second store opened on the same path reads what reached the disk, so the comparison does
    // not merely see the first store's memory.
    EXPECT_FLOAT_EQ(platform::Prefs(path.string(), quiet).get_float("Music"),
                    h.prefs().get_float("Music"));
    std::filesystem::remove(path);
    std::filesystem::remove(path.string() + ".bak");
}

// The loading caption's typing clicks are sounds like any other: the chosen volume holds there.
TEST(MenuAudio, LoadingCaptionClicksAtTheStoredSoundVolume) {
    sw_test::Harness h;
    h.prefs().set_float("Sound", 0.3f);
    h.prefs().set_float("Sound00", 1.0f);
    h.load("Loading");
    h.seconds(0.5);
    EXPECT_FLOAT_EQ(h.component<AudioSource>("Caption")->volume, 0.3f);
    // The first letter comes as the scene loads, before any set-up; every later one follows it.
    std::vector<float> clicks;
    // Letters come 0.2 seconds apart, so half a second holds three clicks: at 0, 0.2 and 0.4.
    for (auto& p : h.engine().audio().plays())
        if (p.source == "Caption" && p.clip == "click") clicks.push_back(p.volume);
    // The count is asserted rather than expected because the lines below index into the list.
    ASSERT_EQ(clicks.size(), 3u);
    EXPECT_FLOAT_EQ(clicks[1], 0.3f);
    EXPECT_FLOAT_EQ(clicks[2], 0.3f);
}

}  // namespace
