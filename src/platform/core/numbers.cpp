#include "platform/core/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace platform {

bool parse_finite(std::string_view text, double& out) {
    // from_chars takes no leading '+'; people type it, and it means nothing else here.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    double v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v, std::chars_format::general);
    if (ec != std::errc{} || ptr != end || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool parse_int(std::string_view text, int& out) {
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    int v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc{} || ptr != end) return false;
    out = v;
    return true;
}

bool parse_float(std::string_view text, float& out) {
    double d = 0;
    if (!parse_finite(text, d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(d);
    return true;
}

}  // namespace platform
