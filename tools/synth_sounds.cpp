// Synthesises the game's sounds as 16-bit mono WAV files, so the repository carries a small
// program instead of binary audio. Usage: synth_sounds OUTPUT_DIR
//
// Loops (music, engine, hydraulics) are rendered into a ring: every partial runs a whole number
// of cycles over the loop, notes that ring past the end wrap onto the start, and filtered noise
// is run through the loop twice so its filter state at the seam matches. Played back to back,
// a loop has no click at the join.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kTau = 2.0 * std::numbers::pi;

using Buffer = std::vector<double>;

// Deterministic noise, so every build writes the same bytes.
class Noise {
public:
    double next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<double>(state_ >> 11) / static_cast<double>(1ULL << 53) * 2.0 - 1.0;
    }

private:
    std::uint64_t state_ = 0x9E3779B97F4A7C15ULL;
};

int samples_for(double seconds) { return static_cast<int>(std::lround(seconds * kRate)); }

double note_hz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// A frequency nudged so that it runs a whole number of cycles over `length` samples.
double loop_hz(double hz, int length) {
    const double cycles = std::max(1.0, std::round(hz * length / kRate));
    return cycles * kRate / length;
}

// Adds a plucked tone: a short attack (no click), then an exponential decay. Samples past the
// end of a looping buffer wrap to its start.
void add_pluck(Buffer& out, int start, double hz, double seconds, double gain, double decay,
               bool wrap) {
    const int n = samples_for(seconds);
    const int attack = samples_for(0.006);
    const int release = samples_for(0.03);
    const int size = static_cast<int>(out.size());
    for (int i = 0; i < n; ++i) {
        int at = start + i;
        if (at >= size) {
            if (!wrap) break;
            at %= size;
        }
        const double t = static_cast<double>(i) / kRate;
        double env = std::exp(-t * decay);
        if (i < attack) env *= static_cast<double>(i) / attack;
        if (i > n - release) env *= static_cast<double>(n - i) / release;
        const double phase = kTau * hz * t;
        // A touch of the octave and twelfth makes it sound like a soft mallet, not a test tone.
        const double wave =
            std::sin(phase) + 0.25 * std::sin(2.0 * phase) + 0.08 * std::sin(3.0 * phase);
        out[at] += gain * env * wave;
    }
}

// One-pole low-pass noise, run through a loop twice so the filter state at the seam carries over.
Buffer looped_noise(int length, double cutoff_hz, Noise& noise) {
    Buffer raw(length);
    for (double& s : raw) s = noise.next();
    const double a = 1.0 - std::exp(-kTau * cutoff_hz / kRate);
    Buffer out(length);
    double y = 0.0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < length; ++i) {
            y += a * (raw[i] - y);
            out[i] = y;
        }
    }
    return out;
}

// Scales a buffer so its loudest sample sits at `peak` of full scale.
void normalise(Buffer& b, double peak) {
    double max = 0.0;
    for (double s : b) max = std::max(max, std::abs(s));
    if (max <= 0.0) return;
    for (double& s : b) s *= peak / max;
}

// Fades the ends of a one-shot sound so it starts and stops at silence.
void fade_ends(Buffer& b, double in_seconds, double out_seconds) {
    const int in = std::min<int>(samples_for(in_seconds), static_cast<int>(b.size()));
    const int out = std::min<int>(samples_for(out_seconds), static_cast<int>(b.size()));
    for (int i = 0; i < in; ++i) b[i] *= static_cast<double>(i) / in;
    for (int i = 0; i < out; ++i) b[b.size() - 1 - i] *= static_cast<double>(i) / out;
}

void put_u32(std::ofstream& f, std::uint32_t v) {
    const char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    f.write(bytes, 4);
}

void put_u16(std::ofstream& f, std::uint16_t v) {
    const char bytes[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
    f.write(bytes, 2);
}

bool write_wav(const std::filesystem::path& path, const Buffer& samples) {
    // Written aside and renamed, so an interrupted build never leaves a half file that looks done.
    const std::filesystem::path tmp = path.string() + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
        f.write("RIFF", 4);
        put_u32(f, 36 + data_bytes);
        f.write("WAVEfmt ", 8);
        put_u32(f, 16);         // fmt chunk size
        put_u16(f, 1);          // PCM
        put_u16(f, 1);          // mono
        put_u32(f, kRate);      // sample rate
        put_u32(f, kRate * 2);  // byte rate
        put_u16(f, 2);          // block align
        put_u16(f, 16);         // bits per sample
        f.write("data", 4);
        put_u32(f, data_bytes);
        for (double s : samples) {
            const double clamped = std::clamp(s, -1.0, 1.0);
            const auto v = static_cast<std::int16_t>(std::lround(clamped * 32767.0));
            put_u16(f, static_cast<std::uint16_t>(v));
        }
        if (!f.flush()) return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    return !ec;
}

// A dry tick for buttons: a very short burst of bright noise over a high blip.
Buffer make_click(Noise& noise) {
    Buffer b(samples_for(0.040));
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double env = std::exp(-t * 160.0);
        b[i] = env * (0.6 * std::sin(kTau * 1800.0 * t) + 0.4 * noise.next());
    }
    normalise(b, 0.5);
    fade_ends(b, 0.0005, 0.005);
    return b;
}

