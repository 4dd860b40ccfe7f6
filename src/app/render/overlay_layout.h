#pragma once
// Where the front end's own overlays sit on the screen, in pixels with the origin at the bottom
// left: the ad stand-in's banners in their three corners, and the frame-time readout, which
// keeps out of the banners' way wherever they show.
#include "platform/ads/ads.h"
#include "platform/ui/ui.h"

namespace app::render {

// A banner's rectangle on a screen of width x height pixels.
platform::Rect banner_rect(platform::Banner b, float width, float height);

// The frame-time readout: at the top in the middle, between the two top banners, or under
// them on a screen too narrow for it to fit between.
platform::Rect frame_counter_rect(float width, float height);

}  // namespace app::render
