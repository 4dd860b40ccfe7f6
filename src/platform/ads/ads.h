#pragma once
// The advertising service: banners in three fixed places and full-screen interstitials.
// Either side may be absent; a call to an absent side is skipped. The local stand-in draws
// placeholders in the window and records every call, so tests can assert the exact order.
#include <functional>
#include <string>
#include <vector>

namespace platform {

enum class Banner { TopLeft, TopRight, BottomLeftRect };
const char* banner_name(Banner b);

class Ads {
public:
    Ads(bool banners, bool interstitials) : banners_(banners), interstitials_(interstitials) {}
    // Whether the service exists at all.
    bool present() const { return banners_ || interstitials_; }

    void show_banner(Banner b);
    void hide_banner(Banner b);
    void show_interstitial();

    bool banner_visible(Banner b) const { return visible_[static_cast<int>(b)]; }
    // Calls as they were made: "show-banner top-right", "interstitial", ...
    const std::vector<std::string>& calls() const { return calls_; }
    void clear_calls() { calls_.clear(); }
    // The window game keeps no record (it would only grow); tests and headless runs do.
    void set_recording(bool on) { recording_ = on; }
    void set_observer(std::function<void(const std::string&)> f) { observer_ = std::move(f); }
    // The stand-in's full-screen placeholder: shown until this unscaled time.
    double interstitial_until = -1;
    double now = 0;

private:
    void record(std::string c);
    bool banners_;
    bool interstitials_;
    bool visible_[3] = {false, false, false};
    bool recording_ = true;
    std::vector<std::string> calls_;
    std::function<void(const std::string&)> observer_;
};

}  // namespace platform
