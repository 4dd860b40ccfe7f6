/*
 * Mixes the sounds of the scene's audio sources into the stream that SDL's audio thread asks for.
 * A play request turns its clip into device-format samples, cached by file name, and adds a voice
 * pointing at them; the callback then adds every voice into the output and drops those that have
 * run out. The voice list is shared between the two threads: game-side calls change it under the
 * device lock, which SDL itself holds during the callback, so the mixing code takes no lock. The
 * cache is touched only while loading, never by the mixer.
 */
#include "app/sdl_audio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace app {

namespace {
// The same source: a voice's weak handle keeps the source's control block alive, so it cannot
// match a new source that took the old one's place in memory.
bool same_source(const std::weak_ptr<platform::ComponentAnchor>& w,
                 const std::shared_ptr<platform::ComponentAnchor>& s) {
    // Compares control blocks, not addresses, so it needs no lock() and still works once the
    // anchor has expired.
    return !w.owner_before(s) && !s.owner_before(w);
}
}  // namespace

SdlAudio::SdlAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "sitework: no sound: %s\n", SDL_GetError());
        return;
    }
    subsystem_ = true;
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudio::callback;
    want.userdata = this;
    // SDL converts to whatever the device really takes; we always mix float stereo.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &spec_, 0);
    if (!device_) {
        std::fprintf(stderr, "sitework: no sound: %s\n", SDL_GetError());
        return;
    }
    // SDL opens a device paused; the callback starts running only after this.
    SDL_PauseAudioDevice(device_, 0);
}

SdlAudio::~SdlAudio() {
    // Closing comes first because it ends the callback, which uses the voices and the spec, before
    // any member is destroyed.
    if (device_) SDL_CloseAudioDevice(device_);
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::shared_ptr<const SdlAudio::Buffer> SdlAudio::load(const platform::AudioClip& clip) {
    if (clip.file.empty()) return nullptr;
    if (auto it = cache_.find(clip.file); it != cache_.end()) return it->second;
    std::shared_ptr<Buffer> out;
    SDL_AudioSpec wav{};
    Uint8* data = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV(clip.file.c_str(), &wav, &data, &len)) {
        std::fprintf(stderr, "sitework: cannot read the sound %s: %s\n", clip.file.c_str(),
                     SDL_GetError());
    } else {
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_F32SYS,
                              spec_.channels, spec_.freq) >= 0) {
            // SDL converts in place, so the buffer needs room for the largest intermediate stage,
            // len * len_mult, not just the input.
            std::vector<Uint8> work(static_cast<size_t>(len) * static_cast<size_t>(cvt.len_mult));
            std::memcpy(work.data(), data, len);
            cvt.buf = work.data();
            cvt.len = static_cast<int>(len);
            if (SDL_ConvertAudio(&cvt) == 0) {
                out = std::make_shared<Buffer>();
                // len_cvt is in bytes: 1000 bytes of 16-bit mono at the device's rate are 500
                // frames, giving 4000 bytes of float stereo, or 1000 samples.
                out->samples.resize(static_cast<size_t>(cvt.len_cvt) / sizeof(float));
                std::memcpy(out->samples.data(), work.data(), out->samples.size() * sizeof(float));
            }
        }
        SDL_FreeWAV(data);
    }
    // A failure is cached as null too, so a bad file is tried and reported once.
    cache_[clip.file] = out;
    return out;
}

void SdlAudio::play(platform::AudioSource& src, const platform::AudioClipRef& clip, bool one_shot) {
    AudioBackend::play(src, clip, one_shot);
    if (!device_ || !clip) return;
    auto buffer = load(*clip.ptr());
    if (!buffer || buffer->samples.empty()) return;
    Voice v;
    v.source = src.anchor();
    v.buffer = std::move(buffer);
    v.volume = src.volume;
    v.gain = src.gain();
    v.pitch = src.pitch();
    // A one-shot must not loop: stop() passes over one-shots and mix() drops only voices that
    // don't loop.
    v.loop = !one_shot && src.loop;
    v.one_shot = one_shot;
    // Locked only now, so reading and converting a file never holds up the audio thread.
    SDL_LockAudioDevice(device_);
    // Playing a source again restarts it; one-shots layer over whatever plays.
    if (!one_shot)
        std::erase_if(voices_, [&](const Voice& o) {
            return !o.one_shot && same_source(o.source, src.anchor());
        });
    voices_.push_back(std::move(v));
    SDL_UnlockAudioDevice(device_);
}

