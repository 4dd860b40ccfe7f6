/*
 * Plays sounds for objects through a replaceable mixer. A source checks that it has an owner and
 * that an engine is current, then passes itself to the backend that audio() returns. The backend
 * methods here make no sound; play() only adds to a list that can be read back. Each source keeps
 * its own volume, gain and pitch, so they hold even when no engine is there to hear of them.
 */
#include "platform/audio/audio.h"

#include <algorithm>
#include <cmath>

#include "platform/core/registry.h"
#include "platform/runtime/engine.h"

namespace platform {

void AudioBackend::play(AudioSource& src, const AudioClipRef& clip, bool one_shot) {
    if (!recording_) return;
    plays_.push_back(
        {src.has_owner() ? src.game_object().name() : "", clip.name(), src.volume, one_shot});
}
void AudioBackend::stop(AudioSource&) {}
void AudioBackend::set_volume(AudioSource&, float) {}
void AudioBackend::modulate(AudioSource&, float, float) {}

void AudioSource::describe(ComponentTypeBuilder<AudioSource>& t) {
    t.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("loop", &AudioSource::loop)
        .field("play_on_awake", &AudioSource::play_on_awake);
    // A button can sound a source (a horn, a click).
    t.handler("play", &AudioSource::play);
}

void AudioSource::play() {
    if (!clip || !has_owner() || !Engine::has_current()) return;
    playing_ = true;
    audio().play(*this, clip, false);
}

void AudioSource::play_one_shot(const AudioClipRef& c) {
    if (!c || !has_owner() || !Engine::has_current()) return;
    // playing_ is left alone, so a one-shot does not change what playing() reports.
    audio().play(*this, c, true);
}

void AudioSource::stop() {
    if (!playing_) return;
    playing_ = false;
    if (Engine::has_current()) audio().stop(*this);
}

void AudioSource::set_volume(float v) {
    // Only a finite volume from 0 to 1 reaches the mixer; anything else keeps the one it had.
    if (!std::isfinite(v)) return;
    v = std::clamp(v, 0.0f, 1.0f);
    volume = v;
    if (has_owner() && Engine::has_current()) audio().set_volume(*this, v);
}

void AudioSource::modulate(float gain, float pitch) {
    // Unlike set_volume(), a value that is not finite falls back to 1. A gain of 1.4 with a pitch
    // of 8 becomes 1 and 4.
    gain = std::isfinite(gain) ? std::clamp(gain, 0.0f, 1.0f) : 1.0f;
    pitch = std::isfinite(pitch) ? std::clamp(pitch, 0.25f, 4.0f) : 1.0f;
    if (gain == gain_ && pitch == pitch_) return;
    gain_ = gain;
    pitch_ = pitch;
    if (has_owner() && Engine::has_current()) audio().modulate(*this, gain, pitch);
}

void AudioSource::start() {
    if (play_on_awake) play();
}

void AudioSource::on_disable() { stop(); }

}  // namespace platform
