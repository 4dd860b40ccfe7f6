/*
 * Keeps live particles packed at the front of a fixed pool, with `count_` marking where they end.
 * Emitting appends to that range, and stepping ages and moves what is in it and closes the gaps
 * left by the dead. An emitter turns its rate and the frame time into whole particles and hands
 * them to the pool in world space. Random numbers come from the seed and a running draw count, so
 * the same calls in the same order give the same particles.
 */
#include "platform/render/particles.h"

#include <algorithm>
#include <cmath>

#include "platform/core/hash.h"
#include "platform/core/registry.h"
#include "platform/runtime/engine.h"

namespace platform {

namespace {

Color lerp(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

}  // namespace

Color Particle::color() const { return lerp(start_color, end_color, t()); }

// Keeps the hash's top 24 bits, which a float holds exactly, so the result can reach 0 but not 1.
float Particles::unit() {
    return static_cast<float>(hash32(seed_ ^ hash32(draws_++)) >> 8) * (1.0f / 16777216.0f);
}

// A full pool drops the rest of the request; the return value is how many were really made.
int Particles::emit(const ParticleStyle& style, Vec3 at, Vec3 direction, int count, Vec3 carried) {
    const float len = glm::length(direction);
    const Vec3 along = len > 1e-6f ? direction / len : Vec3(0, 1, 0);
    int made = 0;
    for (; made < count && count_ < kCapacity; ++made) {
        Particle& p = pool_[static_cast<size_t>(count_++)];
        ++made_;
        const Vec3 jitter(unit() * 2 - 1, unit() * 2 - 1, unit() * 2 - 1);
        p.position = at;
        p.velocity = carried + style.speed * (along + style.spread * jitter);
        p.age = 0;
        // A style life of 2 gives 1.5 to just under 2.5; the floor keeps a zero life positive.
        p.life = std::max(style.life * (0.75f + 0.5f * unit()), 1e-3f);
        p.start_size = style.start_size;
        p.end_size = style.end_size;
        p.start_color = style.start_color;
        p.end_color = style.end_color;
        p.lift = style.lift;
        p.drag = style.drag;
    }
    return made;
}

void Particles::step(float dt) {
    if (dt <= 0) return;
    for (int i = 0; i < count_;) {
        Particle& p = pool_[static_cast<size_t>(i)];
        p.age += dt;
        if (p.age >= p.life) {
            // The last one fills the gap: the order changes, the same way every run.
            p = pool_[static_cast<size_t>(--count_)];
            // `i` stays put because its slot now holds a particle not yet stepped.
            continue;
        }
        p.velocity.y += p.lift * dt;
        // Dividing means a large positive drag slows a particle but can't reverse it: drag 2 over
        // 0.5 s halves the velocity.
        p.velocity /= 1 + p.drag * dt;
        p.position += p.velocity * dt;
        ++i;
    }
}

// Resetting the draw count replays the same random sequence, as the seed stays.
void Particles::clear() {
    count_ = 0;
    made_ = 0;
    draws_ = 0;
}

void ParticleEmitter::describe(ComponentTypeBuilder<ParticleEmitter>& t) {
    t.field("rate", &ParticleEmitter::rate)
        .field("level", &ParticleEmitter::level)
        .field("offset", &ParticleEmitter::offset)
        .field("direction", &ParticleEmitter::direction)
        .field("life", &ParticleEmitter::style, &ParticleStyle::life)
        .field("speed", &ParticleEmitter::style, &ParticleStyle::speed)
        .field("spread", &ParticleEmitter::style, &ParticleStyle::spread)
        .field("start_size", &ParticleEmitter::style, &ParticleStyle::start_size)
        .field("end_size", &ParticleEmitter::style, &ParticleStyle::end_size)
        .field("start_color", &ParticleEmitter::style, &ParticleStyle::start_color)
        .field("end_color", &ParticleEmitter::style, &ParticleStyle::end_color)
        .field("lift", &ParticleEmitter::style, &ParticleStyle::lift)
        .field("drag", &ParticleEmitter::style, &ParticleStyle::drag);
}

Vec3 ParticleEmitter::world_point() const {
    const Transform& t = game_object().transform();
    return t.position() + t.rotation() * (t.lossy_scale() * offset);
}

void ParticleEmitter::update() {
    // The fraction carries over: rate 30 at 60 frames a second adds 0.5, so one particle every
    // second frame.
    owed_ += rate * std::clamp(level, 0.0f, 1.0f) * time().delta_time();
    if (owed_ < 1) return;
    const int n = static_cast<int>(owed_);
    owed_ -= static_cast<float>(n);
    burst_at(world_point(), n);
}

void ParticleEmitter::burst_at(Vec3 world, int count, Vec3 carried) {
    particles().emit(style, world, game_object().transform().rotation() * direction, count,
                     carried);
}

}  // namespace platform
