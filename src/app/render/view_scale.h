#pragma once
// The share of the screen's resolution that the 3D view is drawn at, chosen from the frame
// times: a software rasteriser pays for every pixel, so a frame that takes too long draws the
// world at a lower resolution (never under half) and the HUD stays sharp. It moves a step at a
// time, at most every half second, so the player never sees it hunt.
//
// At a display's refresh rate a fast frame and a just-fast-enough one take the same time, so
// above a settled scale it probes: after a few seconds on time it takes a step up, and a step
// up that misses the budget is undone, and that step tried again only after twice as long.
namespace app::render {

class ViewScaler {
public:
    static constexpr float kLeast = 0.5f;
    static constexpr float kStep = 0.05f;
    // A frame interval a 60 Hz display shows every frame within, with a little slack.
    static constexpr double kBudgetMs = 17.5;
    // The frames of half a second make one judgement.
    static constexpr double kWindowMs = 500;
    // A stall (a scene loading, the page away) says nothing of the drawing: left out.
    static constexpr double kStallMs = 250;
    static constexpr double kFirstProbeMs = 2000;
    static constexpr double kLastProbeMs = 32000;

    // The time since the last picture, once a picture.
    void note_frame(double interval_ms);
    float scale() const { return scale_; }
    // Starts again at full resolution (a new screen size, say).
    void reset();

private:
    float scale_ = 1;
    double sum_ = 0;
    int frames_ = 0;
    double on_time_ms_ = 0;  // judged on time without a break, or since the last probe
    // The last step up that missed, and how long to be on time before trying it again.
    float failed_ = 0;
    double probe_wait_ms_ = kFirstProbeMs;
    // A step up not yet on time for kFirstProbeMs: a miss undoes it.
    bool probing_ = false;
};

}  // namespace app::render
