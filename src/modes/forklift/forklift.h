#pragma once
// The forklift's own controller: the held fork buttons with the fork's world-height limits, the
// coin label, and the mission objects the forklift itself answers to (the two stone chains, a
// "Finish"-tagged end, coins) with their level-complete and coin sequences.
#include <array>
#include <string_view>

#include "modes/common/level_flow.h"
#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace game {

class forklift : public platform::Behaviour, public common::CoinTaker {
public:
    static void describe(platform::ComponentTypeBuilder<forklift>& t);

    // Fork heights in world units: the lowest the fork goes, the highest, and the lowest while
    // a load sits on it in the stone levels.
    static constexpr double kLowest = -65.09596;
    static constexpr double kHighest = -59.30865;
    static constexpr float kLowestLoaded = -61.5f;

    float movingspeed = 0;
    platform::ObjectRef fork;
    platform::ObjectRef congratspanel;
    platform::ObjectRef completepanel;
    platform::ObjectRef animcoin;
    platform::ObjectRef finishcam;
    platform::ObjectRef adloading;
    platform::RefList<platform::ObjectRef> particles;
    // Held fork buttons; they outlive the scene like every control flag.
    static bool up;
    static bool down;
    platform::Ref<platform::Text> coinss;

    void forkuptrue();
    void forkuptfalse();
    void forkdowntrue();
    void forkdownfalse();

    void start() override;
    void update() override;
    void on_trigger_enter(platform::ObjectRef other) override;

    platform::Sequence completecall();
    platform::Sequence coincall();

    // One touch of the stone levels' chains and what it does, in this order.
    struct StoneStep {
        // A child of the level's object (and one of its own children), shown or hidden.
        struct Hint {
            int child = -1;  // -1: none
            int below = -1;
            bool shown = false;
        };
        std::string_view touched{};  // the name of what the forklift drives into
        int level = -1;              // whose hints move; -1: the level played
        bool stop = false;           // the forklift stops dead
        bool touched_hides = false;  // a load picked up, a place to set one down reached
        // The place shows its load (child 0) for its marker (child 1) and takes no more touches.
        bool touched_fills = false;
        int fork_shows = -1;  // children of the fork; -1: none
        int fork_hides = -1;
        // The next touch of the chain: its trigger comes on and these children show.
        std::string_view next{};
        std::array<int, 2> next_shows{-1, -1};
        std::array<Hint, 2> hints{};
        bool finishes = false;  // the level is done
        bool brakes = false;    // and the forklift is held where it stands
    };

private:
    void take_stone_step(const StoneStep& step, platform::ObjectRef touched);
};

}  // namespace game
