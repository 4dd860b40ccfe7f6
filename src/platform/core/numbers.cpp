#include "platform/core/numbers.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>

namespace platform {

bool parse_finite(std::string_view text, double& out) {
    // from_chars takes no leading '+'; people type it, and it means nothing else here.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    double v = 0;
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v, std::chars_format::general);
    if (ec != std::errc{} || ptr != end || !std::isfinite(v)) return false;
#else
    // The browser's libc++ reads no floating point with from_chars. strtod reads more (space,
    // a second sign, hexadecimal), so that is refused first.
    if (text.empty() || text.find_first_of(" \t\n\v\f\r+xXpP") == 0 ||
        text.find_first_of("xXpP") != std::string_view::npos)
        return false;
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    v = std::strtod(copy.c_str(), &end);
    if (errno == ERANGE || end != copy.c_str() + copy.size() || !std::isfinite(v)) return false;
#endif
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
