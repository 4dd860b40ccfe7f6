#include "app/render/view_scale.h"

#include <algorithm>
#include <cmath>

namespace app::render {

namespace {
// Whole steps, so that the view's target is made again only when the scale really moves.
float stepped(float s) {
    const float steps = std::round(s / ViewScaler::kStep);
    return std::clamp(steps * ViewScaler::kStep, ViewScaler::kLeast, 1.0f);
}
}  // namespace

void ViewScaler::reset() { *this = ViewScaler{}; }

void ViewScaler::note_frame(double interval_ms) {
    if (!(interval_ms > 0) || interval_ms > kStallMs) return;
    sum_ += interval_ms;
    ++frames_;
    if (sum_ < kWindowMs) return;
    const double mean = sum_ / frames_;
    const double window = sum_;
    sum_ = 0;
    frames_ = 0;
    on_time_ms_ = mean > kBudgetMs ? 0 : on_time_ms_ + window;
    if (mean > kBudgetMs) {
        if (probing_) {
            // The step up was one too many: back to where the frames were on time, and that
            // step is tried again only after twice as long.
            probing_ = false;
            failed_ = scale_;
            probe_wait_ms_ = std::min(probe_wait_ms_ * 2, kLastProbeMs);
            scale_ = stepped(scale_ - kStep);
            return;
        }
        // Late: the work grew. A step down, two when far off.
        failed_ = 0;
        probe_wait_ms_ = kFirstProbeMs;
        scale_ = stepped(scale_ - (mean > kBudgetMs * 1.5 ? 2 : 1) * kStep);
        return;
    }
    if (probing_ && on_time_ms_ >= kFirstProbeMs) probing_ = false;  // it holds
    if (probing_ || scale_ >= 1) return;
    const float up = stepped(scale_ + kStep);
    // A step that failed waits its longer wait; any other the first.
    const double wait = std::abs(up - failed_) < 1e-4f ? probe_wait_ms_ : kFirstProbeMs;
    if (on_time_ms_ < wait) return;
    on_time_ms_ = 0;
    probing_ = true;
    scale_ = up;
}

}  // namespace app::render
