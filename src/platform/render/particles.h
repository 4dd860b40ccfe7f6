#pragma once
// Small particles for the look of things: smoke from an exhaust, dust behind wheels, a sparkle.
// One pool of fixed size for the whole engine, so that a steady frame allocates nothing; a full
// pool turns new particles away. Every particle's spread comes from a hash of the pool's seed
// and a count of the particles made since the scene loaded, never from a random source, so that
// a run played again makes the same particles, headless or in a window. Particles change
// nothing in the game: the renderer only draws them.
#include <array>
#include <cstdint>
#include <span>

#include "platform/core/behaviour.h"
#include "platform/core/math.h"

namespace platform {

template <class T>
class ComponentTypeBuilder;

// How the particles of one kind are made and how they age.
struct ParticleStyle {
    float life = 1;                    // seconds; each particle lives 0.75 to 1.25 of it
    float speed = 1;                   // metres a second along the emitter's direction
    float spread = 0.3f;               // of the speed, across and along, at random
    float start_size = 0.2f;           // metres across when made
    float end_size = 0.6f;             // and at the end of its life
    Color start_color{1, 1, 1, 0.5f};  // faded to end_color over its life
    Color end_color{1, 1, 1, 0};
    float lift = 0;  // metres a second squared upward: smoke rises, grit falls (negative)
    float drag = 1;  // velocity scaled by 1 / (1 + drag * dt) each step
};

struct Particle {
    Vec3 position{0, 0, 0}, velocity{0, 0, 0};
    float age = 0, life = 1;
    float start_size = 0, end_size = 0;
    Color start_color, end_color;
    float lift = 0, drag = 0;
    // Its share of its life gone, 0..1.
    float t() const { return age / life; }
    float size() const { return start_size + (end_size - start_size) * t(); }
    Color color() const;
};

class Particles {
public:
    static constexpr int kCapacity = 1024;

    // `count` particles of the style at `at`, going along `direction` (any length; the
    // style's speed says how fast) on top of `carried` (the velocity of what makes them).
    // Returns how many the pool had room for.
    int emit(const ParticleStyle& style, Vec3 at, Vec3 direction, int count,
             Vec3 carried = Vec3(0));
    // Ages and moves every particle by dt seconds; those past their life go.
    void step(float dt);
    std::span<const Particle> live() const { return {pool_.data(), static_cast<size_t>(count_)}; }
    // Everything goes and the count starts again (a scene loaded).
    void clear();
    void set_seed(uint32_t seed) { seed_ = seed; }
    // How many particles have been made since the last clear.
    uint32_t made() const { return made_; }

private:
    float unit();  // the next number from the hash, 0..1
    std::array<Particle, kCapacity> pool_{};
    int count_ = 0;
    uint32_t seed_ = 0x5173u;
    uint32_t made_ = 0;
    uint32_t draws_ = 0;
};

// Makes particles of its style at a point of its object: `rate` a second times `level`, which
// game code (or a machine's effects) sets between 0 and 1; or a burst of them on asking.
class ParticleEmitter : public Behaviour {
public:
    static void describe(ComponentTypeBuilder<ParticleEmitter>& t);
    ParticleStyle style;
    float rate = 10;
    float level = 1;
    Vec3 offset{0, 0, 0};     // where, in the object's frame
    Vec3 direction{0, 1, 0};  // which way they go, in the object's frame

    void update() override;
    // `count` particles at a world point, of this emitter's style, going its way.
    void burst_at(Vec3 world, int count, Vec3 carried = Vec3(0));
    Vec3 world_point() const;

private:
    float owed_ = 0;  // the part of a particle the rate gave and none was made for yet
};

// The engine's pool.
Particles& particles();

}  // namespace platform
