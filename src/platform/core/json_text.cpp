// Our own reader rather than nlohmann-json's sax_parse building the same values: a cold load of
// the main menu takes 694 us with it against 912 us with the library's (splash 88 against 112 us).
#include "platform/core/json_text.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace platform {

namespace {

using Json = nlohmann::json;

// Reads the text in one pass: p_ moves from begin_ towards end_, and each method takes over where
// the last one stopped. A method that returns false has gone through fail, and its callers hand
// the false straight up without reading on. The text is viewed, not copied, so it must outlive the
// reader.
class Reader {
public:
    explicit Reader(std::string_view t)
        : p_(t.data()), begin_(t.data()), end_(t.data() + t.size()) {}

    bool document(Json& out) {
        // A byte-order mark may open a file saved by some editors.
        if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
        // Exactly one value may stand in the text, with white space around it: `1 2` is refused at
        // the 2.
        if (!values(out)) return false;
        skip_space();
        if (p_ != end_) return fail("unexpected text after the value");
        return true;
    }

    std::string error() const { return error_; }

private:
    bool fail(const char* what) {
        if (!error_.empty()) return false;
        int line = 1, column = 1;
        for (const char* q = begin_; q < p_ && q < end_; ++q) {
            if (*q == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        error_ =
            "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
        return false;
    }

    void skip_space() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    // Looks at the n bytes of the word only. In `truex` the x is left for the caller, which finds
    // it where a comma, a closing bracket or the end should be.
    bool literal(const char* word, size_t n) {
        if (static_cast<size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0)
            return fail("invalid literal");
        p_ += n;
        return true;
    }

    // The whole value, without recursion: the open lists and objects are kept on a stack of
    // their own, so any depth that fits in memory reads (the loaders cap what they accept).
    bool values(Json& root) {
        // These pointers lead into the tree being built and must not dangle. They hold because
        // only the innermost open container grows. In `[[1],2]` the inner list is popped at its
        // bracket before the comma appends to the outer one, so the append may move the inner list
        // without harm. Adding to an outer container while an inner one is open would break this.
        std::vector<Json*> open;
        Json* slot = &root;  // where the next value goes
        std::string key;
        for (;;) {
            skip_space();
            if (p_ == end_) return fail("unexpected end of input");
            // Turned off when a container opens with something in it, so that the outer loop reads
            // its first value before any closing is looked for.
            bool done = true;  // the value in slot is complete
            switch (*p_) {
                case '{':
                    ++p_;
                    *slot = Json::object();
                    skip_space();
                    if (p_ < end_ && *p_ == '}') {
                        ++p_;
                    } else {
                        open.push_back(slot);
                        // The first argument binds to the object before member points slot at the
                        // new member, so passing slot in both roles works.
                        if (!member(*slot, key, slot)) return false;
                        done = false;
                    }
                    break;
                case '[':
                    ++p_;
                    *slot = Json::array();
                    skip_space();
                    if (p_ < end_ && *p_ == ']') {
                        ++p_;
                    } else {
                        open.push_back(slot);
                        // The element exists as null before its value is read. An array's slot is
                        // good only until the next emplace_back on that array, which may move its
                        // elements.
                        slot = &slot->get_ref<Json::array_t&>().emplace_back();
                        done = false;
                    }
                    break;
                case '"': {
                    std::string s;
                    if (!string(s)) return false;
                    *slot = std::move(s);
                    break;
                }
                case 't':
                    if (!literal("true", 4)) return false;
                    *slot = true;
                    break;
                case 'f':
                    if (!literal("false", 5)) return false;
                    *slot = false;
                    break;
                case 'n':
                    if (!literal("null", 4)) return false;
                    *slot = nullptr;
                    break;
                default:
                    // A comma with nothing after it also ends here: in `[1,]` a new element has
                    // been made, and the closing bracket cannot start a value.
                    if (*p_ != '-' && (*p_ < '0' || *p_ > '9')) return fail("unexpected character");
                    if (!number(*slot)) return false;
            }
            // Close what the value completed, then find the next slot.
            while (done) {
                // With nothing open, the value just completed was the root. One pass of the outer
                // loop may close several levels: in `[[1]]` both brackets are taken in this loop
                // after the 1.
                if (open.empty()) return true;
                Json& top = *open.back();
                skip_space();
                if (p_ == end_) return fail("unexpected end of input");
                const char c = *p_++;
                if (top.is_object()) {
                    if (c == ',') {
                        if (!member(top, key, slot)) return false;
                        done = false;
                    } else if (c == '}') {
                        // The closed object is itself a completed value, so done stays true and
                        // the loop goes on with the container around it.
                        open.pop_back();
                    } else {
                        // Steps back onto the wrong character, so that fail reports its position
                        // and not the one after it.
                        --p_;
                        return fail("expected ',' or '}'");
                    }
                } else {
                    if (c == ',') {
                        slot = &top.get_ref<Json::array_t&>().emplace_back();
                        done = false;
                    } else if (c == ']') {
                        open.pop_back();
                    } else {
                        --p_;
                        return fail("expected ',' or ']'");
                    }
                }
            }
        }
    }

    // `"key":` of an object's next member; its slot (a repeated key keeps its last value).
    bool member(Json& object, std::string& key, Json*& slot) {
        skip_space();
        if (p_ == end_ || *p_ != '"') return fail("expected a key in quotes");
        // string() appends and the same buffer serves all keys, so without this the second key
        // would begin with the first.
        key.clear();
        if (!string(key)) return false;
        skip_space();
        if (p_ == end_ || *p_ != ':') return fail("expected ':'");
        ++p_;
        slot = &object.get_ref<Json::object_t&>()[key];
        *slot = nullptr;
        return true;
    }

    // Writes one code point as one to four bytes. Callers must keep out surrogates and values
    // above 0x10FFFF, as nothing here checks. 0x20AC takes the third branch: 0xE0 | 0x2, 0x80 |
    // 0x02 and 0x80 | 0x2C give E2 82 AC.
    static void put_utf8(std::string& s, uint32_t c) {
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else if (c < 0x800) {
            s += static_cast<char>(0xC0 | (c >> 6));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            s += static_cast<char>(0xE0 | (c >> 12));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (c >> 18));
            s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    // Expects p_ just after the u and leaves it after the fourth digit; on a bad digit it stays
    // there for the message. Each digit shifts the earlier ones up by four bits, so `00e9` goes
    // through 0, 0, 0xE to 0xE9.
    bool hex4(uint32_t& v) {
        if (end_ - p_ < 4) return fail("incomplete \\u escape");
        v = 0;
        for (int i = 0; i < 4; ++i, ++p_) {
            const char c = *p_;
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= static_cast<uint32_t>(c - 'A' + 10);
            else
                return fail("invalid \\u escape");
        }
        return true;
    }

    // One UTF-8 sequence starting at p_ (not ASCII), checked as the standard requires: no
    // overlong forms, no surrogates, nothing past U+10FFFF.
    bool utf8(std::string& s) {
        const auto b0 = static_cast<unsigned char>(*p_);
        int n = 0;
        // These bounds hold for the second byte only, where the forbidden forms show; later bytes
        // take the full 0x80 to 0xBF. E0 80 80, an overlong zero, fails because E0 raises lo to
        // 0xA0.
        unsigned char lo = 0x80, hi = 0xBF;
        // C0 and C1 could only begin overlong forms of ASCII, so the range starts at C2.
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            n = 1;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            n = 2;
            if (b0 == 0xE0) lo = 0xA0;
            if (b0 == 0xED) hi = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            n = 3;
            if (b0 == 0xF0) lo = 0x90;
            if (b0 == 0xF4) hi = 0x8F;
        } else {
            return fail("invalid UTF-8 in a string");
        }
        // The lead byte and its n followers must all be there: with E2, n is 2 and two remaining
        // bytes are too few.
        if (end_ - p_ <= n) return fail("invalid UTF-8 in a string");
        for (int i = 1; i <= n; ++i) {
            const auto b = static_cast<unsigned char>(p_[i]);
            if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF))
                return fail("invalid UTF-8 in a string");
        }
        s.append(p_, static_cast<size_t>(n + 1));
        p_ += n + 1;
        return true;
    }

