/*
 * Tracks which banners are visible and when the interstitial ends, and reports each accepted call
 * as a line of text.
 */
#include "platform/ads/ads.h"

namespace platform {

const char* banner_name(Banner b) {
    switch (b) {
        case Banner::TopLeft:
            return "top-left";
        case Banner::TopRight:
            return "top-right";
        case Banner::BottomLeftRect:
            return "bottom-left-rect";
    }
    return "?";
}

void Ads::record(std::string c) {
    // The observer comes first because the next line moves the text away; it is told even with
    // recording off.
    if (observer_) observer_(c);
    if (recording_) calls_.push_back(std::move(c));
}

void Ads::show_banner(Banner b) {
    if (!banners_) return;
    visible_[static_cast<int>(b)] = true;
    record(std::string("show-banner ") + banner_name(b));
}

void Ads::hide_banner(Banner b) {
    if (!banners_) return;
    visible_[static_cast<int>(b)] = false;
    record(std::string("hide-banner ") + banner_name(b));
}

void Ads::show_interstitial() {
    if (!interstitials_) return;
    // Asked for at now = 5, the placeholder lasts until 6.
    interstitial_until = now + 1.0;
    record("interstitial");
}

}  // namespace platform
