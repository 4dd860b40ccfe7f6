/*
 * Compile-time constants for the names passed to scene loads such as those in the start-up
 * sequences, so that mixed case and spellings like GarageExcvator stay the same everywhere.
 */
#pragma once
// Scene names, exactly as the build lists them.
namespace game::scenes {
inline constexpr const char* Loading = "Loading";
inline constexpr const char* mainmenu = "mainmenu";
inline constexpr const char* GarageForklift = "GarageForklift";
inline constexpr const char* GarageLoader = "GarageLoader";
inline constexpr const char* GarageExcvator = "GarageExcvator";
inline constexpr const char* gameplayForklift = "gameplayForklift";
inline constexpr const char* gameplayLoader = "gameplayLoader";
inline constexpr const char* gameplayExcvator = "gameplayExcvator";
}  // namespace game::scenes
