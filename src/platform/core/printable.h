#pragma once
// Text from outside the game (a script line, a key in a file, a path, a command-line value)
// quoted in a message: control characters, and bytes that are no UTF-8, are shown escaped
// ("\x1b", "\n"), so a message never moves a terminal's cursor, changes its colours or rings it.
#include <string>
#include <string_view>

namespace platform {

std::string printable(std::string_view text);
// Whether `text` is well-formed UTF-8 throughout.
bool valid_utf8(std::string_view text);

}  // namespace platform
