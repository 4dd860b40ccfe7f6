/*
 * Places the banners and the frame-time readout by plain arithmetic on the screen size, keeping no
 * state. Banner sizes follow the height alone, and the readout asks for the two top banners'
 * rectangles, so it moves whenever they do.
 */
#include "app/render/overlay_layout.h"

#include <algorithm>

namespace app::render {

namespace {
using platform::Rect;
Rect box(float x, float y, float w, float h) { return {{x, y}, {x + w, y + h}}; }
// The banners are sized in units of a 720-pixel-high screen.
float unit(float height) { return height / 720.0f; }
}  // namespace

Rect banner_rect(platform::Banner b, float width, float height) {
    const float s = unit(height);
    switch (b) {
        case platform::Banner::TopLeft:
            return box(0, height - 50 * s, 320 * s, 50 * s);
        case platform::Banner::TopRight:
            return box(width - 320 * s, height - 50 * s, 320 * s, 50 * s);
        case platform::Banner::BottomLeftRect:
            break;
    }
    return box(0, 0, 300 * s, 250 * s);
}

Rect frame_counter_rect(float width, float height) {
    const float s = unit(height);
    const float gap = 8 * s;
    const float w = std::min(420 * s, width - 2 * gap), h = 32 * s;
    const Rect left = banner_rect(platform::Banner::TopLeft, width, height);
    const Rect right = banner_rect(platform::Banner::TopRight, width, height);
    const float x = (width - w) * 0.5f;
    // At 1280x720 the readout would span x 430 to 850, inside the free 328 to 952, and stays at
    // the top. At 960x720 it would start at 270 and drops below the banners.
    if (x >= left.max.x + gap && x + w <= right.min.x - gap) return box(x, height - gap - h, w, h);
    return box(x, left.min.y - gap - h, w, h);
}

}  // namespace app::render
