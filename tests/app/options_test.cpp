// The command line of the front end.
#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The program name goes in before any pointer is taken, because inserting moves the strings and
// would leave earlier pointers dangling. Taking args by value gives the parser writable characters
// that live until it returns.
bool parse(std::vector<std::string> args, app::Options& o, std::string& error) {
    args.insert(args.begin(), "sitework");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return app::parse_options(static_cast<int>(argv.size()), argv.data(), o, error);
}

TEST(AppOptions, ReadsTheWindowFlags) {
    app::Options o;
    std::string error;
    // The flags without a value, --has-window and --mobile, are each followed by another flag, so
    // one that swallowed the next token would spoil a later check.
    ASSERT_TRUE(parse({"--has-window", "--size", "800x600", "--screenshot", "shot.png", "--mobile",
                       "--scene", "mainmenu", "--seconds", "1.5"},
                      o, error))
        << error;
    EXPECT_TRUE(o.has_window);
    EXPECT_EQ(o.width, 800);
    EXPECT_EQ(o.height, 600);
    EXPECT_EQ(o.screenshot, "shot.png");
    EXPECT_TRUE(o.mobile);
    EXPECT_EQ(o.start_scene, "mainmenu");
    EXPECT_DOUBLE_EQ(o.seconds, 1.5);
    EXPECT_FALSE(o.headless);
}

TEST(AppOptions, RejectsBadValues) {
    // 4294967360 is 2^32 + 64, which would wrap to an acceptable-looking 64 in 32 bits. 1e309
    // overflows a double, while 1e308 is finite and has to be refused by a range limit.
    const std::vector<std::vector<std::string>> bad = {
        {"--size", "800"},
        {"--size", "10x10"},
        {"--size"},
        {"--screenshot"},
        {"--seconds", "-1"},
        {"--seconds", "soon"},
        {"--window"},
        // Non-finite, out of range, empty or trailing junk: each once let a run loop forever or
        // parse half a token.
        {"--seconds", "inf"},
        {"--seconds", "1e309"},
        {"--seconds", "nan"},
        {"--seconds", ""},
        {"--seconds", "1e308"},
        {"--seconds", "2x"},
        {"--size", "64x64abc"},
        {"--size", "99999999999x64"},
        {"--size", "64x4294967360"},
        {"--size", "100000x100000"},
        {"--size", "x64"},
        {"--size", " 64x64"}};
    for (const auto& args : bad) {
        // Fresh for each case, so a message left by an earlier one cannot pass for this one's.
        app::Options o;
        std::string error;
        const std::string what = args.front() + " " + (args.size() > 1 ? args[1] : "");
        EXPECT_FALSE(parse(args, o, error)) << what;
        EXPECT_FALSE(error.empty()) << what;
    }
}

}  // namespace