// The coin chime: two bell-like notes a fourth apart, the second ringing out.
Buffer make_coin() {
    Buffer b(samples_for(0.250));
    add_pluck(b, 0, note_hz(83), 0.09, 0.8, 18.0, false);                  // B5
    add_pluck(b, samples_for(0.07), note_hz(88), 0.18, 1.0, 14.0, false);  // E6
    normalise(b, 0.6);
    fade_ends(b, 0.001, 0.02);
    return b;
}

// A gentle four-chord loop (C, A minor, F, G): a soft pad, a bass note per bar and an eighth-note
// arpeggio on top, kept quiet so it sits under the game's sounds.
Buffer make_music() {
    constexpr int kEighth = 5512;  // samples; about 120 beats a minute
    constexpr int kBar = 8 * kEighth;
    constexpr int kBars = 4;
    Buffer b(kBars * kBar);

    struct Chord {
        int root;
        int third;
        int fifth;
    };
    const Chord chords[kBars] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    // Arpeggio pattern over one bar, as offsets into root/third/fifth/octave.
    const int pattern[8] = {0, 1, 2, 3, 2, 1, 2, 1};

    for (int bar = 0; bar < kBars; ++bar) {
        const Chord& c = chords[bar];
        const int start = bar * kBar;
        const int tones[4] = {c.root, c.third, c.fifth, c.root + 12};

        // Pad: slow swell and fade per bar, overlapping the next bar a little (wrapping at the
        // end of the loop).
        const int pad_length = kBar + kEighth;
        for (int i = 0; i < pad_length; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double x = static_cast<double>(i) / pad_length;
            const double env = std::sin(std::numbers::pi * x) * std::sin(std::numbers::pi * x);
            double s = 0.0;
            for (int k = 0; k < 3; ++k) s += std::sin(kTau * note_hz(tones[k]) * t);
            b[(start + i) % b.size()] += 0.10 * env * s;
        }

        add_pluck(b, start, note_hz(c.root - 24), 1.9, 0.55, 1.6, true);
        for (int step = 0; step < 8; ++step) {
            add_pluck(b, start + step * kEighth, note_hz(tones[pattern[step]] + 12), 0.6, 0.35, 5.0,
                      true);
        }
    }
    normalise(b, 0.30);
    return b;
}

// A diesel idle: a low fundamental with a few harmonics, pulsed at the firing rate, over dark
// rumbling noise.
Buffer make_engine(Noise& noise) {
    const int n = samples_for(1.0);
    Buffer rumble = looped_noise(n, 120.0, noise);
    normalise(rumble, 1.0);
    Buffer b(n);
    const double f0 = loop_hz(38.0, n);
    const double pulse = loop_hz(19.0, n);
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double body = std::sin(kTau * f0 * t) + 0.6 * std::sin(kTau * 2.0 * f0 * t) +
                            0.35 * std::sin(kTau * 3.0 * f0 * t) +
                            0.15 * std::sin(kTau * 5.0 * f0 * t);
        const double throb = 0.7 + 0.3 * std::sin(kTau * pulse * t);
        b[i] = throb * (body + 0.5 * rumble[i]);
    }
    normalise(b, 0.55);
    return b;
}

// A hydraulic pump's whine: a steady tone with a slow wobble over a soft hiss.
Buffer make_hydraulics(Noise& noise) {
    const int n = samples_for(1.0);
    Buffer hiss = looped_noise(n, 2500.0, noise);
    normalise(hiss, 1.0);
    Buffer b(n);
    const double f0 = loop_hz(330.0, n);
    const double wobble = loop_hz(4.0, n);
    // Phase modulation keeps the wobble loopable: the modulator returns to its start at the seam.
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double mod = 0.8 * std::sin(kTau * wobble * t);
        const double tone = std::sin(kTau * f0 * t + mod) + 0.4 * std::sin(kTau * 2.0 * f0 * t) +
                            0.2 * std::sin(kTau * 3.0 * f0 * t + mod);
        b[i] = tone + 0.35 * hiss[i];
    }
    normalise(b, 0.45);
    return b;
}

// A two-note truck horn: buzzy square-ish tones a minor third apart.
Buffer make_horn() {
    Buffer b(samples_for(0.5));
    const double f1 = note_hz(51);  // E flat 3
    const double f2 = note_hz(54);  // G flat 3
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        double s = 0.0;
        for (int h = 1; h <= 9; h += 2) {
            s += std::sin(kTau * f1 * h * t) / h + std::sin(kTau * f2 * h * t) / h;
        }
        b[i] = s;
    }
    normalise(b, 0.55);
    fade_ends(b, 0.02, 0.06);
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: synth_sounds OUTPUT_DIR\n";
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::cerr << "synth_sounds: cannot create " << dir.string() << ": " << ec.message() << "\n";
        return 1;
    }

    Noise noise;
    const struct {
        const char* name;
        Buffer samples;
    } sounds[] = {
        {"click.wav", make_click(noise)},
        {"coin.wav", make_coin()},
        {"music.wav", make_music()},
        {"engine.wav", make_engine(noise)},
        {"hydraulics.wav", make_hydraulics(noise)},
        {"horn.wav", make_horn()},
    };
    for (const auto& s : sounds) {
        if (!write_wav(dir / s.name, s.samples)) {
            std::cerr << "synth_sounds: cannot write " << (dir / s.name).string() << "\n";
            return 1;
        }
    }
    return 0;
}
