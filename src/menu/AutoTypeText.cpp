#include "menu/AutoTypeText.h"

#include <string_view>
#include <vector>

#include "platform/runtime/engine.h"
#include "platform/ui/ui.h"
#include "state/keys.h"

namespace game {

using namespace platform;

namespace {
// The letters of a text, one per 16-bit text unit, each as the UTF-8 bytes that it adds to the
// label. A character outside the basic plane takes two units: the first adds nothing (half a
// character cannot be shown) and the second adds the whole character, so the pace stays one
// unit per pause and the label always holds valid text.
std::vector<std::string_view> letters_of(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        size_t len = b < 0x80           ? 1
                     : (b >> 5) == 0x6  ? 2
                     : (b >> 4) == 0xE  ? 3
                     : (b >> 3) == 0x1E ? 4
                                        : 1;
        if (i + len > s.size()) len = 1;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) len = 1;
        if (len == 4) out.push_back(s.substr(i, 0));
        out.push_back(s.substr(i, len));
        i += len;
    }
    return out;
}
}  // namespace

void AutoTypeText::describe(ComponentTypeBuilder<AutoTypeText>& t) {
    t.field("letterPause", &AutoTypeText::letterPause).field("sound", &AutoTypeText::sound);
    t.sequence("TypeText", &AutoTypeText::TypeText);
}

void AutoTypeText::on_enable() {
    word = get<Text>()->get_text();
    get<Text>()->set_text("");
    start_sequence("TypeText");
}

// Hiding empties the label, so the same object shown again has nothing left to type.
void AutoTypeText::on_disable() { get<Text>()->set_text(""); }

Sequence AutoTypeText::TypeText() {
    // The sequence keeps its own copy: a later showing may take a new word meanwhile.
    const std::string text = word;
    const std::vector<std::string_view> letters = letters_of(text);
    for (size_t next = 0; next < letters.size(); ++next) {
        // Added in place: the label's own buffer grows, no string is made a letter.
        get<Text>()->text += letters[next];
        // "Music" only ever holds a float, so this integer read gives 0 and every letter clicks.
        if (prefs().get_int(keys::Music) == 0) get<AudioSource>()->play_one_shot(sound);
        co_await wait(letterPause);
    }
}

}  // namespace game
