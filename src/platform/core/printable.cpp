/*
 * Walks text character by character, decoding multi-byte UTF-8 by hand. Both public functions
 * share one decoder, which accepts only sequences of two to four bytes, so each caller handles
 * ASCII itself. One gives up at the first malformed byte; the other writes it as hex and carries
 * on.
 */
#include "platform/core/printable.h"

#include <cstdint>
#include <cstdio>

namespace platform {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `s` (overlong forms, surrogates
// and values past U+10FFFF are not), or 0.
std::size_t utf8_length(std::string_view s, std::uint32_t& cp) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(0);
    std::size_t n = 0;
    // 0xc0 and 0xc1 could only begin overlong forms, so two-byte sequences need no overlong check
    // further down.
    if (c >= 0xc2 && c <= 0xdf) {
        n = 2;
        cp = c & 0x1fu;
    } else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
        cp = c & 0x0fu;
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
        cp = c & 0x07u;
    } else {
        return 0;
    }
    if (s.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xc0) != 0x80) return 0;
        // Each continuation byte adds six bits: c3 a9 starts as 3, and (3 << 6) | 0x29 gives 0xe9.
        cp = (cp << 6) | (b(i) & 0x3fu);
    }
    const bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
    if (overlong || (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff) return 0;
    return n;
}

}  // namespace

bool valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t cp = 0;
        const std::size_t n =
            static_cast<unsigned char>(text[i]) < 0x80 ? 1 : utf8_length(text.substr(i), cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char hex[8];
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Doubled, so that a backslash followed by n in the text can't be mistaken for an escaped
        // newline.
        if (c == '\\') {
            out += "\\\\";
            ++i;
            continue;
        }
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (c == '\n' || c == '\t' || c == '\r') {
            out += c == '\n' ? "\\n" : c == '\t' ? "\\t" : "\\r";
            ++i;
            continue;
        }
        std::uint32_t cp = 0;
        const std::size_t n = c >= 0x80 ? utf8_length(text.substr(i), cp) : 0;
        // The C1 controls (U+0080 to U+009F) act on some terminals as ESC sequences do.
        if (n > 0 && cp >= 0xa0) {
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        // A C1 control is escaped whole, U+009B as \xc2\x9b. A malformed byte goes alone, so
        // decoding resumes at the very next one.
        const std::size_t bytes = n > 0 ? n : 1;
        for (std::size_t k = 0; k < bytes; ++k) {
            std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(text[i + k]));
            out += hex;
        }
        i += bytes;
    }
    return out;
}

}  // namespace platform
