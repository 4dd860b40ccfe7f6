#include "menu/AudioSystem.h"

#include <cmath>

#include "platform/runtime/engine.h"
#include "state/keys.h"

namespace game {

using namespace platform;

namespace {
// A volume counts as chosen only when its marker holds exactly 1, and only a volume from 0 to 1
// is one: a hand-edited or damaged value (NaN, infinity, 7) leaves the scene's volume.
bool chosen(const char* key, const char* marker) {
    const float v = prefs().get_float(key);
    return prefs().get_float(marker) == 1.0f && std::isfinite(v) && v >= 0.0f && v <= 1.0f;
}
}  // namespace

void AudioSystem::describe(ComponentTypeBuilder<AudioSystem>& t) {
    t.field("Music", &AudioSystem::Music)
        .field("Sound", &AudioSystem::Sound)
        .field("MusicClip", &AudioSystem::MusicClip)
        .field("SoundClip", &AudioSystem::SoundClip);
    t.handler("Button", &AudioSystem::Button);
}

void AudioSystem::start() {
    // Without a stored choice the sliders keep their scene positions.
    if (chosen(keys::Music, keys::Music00)) Music->set_value(prefs().get_float(keys::Music));
    if (chosen(keys::Sound, keys::Sound00)) Sound->set_value(prefs().get_float(keys::Sound));
}

// A live slider keeps writing until another one is made live, moved or not.
void AudioSystem::update() {
    if (S == 1) {
        volumessss = Music->get_value();
        prefs().set_float(keys::Music, volumessss);
        prefs().set_float(keys::Music00, 1);
        MusicClip->set_volume(volumessss);
    }
    if (S == 2) {
        volumessss = Sound->get_value();
        prefs().set_float(keys::Sound, volumessss);
        prefs().set_float(keys::Sound00, 1);
        SoundClip->set_volume(volumessss);
    }
}

void AudioSystem::Button(int i) { S = i; }

void AudioSystemSet::describe(ComponentTypeBuilder<AudioSystemSet>& t) {
    t.field("MusicClip", &AudioSystemSet::MusicClip)
        .field("SoundClip", &AudioSystemSet::SoundClip)
        .field("Gameplay", &AudioSystemSet::Gameplay)
        .field("SoundClipS", &AudioSystemSet::SoundClipS)
        .field("MachineSounds", &AudioSystemSet::MachineSounds);
}

void AudioSystemSet::start() {
    // A gameplay scene's three extra sources follow the music volume, not the sound one.
    const bool music = chosen(keys::Music, keys::Music00);
    if (Gameplay && music)
        for (int i = 0; i < 3; ++i) SoundClipS[i]->set_volume(prefs().get_float(keys::Music));
    if (music) MusicClip->set_volume(prefs().get_float(keys::Music));
    if (chosen(keys::Sound, keys::Sound00)) {
        SoundClip->set_volume(prefs().get_float(keys::Sound));
        for (const auto& s : MachineSounds) s->set_volume(prefs().get_float(keys::Sound));
    }
}

}  // namespace game
