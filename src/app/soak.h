#pragma once
// The window soak: a seeded player at the real window. It pushes the events a player makes into
// SDL's queue (keys held and let go, clicks and held tool buttons, touches on a touch screen,
// window resizes, minimising), steps the game clock by uneven seeded amounts, and works its way
// through every level of every mode from the main menu: some levels played by their solution
// (coins taken, finish pads, the level-complete panel and its buttons), the others driven at
// random, with pauses, restarts, trips home, key remaps and camera switches on the way. Under
// the sanitizers a fault in what only the window runs (the renderer, the input feed, the sound)
// shows up here; the same seed plays the same run, frame for frame.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/runtime/engine.h"
#include "platform/vehicle/vehicles.h"

namespace platform {
class HeadlessRunner;
}

namespace app {

class Soak {
public:
    // Plays for `wall_seconds` of real time.
    Soak(platform::Engine& e, uint64_t seed, double wall_seconds);
    ~Soak();
    Soak(const Soak&) = delete;
    Soak& operator=(const Soak&) = delete;

    // Before each pass of the window's loop, with the window's size in points and in pixels:
    // the events that the player makes now.
    void act(SDL_Window* window, int win_w, int win_h, int px_w, int px_h);
    // What this pass steps the game clock by, seconds.
    double elapsed();
    // In the pointer phase of game frame `frame`, after the window's own input: the solution
    // of the level being played, when one plays.
    void pointer_phase(uint64_t frame);
    void note_drawn() { ++pictures_; }
    bool done() const;
    // The last line: what was played.
    void report(uint64_t frames) const;

private:
    struct Level {
        std::string name;                 // "loader level 0"
        std::string scene;                // its gameplay scene
        std::vector<std::string> clicks;  // from the main menu into it, through the garage
        std::string solution;
    };
    struct HeldKey {
        SDL_Scancode code;
        int until;  // the pass it is let go in
    };

    void read_plan();
    void open_everything();
    uint32_t roll(uint32_t n) { return n ? static_cast<uint32_t>(rng_() % n) : 0; }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }

    // Events.
    void key(SDL_Scancode code, bool down);
    void hold_key(SDL_Scancode code, int passes);
    void release_all_keys();
    void mouse(bool down, platform::Vec2 pixels);
    void mouse_move(platform::Vec2 pixels);
    void finger(bool down, int id, platform::Vec2 pixels);
    void window_event(Uint8 what, int a = 0, int b = 0);

    // What a player sees: a shown button's centre in screen pixels, if a press there reaches it.
    bool reachable(const std::string& name, platform::Vec2& at);
    // Every shown button that a press at its centre reaches, but the one that quits.
    std::vector<std::pair<std::string, platform::Vec2>> buttons();
    void click(platform::Vec2 at);
    // A key of one of the game's actions, as the player has bound it now.
    bool action_key(const std::string& action, SDL_Scancode& code);

    void menu_step();
    void level_step();
    void noise(bool gentle);
    void start_visit();
    void leave_level();

    platform::Engine& engine_;
    uint64_t seed_;
    std::mt19937_64 rng_;
    double wall_seconds_;
    Uint64 started_ = 0;
    SDL_Window* window_ = nullptr;
    int win_w_ = 1, win_h_ = 1, px_w_ = 1, px_h_ = 1;

    std::vector<Level> levels_;
    std::vector<size_t> order_;  // the levels of this round, shuffled
    size_t next_in_order_ = 0;
    int target_ = -1;           // the level being gone to
    int level_ = -1;            // the level being played
    std::vector<int> entered_;  // visits of each level
    std::vector<int> solved_;   // its solution played to the end
    uint64_t scene_serial_ = 0;
    std::string scene_name_;
    int pass_ = 0;
    int scene_pass_ = 0;  // passes since the scene began
    int leave_wait_ = 0;  // the pass the way out of a level goes on at
    bool paused_for_leaving_ = false;
    int visit_end_ = 0;   // the pass a random visit leaves at
    int menu_dwell_ = 0;  // passes the main menu is played with before going on
    bool solving_ = false;
    bool solution_over_ = false;
    std::unique_ptr<platform::HeadlessRunner> runner_;
    platform::VehicleInput drive_;  // what the solution drives with

    Uint8 keys_down_[SDL_NUM_SCANCODES] = {};
    std::vector<HeldKey> held_;
    bool mouse_down_ = false;
    int mouse_until_ = 0;
    platform::Vec2 mouse_at_{0, 0};
    bool finger_down_ = false;
    int finger_until_ = 0;
    int minimised_until_ = -1;

    // What was played, for the report.
    uint64_t pictures_ = 0;
    int scenes_ = 0, pauses_ = 0, camera_switches_ = 0, remaps_ = 0, resizes_ = 0;
    int clicks_ = 0, key_presses_ = 0, minimises_ = 0, solutions_broken_ = 0;
};

}  // namespace app
