#pragma once
// Shows, on the menu's control-scheme buttons, the scheme that the vehicle package holds. The
// buttons move the marker themselves; this only sets it right when the menu is opened again
// later in the run, since the choice outlives the scene and the scene's markers do not.
#include "platform/core/registry.h"

namespace game {

class SchemeMarker : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<SchemeMarker>& t);
    void start() override;

    platform::ObjectRef arrows;
    platform::ObjectRef steering;
};

}  // namespace game
