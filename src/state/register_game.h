#pragma once
namespace platform {
class Registry;
}
namespace game {
// Lists every component class of the game, with its statics.
void register_game_components(platform::Registry& r);
}  // namespace game