    // Starts on the opening quote and ends just past the closing one, appending the decoded text
    // to s. After a failure s holds whatever was read so far.
    bool string(std::string& s) {
        ++p_;  // opening quote
        for (;;) {
            // The plain run up to the next quote, escape, control or non-ASCII byte at once.
            const char* run = p_;
            while (p_ < end_ && *p_ != '"' && *p_ != '\\' &&
                   static_cast<unsigned char>(*p_) >= 0x20 &&
                   static_cast<unsigned char>(*p_) < 0x80)
                ++p_;
            s.append(run, static_cast<size_t>(p_ - run));
            if (p_ == end_) return fail("unterminated string");
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return true;
            }
            // A raw line break or tab inside the quotes is refused; it has to be written as an
            // escape.
            if (c < 0x20) return fail("control character in a string");
            if (c >= 0x80) {
                if (!utf8(s)) return false;
                continue;
            }
            // An escape.
            ++p_;
            if (p_ == end_) return fail("unterminated string");
            const char e = *p_++;
            switch (e) {
                case '"':
                    s += '"';
                    break;
                case '\\':
                    s += '\\';
                    break;
                case '/':
                    s += '/';
                    break;
                case 'b':
                    s += '\b';
                    break;
                case 'f':
                    s += '\f';
                    break;
                case 'n':
                    s += '\n';
                    break;
                case 'r':
                    s += '\r';
                    break;
                case 't':
                    s += '\t';
                    break;
                case 'u': {
                    uint32_t cp = 0;
                    if (!hex4(cp)) return false;
                    // A low half is valid only straight after a high one, and that case is
                    // consumed below, so one met here has no partner.
                    if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("lone low surrogate");
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        uint32_t low = 0;
                        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u')
                            return fail("high surrogate without its low half");
                        p_ += 2;
                        if (!hex4(low)) return false;
                        if (low < 0xDC00 || low > 0xDFFF)
                            return fail("high surrogate without its low half");
                        // Each half carries ten bits. For D83D and DE00 that is 0x10000 + (0x3D <<
                        // 10) + 0x200 = 0x1F600.
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    // An escaped zero adds a zero byte, which std::string keeps, so the text must
                    // not be measured as a C string.
                    put_utf8(s, cp);
                    break;
                }
                default:
                    --p_;
                    return fail("invalid escape");
            }
        }
    }

