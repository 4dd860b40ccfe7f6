// The content reader accepts exactly the JSON that the general-purpose reader accepts and gives
// the same values, kinds of number included.
#include "platform/core/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>

namespace platform {
namespace {

using Json = nlohmann::json;

// The general reader's verdict: the value's exact text, or nothing when it refuses.
bool reference(const std::string& text, std::string& dumped) {
    // Catches the library's base exception because refusals come in several kinds: bad syntax is a
    // parse error, while 1e400 is reported as out of range. On refusal the output text is left as
    // it was.
    try {
        // Comparing dumped text also compares the kind of number, since an integer 1 is written as
        // 1 and a floating-point one as 1.0.
        dumped = Json::parse(text).dump();
        return true;
    } catch (const Json::exception&) {
        return false;
    }
}

void expect_same(const std::string& text) {
    std::string want;
    const bool ok = reference(text, want);
    Json got;
    std::string error;
    const bool ours = parse_json(text, got, error);
    // A fatal check, so that values are not compared once the verdicts differ. It leaves this
    // helper only; the calling test goes on with its next text.
    ASSERT_EQ(ours, ok) << "text: " << text << "\nour error: " << error;
    if (ok) {
        EXPECT_EQ(got.dump(), want) << "text: " << text;
    } else {
        // A refusal must not hand back a half-built value, and its message must begin with the
        // place of the fault.
        EXPECT_TRUE(got.is_null());
        EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
    }
}

TEST(JsonText, AgreesWithTheGeneralReaderOnATableOfTexts) {
    // The long integers sit on both sides of the 64-bit limits: 18446744073709551615 still fits an
    // unsigned integer, and one more becomes a floating-point number. The byte escapes among the
    // faults are broken UTF-8, such as a stray continuation byte, an overlong form and an encoded
    // surrogate.
    const char* texts[] = {
        // values of every kind
        R"({"a": 1, "b": -2, "c": 1.5, "d": "x", "e": true, "f": false, "g": null, "h": []})",
        "  [1, [2, [3, {}]], {\"k\": {\"k\": [ ]}}]  ",
        "0",
        "-0",
        "3.25e2",
        "1E-3",
        "\"\"",
        "18446744073709551615",
        "18446744073709551616",
        "-9223372036854775808",
        "-9223372036854775809",
        "1e-400",
        "0.000001",
        "123456789012345678901234567890",
        R"("\"\\\/\b\f\n\r\t \u0041\u00e9\u20ac\ud83d\ude00")",
        "\"caf\xc3\xa9 \xe2\x82\xac\"",
        "\xEF\xBB\xBF{\"bom\": 1}",
        R"({"dup": 1, "dup": [2]})",
        "\n\r\t{ }\n",
        // faults
        "",
        " ",
        "{",
        "}",
        "[1,]",
        "[1 2]",
        "{\"a\" 1}",
        "{\"a\": 1,}",
        "{a: 1}",
        "'x'",
        "01",
        "1.",
        ".5",
        "-",
        "+1",
        "1e",
        "1e+",
        "tru",
        "nul",
        "NaN",
        "Infinity",
        "1e400",
        "-1e400",
        "\"abc",
        "\"a\\x\"",
        "\"\\u12\"",
        "\"\\ud800\"",
        "\"\\udc00\"",
        "\"\\ud800\\u0041\"",
        "\"tab\there\"",
        "\"\x80\"",
        "\"\xc0\xaf\"",
        "\"\xed\xa0\x80\"",
        "\"\xf4\x90\x80\x80\"",
        "[1] [2]",
        "{} x",
        "/* c */ 1",
        "[\"a\"]]",
    };
    for (const char* t : texts) expect_same(t);
}

TEST(JsonText, ReadsAnyDepthWithoutRecursion) {
    std::string deep;
    // Each round opens an object and an array, so the text nests 200000 levels deep, far more than
    // a reader with one call per level could be expected to survive.
    for (int i = 0; i < 100000; ++i) deep += R"({"c": [)";
    for (int i = 0; i < 100000; ++i) deep += "]}";
    Json j;
    std::string error;
    ASSERT_TRUE(parse_json(deep, j, error)) << error;
    EXPECT_TRUE(j["c"].is_array());
    // Drops the last brace, which leaves just the outermost object open, so the fault shows after
    // the whole depth has been read.
    deep.pop_back();
    EXPECT_FALSE(parse_json(deep, j, error));
    EXPECT_NE(error.find("unexpected end of input"), std::string::npos) << error;
}

TEST(JsonText, PlacesTheFaultByLineAndColumn) {
    Json j;
    std::string error;
    EXPECT_FALSE(parse_json("{\n  \"a\": 1,\n  \"b\": tru\n}", j, error));
    // Both counts start at 1, and the column is that of the literal's first letter: two spaces,
    // "b" in columns 3 to 5, the colon, a space, then the t in column 8.
    EXPECT_EQ(error, "line 3, column 8: invalid literal");
}

// Random documents, written out with random spacing, then damaged a byte at a time: the two
// readers must agree on every one.
TEST(JsonText, AgreesWithTheGeneralReaderOnRandomAndDamagedDocuments) {
    // The fixed seed gives the same documents on each run, so a failure can be repeated.
    std::mt19937 rng(11);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::function<Json(int)> make = [&](int depth) -> Json {
        // Cases 5 and 6 are the containers. From depth 4 on the draw stops at the scalars, which
        // is what ends the recursion.
        switch (depth > 3 ? pick(5) : pick(7)) {
            case 0:
                return pick(2) == 0;
            case 1:
                return nullptr;
            case 2:
                // Shifts the draw of 0 to 4294967295 down by 2147483648, so about half the
                // integers are negative.
                return static_cast<int64_t>(rng()) - (1ll << 31);
            case 3:
                return std::ldexp(static_cast<double>(rng()) / 4e9 - 0.5, pick(40) - 20);
            case 4: {
                const char* words[] = {"",    "a", "stone", "\xc3\xa9t\xc3\xa9", "q\"u\\o\nte",
                                       "\x01"};
                return std::string(words[pick(6)]);
            }
            case 5: {
                Json a = Json::array();
                for (int i = pick(4); i > 0; --i) a.push_back(make(depth + 1));
                return a;
            }
            default: {
                Json o = Json::object();
                // Up to three members with keys drawn from six, so a repeated key replaces the
                // earlier member and the object may end up smaller.
                for (int i = pick(4); i > 0; --i)
                    o["k" + std::to_string(pick(6))] = make(depth + 1);
                return o;
            }
        }
    };
    const std::string damage = "{}[],:\"\\ 0123456789-+.eEtfnu\xc3\xff";
    for (int doc = 0; doc < 300; ++doc) {
        // The indent is -1, 0 or 1: all on one line, line breaks alone, or line breaks with one
        // space per level.
        const std::string text = make(0).dump(pick(3) - 1);
        expect_same(text);
        for (int k = 0; k < 12; ++k) {
            // Starts again from the intact text, so the damage does not add up over the twelve
            // rounds.
            std::string t = text;
            const size_t at = t.empty() ? 0 : static_cast<size_t>(pick(static_cast<int>(t.size())));
            switch (pick(3)) {
                case 0:
                    if (!t.empty()) t.erase(at, 1);
                    break;
                case 1:
                    t.insert(at, 1,
                             damage[static_cast<size_t>(pick(static_cast<int>(damage.size())))]);
                    break;
                default:
                    if (!t.empty())
                        t[at] = damage[static_cast<size_t>(pick(static_cast<int>(damage.size())))];
            }
            // Damage may leave a valid document, for instance when a digit replaces a digit, so
            // the test asks for agreement and not for refusal.
            expect_same(t);
        }
    }
}

}  // namespace
}  // namespace platform
