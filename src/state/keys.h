#pragma once
// Every key the game keeps in the player's progress store, in one place. Integers unless
// marked; an absent key reads 0, and every stored flag is tested against exactly 1.
namespace game::keys {

inline constexpr const char* coins = "coins";

// "lock" + N + mode letter: level number N (1..4) of that mode is open.
inline constexpr const char* lockF[5] = {nullptr, "lock1F", "lock2F", "lock3F", "lock4F"};
inline constexpr const char* lockL[5] = {nullptr, "lock1L", "lock2L", "lock3L", "lock4L"};
inline constexpr const char* lockE[5] = {nullptr, "lock1E", "lock2E", "lock3E", "lock4E"};

inline constexpr const char* loadermode = "loadermode";
inline constexpr const char* excvatormode = "excvatormode";

// Paint schemes 1 and 2 bought; scheme 0 is always owned.
inline constexpr const char* forklift1 = "forklift1";
inline constexpr const char* forklift2 = "forklift2";
inline constexpr const char* loader1 = "loader1";
inline constexpr const char* loader2 = "loader2";
inline constexpr const char* excvator1 = "excvator1";
inline constexpr const char* excvator2 = "excvator2";

// Floats: the chosen volumes, and markers that say a volume was chosen (1.0).
inline constexpr const char* Music = "Music";
inline constexpr const char* Music00 = "Music00";
inline constexpr const char* Sound = "Sound";
inline constexpr const char* Sound00 = "Sound00";

// The settings panel's options, all under "opt." so that they never meet a progress key. The
// bindings of keys and pad buttons are kept under "opt.bind." by the engine's bindings table.
inline constexpr const char* opt_control_size = "opt.control_size";  // 0 small .. 2 large
inline constexpr const char* opt_left_handed = "opt.left_handed";
inline constexpr const char* opt_steer_sensitivity = "opt.steer_sensitivity";  // float
inline constexpr const char* opt_wheel_dead_zone = "opt.wheel_dead_zone";      // float
inline constexpr const char* opt_camera = "opt.camera";  // 0 follow, 1 near, 2 high
inline constexpr const char* opt_ghost = "opt.ghost";    // 1 show the best run's ghost, 0 not

}  // namespace game::keys
