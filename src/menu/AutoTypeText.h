#pragma once
// A label that writes itself out letter by letter, with a click per letter, each time its
// object is shown. It types whatever the label holds at that moment.
#include <string>

#include "platform/audio/audio.h"
#include "platform/core/registry.h"

namespace game {

class AutoTypeText : public platform::Behaviour {
public:
    static void describe(platform::ComponentTypeBuilder<AutoTypeText>& t);
    void on_enable() override;
    void on_disable() override;

    float letterPause = 0.2f;
    platform::AudioClipRef sound;

private:
    platform::Sequence TypeText();
    std::string word;
};

}  // namespace game
