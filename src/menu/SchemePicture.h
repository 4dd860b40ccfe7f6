#pragma once
// A mode tile's picture of its machine, in the paint scheme the mode's garage has on show: the
// pictures are made ahead (scripts/pictures) from the machine's own prefab, one per scheme.
#include <string>

#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace game {

class SchemePicture : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<SchemePicture>& t);
    void on_enable() override;

    std::string mode;                                  // "F", "L" or "E"
    platform::RefList<platform::TextureRef> pictures;  // element i shows scheme i
};

}  // namespace game
