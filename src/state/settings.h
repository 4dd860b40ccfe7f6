#pragma once
// The player's options from the settings panel, read from and written to the prefs store. An
// absent or out-of-range value reads as its default, so a fresh install and a damaged entry
// both play as the game ships.
namespace platform {
class Prefs;
}

namespace game {

struct Settings {
    static constexpr int kSizes = 3;
    static constexpr float kMinSensitivity = 0.5f, kMaxSensitivity = 2.0f;
    static constexpr float kMaxDeadZone = 0.3f;

    int control_size = 1;  // 0 small, 1 medium, 2 large
    bool left_handed = false;
    float steer_sensitivity = 1;    // times the wheel's own turn
    float wheel_dead_zone = 0.05f;  // of the wheel's full lock, around the centre
    int camera = 0;                 // 0 follow, 1 near follow, 2 high view
    bool ghost = true;              // a level's best run drives beside the player

    static Settings load(const platform::Prefs& p);
    void save(platform::Prefs& p) const;
    // How much bigger than medium the on-screen controls are drawn.
    float control_scale() const;
};

}  // namespace game
