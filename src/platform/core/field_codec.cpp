/*
 * Converts JSON values from scene files into typed fields, and fields back into readable text.
 * Each read() checks the JSON type before converting and reports a mismatch through the
 * LoadContext instead of throwing. Single values keep what they held when the input is refused,
 * while lists are cleared once the input proves to be an array. The small json_ functions serve
 * the templates in the header.
 */
#include "platform/core/field_codec.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace platform {

void FieldCodec<float>::read(float& v, const Json& j, LoadContext& c) {
    // Whole numbers pass as well, so both 2 and 2.5 can be written for a float.
    if (!j.is_number()) return c.error("expected a number");
    v = j.get<float>();
}

void FieldCodec<int>::read(int& v, const Json& j, LoadContext& c) {
    // Tests how the number is written, not its value: 3 is accepted and 3.0 is refused.
    if (!j.is_number_integer()) return c.error("expected an integer");
    v = j.get<int>();
}

void FieldCodec<bool>::read(bool& v, const Json& j, LoadContext& c) {
    if (!j.is_boolean()) return c.error("expected true or false");
    v = j.get<bool>();
}

void FieldCodec<std::string>::read(std::string& v, const Json& j, LoadContext& c) {
    if (!j.is_string()) return c.error("expected a string");
    v = j.get<std::string>();
}

// `out` is written only on a match, so the enum codec can leave its field alone on false. The
// comparison is exact, including case.
bool read_enum_name(const Json& j, const EnumName* names, size_t n, int& out, LoadContext& c) {
    std::string all;
    for (size_t i = 0; i < n; ++i) all += std::string(i ? ", " : "") + "\"" + names[i].name + "\"";
    if (!j.is_string()) {
        c.error("expected one of " + all);
        return false;
    }
    const std::string s = j.get<std::string>();
    for (size_t i = 0; i < n; ++i)
        if (s == names[i].name) {
            out = names[i].value;
            return true;
        }
    c.error("'" + s + "' is none of " + all);
    return false;
}

void FieldCodec<std::vector<float>>::read(std::vector<float>& v, const Json& j, LoadContext& c) {
    if (!j.is_array()) return c.error("expected a list of numbers");
    v.clear();
    for (const Json& e : j) {
        // The elements before a bad one stay: [1, "x", 3] reports an error and leaves just 1 in
        // the list.
        if (!e.is_number()) return c.error("expected a list of numbers");
        v.push_back(e.get<float>());
    }
}

std::string FieldCodec<std::vector<float>>::show(const std::vector<float>& v) {
    std::string s = "[";
    for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + FieldCodec<float>::show(v[i]);
    return s + "]";
}

void FieldCodec<std::vector<std::string>>::read(std::vector<std::string>& v, const Json& j,
                                                LoadContext& c) {
    if (!j.is_array()) return c.error("expected a list of strings");
    v.clear();
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_string()) {
            // The scope must still be open when the error is raised, so that the index belongs to
            // the reported path.
            PathScope p(c, "[" + std::to_string(i) + "]");
            return c.error("expected a string");
        }
        v.push_back(j[i].get<std::string>());
    }
}

std::string FieldCodec<std::vector<std::string>>::show(const std::vector<std::string>& v) {
    std::string s = "[";
    for (size_t i = 0; i < v.size(); ++i) s += (i ? ", \"" : "\"") + v[i] + "\"";
    return s + "]";
}

bool json_is_array(const Json& j) { return j.is_array(); }
bool json_is_null(const Json& j) { return j.is_null(); }
size_t json_size(const Json& j) { return j.size(); }
// The caller must have checked that `j` is an array and that `i` is below json_size(j), since the
// index is not checked here.
const Json& json_element(const Json& j, size_t i) { return j[i]; }

// `out` needs room for `n` floats, and the list must have exactly that length. Numbers are stored
// as they are checked, so [1, 2, "x"] has already written the first two when it returns false.
bool read_vec(const Json& j, int n, float* out, LoadContext& c) {
    if (!j.is_array() || static_cast<int>(j.size()) != n) {
        c.error("expected a list of " + std::to_string(n) + " numbers");
        return false;
    }
    for (int i = 0; i < n; ++i) {
        if (!j[static_cast<size_t>(i)].is_number()) {
            c.error("expected a list of " + std::to_string(n) + " numbers");
            return false;
        }
        out[i] = j[static_cast<size_t>(i)].get<float>();
    }
    return true;
}

std::string FieldCodec<Vec3>::show(Vec3 v) {
    char b[96];
    std::snprintf(b, sizeof b, "(%g, %g, %g)", v.x, v.y, v.z);
    return b;
}
std::string FieldCodec<Vec2>::show(Vec2 v) {
    char b[64];
    std::snprintf(b, sizeof b, "(%g, %g)", v.x, v.y);
    return b;
}

// Colours are written as [r, g, b] or [r, g, b, a] in 0..255, or as "#rrggbb[aa]".
void FieldCodec<Color>::read(Color& v, const Json& j, LoadContext& c) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        // Alpha starts at 255, so the seven-character form is opaque: "#ff8000" gives 255, 128, 0
        // and 255. The length selects the format, and any other length leaves `n` at 0 and is
        // refused.
        unsigned r = 0, g = 0, b = 0, a = 255;
        const int n = s.size() == 9   ? std::sscanf(s.c_str(), "#%2x%2x%2x%2x", &r, &g, &b, &a)
                      : s.size() == 7 ? std::sscanf(s.c_str(), "#%2x%2x%2x", &r, &g, &b)
                                      : 0;
        if (n < 3) return c.error("expected a colour like \"#rrggbb\"");
        v = Color::rgba8(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b),
                         static_cast<int>(a));
        return;
    }
    // Collected here first, so a bad channel leaves `v` untouched. The fourth value stays 255 when
    // only three are given.
    float ch[4] = {255, 255, 255, 255};
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        return c.error("expected a colour [r, g, b] or [r, g, b, a] in 0..255");
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return c.error("expected colour channels as numbers");
        ch[i] = j[i].get<float>();
    }
    v = {ch[0] / 255.0f, ch[1] / 255.0f, ch[2] / 255.0f, ch[3] / 255.0f};
}

std::string FieldCodec<Color>::show(Color v) {
    char b[64];
    // Adding 0.5 rounds to the nearest step where the cast alone would cut off: 0.5 * 255 is
    // 127.5, which shows as 128.
    std::snprintf(b, sizeof b, "rgba(%d, %d, %d, %d)", static_cast<int>(v.r * 255 + 0.5f),
                  static_cast<int>(v.g * 255 + 0.5f), static_cast<int>(v.b * 255 + 0.5f),
                  static_cast<int>(v.a * 255 + 0.5f));
    return b;
}

}  // namespace platform
