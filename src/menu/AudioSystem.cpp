#include "menu/AudioSystem.h"

#include "platform/core/engine.h"
#include "state/keys.h"

namespace game {

using namespace platform;

namespace {
// A volume counts as chosen only when its marker holds exactly 1.
bool chosen(const char* marker) { return prefs().get_float(marker) == 1.0f; }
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
    if (chosen(keys::Music00)) Music->set_value(prefs().get_float(keys::Music));
    if (chosen(keys::Sound00)) Sound->set_value(prefs().get_float(keys::Sound));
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
    if (Gameplay && chosen(keys::Music00))
        for (int i = 0; i < 3; ++i) SoundClipS[i]->set_volume(prefs().get_float(keys::Music));
    if (chosen(keys::Music00)) MusicClip->set_volume(prefs().get_float(keys::Music));
    if (chosen(keys::Sound00)) SoundClip->set_volume(prefs().get_float(keys::Sound));
    if (chosen(keys::Sound00))
        for (const auto& s : MachineSounds) s->set_volume(prefs().get_float(keys::Sound));
}

}  // namespace game
