#pragma once
namespace platform {
class Registry;
}
namespace game {
// Lists every component class of the game, with its statics.
void register_game_components(platform::Registry& r);
// One registry of all of them, made on first use and kept for the run: for tools and tests that
// start engines of their own.
platform::Registry& game_registry();
}  // namespace game
