#pragma once
// Reading content files: JSON text into the JSON values the loaders read. A scene file is
// tens of kilobytes, and the general-purpose reader spent most of a cold scene load on it;
// this one reads the same language (RFC 8259) in a single pass over the text.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace platform {

// Parses `text` into `out`. On a fault returns false, leaves `out` null and says where and
// what in `error` ("line 3, column 14: ..."). The values are those the general reader gives:
// non-negative whole numbers unsigned, negative ones signed, a whole number too large for 64
// bits a double, a repeated key keeping its last value; a number beyond a double's range is
// an error ("number overflow"). Any depth of nesting reads: the reader keeps no stack frames
// per level.
bool parse_json(std::string_view text, nlohmann::json& out, std::string& error);

}  // namespace platform
