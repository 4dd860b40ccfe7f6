#pragma once
#include <string>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/behaviour.h"

namespace platform {

template <class T>
class ComponentTypeBuilder;
class AudioSource;

// Where sound goes. The base class is the null backend: it plays nothing and records every
// play, so tests can count them; the window app installs a real mixer.
class AudioBackend {
public:
    struct Play {
        std::string source;  // object name
        std::string clip;
        float volume;
        bool one_shot;
    };
    virtual ~AudioBackend() = default;
    virtual void play(AudioSource& src, const AudioClipRef& clip, bool one_shot);
    virtual void stop(AudioSource& src);
    virtual void set_volume(AudioSource& src, float v);
    // The source's volume times `gain`, played `pitch` times as fast (an engine revving).
    virtual void modulate(AudioSource& src, float gain, float pitch);
    const std::vector<Play>& plays() const { return plays_; }
    void clear() { plays_.clear(); }
    // The window game keeps no record (it would only grow); tests and headless runs do.
    void set_recording(bool on) { recording_ = on; }

private:
    std::vector<Play> plays_;
    bool recording_ = true;
};

class AudioSource : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<AudioSource>& t);
    AudioClipRef clip;
    float volume = 1;
    bool loop = false;
    bool play_on_awake = false;

    void play();
    // Plays a clip once, over whatever this source is already playing.
    void play_one_shot(const AudioClipRef& c);
    void stop();
    void set_volume(float v);
    bool playing() const { return playing_; }
    // Scales the volume the settings gave (0..1) and the playback rate, for sounds that follow
    // what a machine does; the volume itself stays the player's.
    void modulate(float gain, float pitch);
    float gain() const { return gain_; }
    float pitch() const { return pitch_; }

    void start() override;
    void on_disable() override;

private:
    bool playing_ = false;
    float gain_ = 1;
    float pitch_ = 1;
};

}  // namespace platform
