#pragma once
// The window game's mixer: plays the scene's audio sources through SDL. Clips are WAV files,
// converted once to the device's format and kept. With no audio device it stays silent and
// still records every play, like the null backend.
#include <SDL.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"

namespace app {

class SdlAudio : public platform::AudioBackend {
public:
    SdlAudio();
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    void play(platform::AudioSource& src, const platform::AudioClipRef& clip,
              bool one_shot) override;
    void stop(platform::AudioSource& src) override;
    void set_volume(platform::AudioSource& src, float v) override;
    void modulate(platform::AudioSource& src, float gain, float pitch) override;
    // Once a frame: lets go of the sounds whose source is gone.
    void update();
    // Silent while the game cannot be seen; the sounds go on where they were after.
    void set_paused(bool paused) {
        if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
    }

private:
    struct Buffer {
        std::vector<float> samples;  // interleaved, device channels
    };
    struct Voice {
        std::weak_ptr<platform::ComponentAnchor> source;
        std::shared_ptr<const Buffer> buffer;
        double frame = 0;  // fractional: a voice may play faster or slower than recorded
        float volume = 1;
        float gain = 1;
        float pitch = 1;
        bool loop = false;
        bool one_shot = false;
    };
    std::shared_ptr<const Buffer> load(const platform::AudioClip& clip);
    static void callback(void* self, Uint8* stream, int len);
    void mix(float* out, int frames);

    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec spec_{};
    bool subsystem_ = false;
    std::map<std::string, std::shared_ptr<const Buffer>> cache_;  // by file; null: unreadable
    std::vector<Voice> voices_;                                   // guarded by the device lock
};

}  // namespace app
