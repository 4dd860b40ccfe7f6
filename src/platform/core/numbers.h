#pragma once
// Numbers typed by a person (command-line values, script arguments). The whole token must be
// the number: "12abc", "", " 3" and values outside the target type are refused rather than cut
// short, and infinities and NaN never get through, so nothing downstream loops forever on them.
#include <string_view>

namespace platform {

// A finite decimal number.
bool parse_finite(std::string_view text, double& out);
// A decimal integer that fits in an int.
bool parse_int(std::string_view text, int& out);
// A finite number that fits in a float.
bool parse_float(std::string_view text, float& out);

}  // namespace platform
