// The 3D view's resolution follows the frame time: down when frames are late, never under half,
// back up when there is room, and never hunting between two steps.
#include "app/render/view_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

using app::render::ViewScaler;

// A display at 60 Hz showing a picture that costs `cost_ms` at full resolution, in proportion
// to the pixels drawn: the interval is the next refresh after the work is done.
struct Display {
    ViewScaler scaler;
    std::vector<float> scales;  // after each frame
    std::vector<double> times;  // at the end of each frame
    double time_ms = 0;
    void play(double seconds, const std::function<double(float scale)>& cost_ms) {
        const double end = time_ms + seconds * 1000;
        while (time_ms < end) {
            const double work = cost_ms(scaler.scale());
            const double interval = std::ceil(work / (1000.0 / 60) - 1e-9) * (1000.0 / 60);
            scaler.note_frame(interval);
            time_ms += interval;
            scales.push_back(scaler.scale());
            times.push_back(time_ms);
        }
    }
    int changes_since(size_t first) const {
        int n = 0;
        for (size_t i = std::max<size_t>(first, 1); i < scales.size(); ++i)
            n += scales[i] != scales[i - 1];
        return n;
    }
};

double pixels(float scale, double full_ms) { return full_ms * scale * scale; }

TEST(ViewScale, SettlesWhereTheFrameIsOnTimeAndStaysThere) {
    const struct {
        double full_ms;  // a frame's cost at full resolution
        float settled;   // the largest step whose frames are on time
    } cases[] = {{10, 1.0f}, {16, 1.0f}, {25, 0.8f}, {40, 0.6f}, {200, 0.5f}};
    for (auto [full_ms, settled] : cases) {
        SCOPED_TRACE(full_ms);
        Display r;
        r.play(20, [&](float s) { return pixels(s, full_ms); });
        const size_t half = r.scales.size();
        r.play(60, [&](float s) { return pixels(s, full_ms); });
        // The last minute at the settled step, save for a few probes above it.
        int at = 0;
        for (size_t i = half; i < r.scales.size(); ++i) {
            EXPECT_GE(r.scales[i], ViewScaler::kLeast);
            at += std::abs(r.scales[i] - settled) < 1e-4f;
        }
        EXPECT_GT(at, static_cast<int>(0.85 * static_cast<double>(r.scales.size() - half)));
        EXPECT_LE(r.changes_since(half), 8) << "it does not hunt";
    }
}

TEST(ViewScale, MovesAStepAtATimeAtMostEveryHalfSecond) {
    Display r;
    r.play(10, [](float s) { return pixels(s, 60); });
    double last_change = -1e9;
    for (size_t i = 1; i < r.scales.size(); ++i) {
        const double t = r.times[i];
        if (r.scales[i] == r.scales[i - 1]) continue;
        EXPECT_LE(std::abs(r.scales[i] - r.scales[i - 1]), 2 * ViewScaler::kStep + 1e-4f);
        EXPECT_GE(t - last_change, ViewScaler::kWindowMs - 1e-6);
        last_change = t;
    }
    EXPECT_FLOAT_EQ(r.scales.back(), ViewScaler::kLeast);
}

TEST(ViewScale, ComesBackUpWhenTheWorkGetsLighterAndIgnoresStalls) {
    Display r;
    r.play(10, [](float s) { return pixels(s, 40); });
    ASSERT_LT(r.scaler.scale(), 0.8f);
    // A scene loading takes a second: no judgement on it.
    const float before = r.scaler.scale();
    r.scaler.note_frame(1200);
    r.scaler.note_frame(900);
    EXPECT_FLOAT_EQ(r.scaler.scale(), before);
    r.play(30, [](float s) { return pixels(s, 8); });
    EXPECT_FLOAT_EQ(r.scaler.scale(), 1.0f);
    r.scaler.reset();
    EXPECT_FLOAT_EQ(r.scaler.scale(), 1.0f);
}

}  // namespace
