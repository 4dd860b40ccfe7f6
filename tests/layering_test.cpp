// What may include what. The core is the floor of the engine: nothing under src/platform/core
// includes a header of another platform module or of the game (the engine that owns the
// modules lives above them, in src/platform/runtime). The main menu and the gameplay modes
// include neither the other: what they hand each other lives in src/state.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const fs::path kSrc = fs::path(SITEWORK_SOURCE_DIR) / "src";

std::vector<std::string> includes_of(const std::string& text) {
    static const std::regex kInclude(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, kInclude)) out.push_back(m[1]);
    }
    return out;
}

// Of `text`'s includes, those that reach above the core: a header of one of `tree`'s folders
// (src/'s own) other than platform/core, or one found by climbing out of the file's folder.
std::vector<std::string> above_the_core(const std::string& text,
                                        const std::set<std::string>& tree) {
    std::vector<std::string> out;
    for (const std::string& path : includes_of(text)) {
        if (path.rfind("platform/core/", 0) == 0) continue;
        const auto slash = path.find('/');
        const std::string top = path.substr(0, slash);
        if (top == ".." || (slash != std::string::npos && tree.count(top))) out.push_back(path);
    }
    return out;
}

// "file: include" for each include of a file under `folder` (of src/) that `bad` picks.
template <class Bad>
std::vector<std::string> scan(const std::string& folder, Bad bad) {
    std::vector<std::string> found;
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(kSrc / folder)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path());
        std::stringstream text;
        text << in.rdbuf();
        ++files;
        for (const auto& inc : bad(text.str()))
            found.push_back(fs::relative(e.path(), kSrc).string() + ": " + inc);
    }
    EXPECT_GT(files, 0) << folder;
    return found;
}

std::vector<std::string> starting_with(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& path : includes_of(text))
        if (path.rfind(prefix, 0) == 0) out.push_back(path);
    return out;
}

TEST(Layering, TellsIncludesAboveTheCoreFromTheFloor) {
    const std::set<std::string> tree{"app", "platform", "state", "modes"};
    const std::string text =
        "#include \"platform/core/scene.h\"\n"
        "#include <vector>\n"
        "#include <nlohmann/json.hpp>\n"
        "#include \"platform/prefs/prefs.h\"\n"
        "  #  include <platform/ui/ui.h>\n"
        "#include \"platform/register_platform.h\"\n"
        "#include \"state/progress.h\"\n"
        "#include \"../ads/ads.h\"\n"
        "#include \"local.h\"\n"
        "// #include is only a word here\n"
        "#include \"modes/forklift/player.h\"\n";
    EXPECT_THAT(
        above_the_core(text, tree),
        ElementsAre("platform/prefs/prefs.h", "platform/ui/ui.h", "platform/register_platform.h",
                    "state/progress.h", "../ads/ads.h", "modes/forklift/player.h"));
}

TEST(Layering, NoCoreFileIncludesAboveTheCore) {
    std::set<std::string> tree;
    for (const auto& e : fs::directory_iterator(kSrc))
        if (e.is_directory()) tree.insert(e.path().filename().string());
    ASSERT_TRUE(tree.count("platform") && tree.count("modes"));
    EXPECT_THAT(
        scan("platform/core", [&](const std::string& t) { return above_the_core(t, tree); }),
        IsEmpty());
}

TEST(Layering, TheMenuAndTheModesIncludeNeitherOther) {
    EXPECT_THAT(scan("menu", [](const std::string& t) { return starting_with(t, "modes/"); }),
                IsEmpty());
    EXPECT_THAT(scan("modes", [](const std::string& t) { return starting_with(t, "menu/"); }),
                IsEmpty());
}

}  // namespace
