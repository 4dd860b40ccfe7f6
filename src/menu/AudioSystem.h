#pragma once
// The player's music and sound volumes: the settings panel stores and applies them while a
// slider is live, and every scene with sound applies the stored ones when it is created.
#include "platform/audio/audio.h"
#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace game {

class AudioSystem : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<AudioSystem>& t);
    void start() override;
    void update() override;

    // 1 makes the music slider live, 2 the sound slider, anything else neither.
    void Button(int i);

private:
    float volumessss = 0;  // the live slider's value, last read

public:
    platform::Ref<platform::Slider> Music;
    platform::Ref<platform::Slider> Sound;
    platform::Ref<platform::AudioSource> MusicClip;
    platform::Ref<platform::AudioSource> SoundClip;

private:
    int S = 0;  // the live slider: 0 none, 1 music, 2 sound
};

class AudioSystemSet : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<AudioSystemSet>& t);
    void start() override;

    platform::Ref<platform::AudioSource> MusicClip;
    platform::Ref<platform::AudioSource> SoundClip;
    // Gameplay scenes have three further sources, which follow the music volume.
    bool Gameplay = false;
    platform::RefList<platform::Ref<platform::AudioSource>> SoundClipS;
    // The machines' own sounds (engine, hydraulics, horn) are sounds: they follow the sound
    // volume, so that a player who turns the music off still hears the machine.
    platform::RefList<platform::Ref<platform::AudioSource>> MachineSounds;
};

}  // namespace game
