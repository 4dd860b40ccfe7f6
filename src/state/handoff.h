#pragma once
// What the main menu and the gameplay scenes hand each other across a scene load. They live
// here, below both, so that neither includes the other; they are registered under the classes
// that own them in the game's scripts and kept runs ("mainmenu.levelnoF",
// "gamemanagerForklift.levelpanelF"), which a script sets and a new run clears.
namespace game::handoff {

// The current level number of each mode (0..4): a level button of the menu sets it, the
// gameplay scene plays it.
inline int levelnoF = 0;
inline int levelnoL = 0;
inline int levelnoE = 0;

// Set by a gameplay scene just before it goes back to the menu, which opens the mode's level
// list or the mode panel and clears them.
inline bool levelpanelF = false;
inline bool modepanelF = false;
inline bool levelpanelL = false;
inline bool modepanelL = false;
inline bool levelpanelE = false;
inline bool modepanelE = false;

}  // namespace game::handoff