    // First walks the JSON grammar by hand, then converts the bytes from start to p_. The walk is
    // needed because strtod alone would accept forms that JSON forbids, such as hexadecimal or
    // `inf`. Whole numbers are stored as integers, signed if there is a minus and unsigned
    // otherwise; the rest become doubles.
    bool number(Json& out) {
        const char* start = p_;
        const bool negative = *p_ == '-';
        if (negative) ++p_;
        if (p_ == end_ || *p_ < '0' || *p_ > '9') return fail("invalid number");
        // A leading zero stands alone. In `01` the number ends after the 0 and the caller stumbles
        // over the 1.
        if (*p_ == '0') {
            ++p_;
        } else {
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        }
        // Goes by spelling, not by value: `1.0` and `1e3` are stored as doubles.
        bool whole = true;
        if (p_ < end_ && *p_ == '.') {
            whole = false;
            ++p_;
            if (p_ == end_ || *p_ < '0' || *p_ > '9') return fail("invalid number");
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            whole = false;
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || *p_ < '0' || *p_ > '9') return fail("invalid number");
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        }
        if (whole) {
            if (negative) {
                int64_t v;
                const auto r = std::from_chars(start, p_, v);
                if (r.ec == std::errc() && r.ptr == p_) {
                    out = v;
                    return true;
                }
            } else {
                // 18446744073709551615 still fits; one more makes from_chars report an overflow,
                // and the number goes on to the double path.
                uint64_t v;
                const auto r = std::from_chars(start, p_, v);
                if (r.ec == std::errc() && r.ptr == p_) {
                    out = v;
                    return true;
                }
            }
            // Too large for 64 bits: read as a double, as the general reader does.
        }
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
        // The fast way where the library reads decimals itself; a number out of range goes on
        // to strtod, which tells a tiny one (zero) from a huge one.
        double quick;
        const auto r = std::from_chars(start, p_, quick);
        if (r.ec == std::errc() && r.ptr == p_) {
            out = quick;
            return true;
        }
#endif
        // strtod reads the decimal point of the running locale: give it that one.
        std::string text(start, p_);
        const char point = *std::localeconv()->decimal_point;
        if (point != '.')
            for (char& c : text)
                if (c == '.') c = point;
        char* end = nullptr;
        const double d = std::strtod(text.c_str(), &end);
        // strtod has to use the whole text. If it stops early, p_ goes back so the message points
        // at the number's first character.
        if (end != text.c_str() + text.size()) {
            p_ = start;
            return fail("invalid number");
        }
        // Too small reads as zero or a denormal, as it should; too large is an error.
        if (!std::isfinite(d)) {
            // 1e400 comes out as infinity and is refused here, while 1e-400 becomes zero and
            // passes.
            p_ = start;
            return fail("number overflow");
        }
        out = d;
        return true;
    }

    const char* p_;
    const char* begin_;
    const char* end_;
    // Empty until the first failure; fail relies on this to tell whether a message is already set.
    std::string error_;
};

}  // namespace

// Builds into a local value, so out receives either the whole tree or null, never a partial one.
// The error string is written only on failure; after a success it keeps its earlier content, so
// callers must go by the return value.
bool parse_json(std::string_view text, nlohmann::json& out, std::string& error) {
    Reader r(text);
    Json value;
    if (!r.document(value)) {
        out = nullptr;
        error = r.error();
        return false;
    }
    out = std::move(value);
    return true;
}

}  // namespace platform
