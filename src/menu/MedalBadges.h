#pragma once
// What the main menu shows of the player's bests: each level tile its medal, its best time and
// a Watch button for its kept run; each mode tile how many gold, silver and bronze medals the
// mode holds; and the settings' switch for the ghost of the best run.
#include <string>

#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace game {

class LevelMedal : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<LevelMedal>& t);
    void on_enable() override;
    // Plays the level's kept run, then comes back to this level list.
    void watch();

    std::string mode;  // "F", "L" or "E"
    int level = 0;
    platform::Ref<platform::Text> medallabel;
    platform::Ref<platform::Text> timelabel;
    platform::ObjectRef watchbutton;
    platform::Ref<platform::Text> watchlabel;
};

class ModeMedals : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<ModeMedals>& t);
    void on_enable() override;

    std::string mode;
    platform::Ref<platform::Text> label;
};

class GhostOption : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<GhostOption>& t);
    void on_enable() override;
    void toggle();

    platform::Ref<platform::Text> label;
};

}  // namespace game