void SdlAudio::stop(platform::AudioSource& src) {
    AudioBackend::stop(src);
    if (!device_) return;
    SDL_LockAudioDevice(device_);
    std::erase_if(voices_, [&](const Voice& o) {
        return !o.one_shot && same_source(o.source, src.anchor());
    });
    SDL_UnlockAudioDevice(device_);
}

void SdlAudio::set_volume(platform::AudioSource& src, float v) {
    AudioBackend::set_volume(src, v);
    if (!device_) return;
    SDL_LockAudioDevice(device_);
    // Unlike stop() and modulate(), this reaches the source's one-shots as well.
    for (Voice& o : voices_)
        if (same_source(o.source, src.anchor())) o.volume = v;
    SDL_UnlockAudioDevice(device_);
}

void SdlAudio::modulate(platform::AudioSource& src, float gain, float pitch) {
    if (!device_) return;
    SDL_LockAudioDevice(device_);
    for (Voice& o : voices_)
        if (!o.one_shot && same_source(o.source, src.anchor())) {
            o.gain = gain;
            o.pitch = pitch;
        }
    SDL_UnlockAudioDevice(device_);
}

void SdlAudio::update() {
    if (!device_) return;
    SDL_LockAudioDevice(device_);
    // A destroyed source takes its sounds with it (its anchor outlives it, emptied).
    std::erase_if(voices_, [](const Voice& o) {
        auto a = o.source.lock();
        return !a || !a->comp;
    });
    SDL_UnlockAudioDevice(device_);
}

void SdlAudio::callback(void* self, Uint8* stream, int len) {
    auto* me = static_cast<SdlAudio*>(self);
    // mix() adds to what is there, so the stream must start as silence.
    std::memset(stream, 0, static_cast<size_t>(len));
    const int channels = std::max<int>(1, me->spec_.channels);
    // len counts bytes: 8192 bytes of float stereo are 8192 / 4 / 2 = 1024 frames.
    me->mix(reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float)) / channels);
}

void SdlAudio::mix(float* out, int frames) {
    const size_t ch = std::max<size_t>(1, spec_.channels);
    for (Voice& v : voices_) {
        const std::vector<float>& s = v.buffer->samples;
        const size_t total = s.size() / ch;
        // Only finite values in range reach the device: a NaN sample is a NaN on the speaker.
        const float level = v.volume * v.gain;
        const float vol = std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 1.0f;
        // The lower bound keeps the rate above zero, so a voice that doesn't loop always reaches
        // its end, even at pitch 0.
        const double rate =
            std::isfinite(v.pitch) ? std::clamp(static_cast<double>(v.pitch), 0.25, 4.0) : 1.0;
        for (int f = 0; f < frames && total > 0; ++f) {
            if (v.frame >= static_cast<double>(total)) {
                if (!v.loop) break;
                // Takes off whole lengths at once, since a fast voice can overshoot a tiny clip
                // several times: frame 10.5 of 4 becomes 2.5.
                v.frame -=
                    static_cast<double>(total) * std::floor(v.frame / static_cast<double>(total));
            }
            // Linear interpolation between neighbouring frames, wrapping on a loop.
            const size_t i0 = static_cast<size_t>(v.frame);
            // The last frame has no successor: a loop blends into frame 0, anything else holds its
            // last value.
            const size_t i1 = i0 + 1 < total ? i0 + 1 : (v.loop ? 0 : i0);
            const float t = static_cast<float>(v.frame - static_cast<double>(i0));
            for (size_t c = 0; c < ch; ++c) {
                const float a = s[i0 * ch + c], b = s[i1 * ch + c];
                // At frame 2.75, with neighbours 0.2 and 0.6, this adds 0.5 times the volume.
                out[static_cast<size_t>(f) * ch + c] += (a + (b - a) * t) * vol;
            }
            v.frame += rate;
        }
    }
    // The cache still holds the buffer, so dropping a voice here doesn't free its samples on the
    // audio thread.
    std::erase_if(voices_, [ch](const Voice& v) {
        return !v.loop && v.frame >= static_cast<double>(v.buffer->samples.size() / ch);
    });
    // Voices are limited one by one above, but their sum can still pass full scale: 0.8 + 0.8 is
    // cut to 1.
    const size_t n = static_cast<size_t>(frames) * ch;
    for (size_t i = 0; i < n; ++i)
        out[i] = std::isfinite(out[i]) ? std::clamp(out[i], -1.0f, 1.0f) : 0.0f;
}

}  // namespace app
