// The command line of the front end.
#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool parse(std::vector<std::string> args, app::Options& o, std::string& error) {
    args.insert(args.begin(), "sitework");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return app::parse_options(static_cast<int>(argv.size()), argv.data(), o, error);
}

TEST(AppOptions, ReadsTheWindowFlags) {
    app::Options o;
    std::string error;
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
    const std::vector<std::vector<std::string>> bad = {
        {"--size", "800"},   {"--size", "10x10"},   {"--size"},  {"--screenshot"},
        {"--seconds", "-1"}, {"--seconds", "soon"}, {"--window"}};
    for (const auto& args : bad) {
        app::Options o;
        std::string error;
        EXPECT_FALSE(parse(args, o, error)) << args.front();
        EXPECT_FALSE(error.empty()) << args.front();
    }
}

}  // namespace
