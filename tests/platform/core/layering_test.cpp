// The core is the floor of the engine: nothing under src/platform/core includes a header of
// another platform module or of the game. The engine that owns the modules lives above them in
// src/platform/runtime.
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

// The includes of `text` that reach above the core: a header of one of `tree`'s folders (the
// game's and the platform's, as src/ holds them) other than platform/core, or one found by
// climbing out of the file's own folder.
std::vector<std::string> upward_includes(const std::string& text,
                                         const std::set<std::string>& tree) {
    static const std::regex kInclude(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, kInclude)) continue;
        const std::string path = m[1];
        if (path.rfind("platform/core/", 0) == 0) continue;
        const std::string top = path.substr(0, path.find('/'));
        if (top == ".." || (path.find('/') != std::string::npos && tree.count(top)))
            out.push_back(path);
    }
    return out;
}

std::set<std::string> src_folders() {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(kSrc))
        if (e.is_directory()) out.insert(e.path().filename().string());
    return out;
}

TEST(CoreLayering, TellsUpwardIncludesFromTheFloor) {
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
        upward_includes(text, tree),
        ElementsAre("platform/prefs/prefs.h", "platform/ui/ui.h", "platform/register_platform.h",
                    "state/progress.h", "../ads/ads.h", "modes/forklift/player.h"));
}

TEST(CoreLayering, NoCoreFileIncludesAboveTheCore) {
    const std::set<std::string> tree = src_folders();
    ASSERT_TRUE(tree.count("platform"));
    int files = 0;
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(kSrc / "platform" / "core")) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path());
        std::stringstream text;
        text << in.rdbuf();
        ++files;
        for (const auto& inc : upward_includes(text.str(), tree))
            found.push_back(fs::relative(e.path(), kSrc).string() + ": " + inc);
    }
    EXPECT_GT(files, 0);
    EXPECT_THAT(found, IsEmpty());
}

}  // namespace
