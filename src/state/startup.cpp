/*
 * Two components, each starting a timed sequence from start() that waits two seconds and then
 * loads the scene that follows.
 */
#include "state/startup.h"

#include "platform/runtime/engine.h"
#include "state/scenes.h"

namespace game {

using namespace platform;

void Splash::describe(ComponentTypeBuilder<Splash>& t) {
    // start() asks for the sequence by this same string, so the two must change together.
    t.sequence("MainMenucll", &Splash::MainMenucll);
}

void Splash::start() { start_sequence("MainMenucll"); }

Sequence Splash::MainMenucll() {
    co_await wait(2);
    load_scene(scenes::Loading);
}

void Loading::describe(ComponentTypeBuilder<Loading>& t) {
    t.sequence("MainMenucll", &Loading::MainMenucll);
}

void Loading::start() { start_sequence("MainMenucll"); }

Sequence Loading::MainMenucll() {
    // A service without banners skips these and the menu still comes after 2 s.
    ads().show_banner(Banner::TopRight);
    ads().show_banner(Banner::TopLeft);
    ads().show_banner(Banner::BottomLeftRect);
    co_await wait(2);
    // Each banner shown above is hidden here, before the menu is loaded.
    ads().hide_banner(Banner::TopLeft);
    ads().hide_banner(Banner::TopRight);
    ads().hide_banner(Banner::BottomLeftRect);
    load_scene(scenes::mainmenu);
}

}  // namespace game
