#include "platform/prefs/prefs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::StartsWith;

std::vector<std::string> lines_of(const std::ostringstream& out) {
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Each test gets a private folder, removed afterwards, so tests never see each other's files.
class PrefsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "sitework-prefs-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::string file() const { return (dir_ / "prefs.json").string(); }
    std::string backup() const { return file() + ".bak"; }

    static void write_text(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
    static std::string read_text(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Names of the files in the test folder, sorted.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> files_starting(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& name : files()) {
            if (name.rfind(prefix, 0) == 0) out.push_back(name);
        }
        return out;
    }

    // Leaves prefs.json holding coins=200 and its backup holding coins=100.
    void save_two_generations() {
        std::ostringstream diag;
        Prefs prefs(file(), diag);
        prefs.set_int("coins", 100);
        ASSERT_TRUE(prefs.flush());
        prefs.set_int("coins", 200);
        ASSERT_TRUE(prefs.flush());
        ASSERT_THAT(diag.str(), IsEmpty());
    }

    fs::path dir_;
};

TEST(PrefsMemory, AbsentKeysAndOtherTypesReadZero) {
    Prefs prefs;
    prefs.set_int("coins", 1500);
    prefs.set_float("Music", 0.5f);

    const struct {
        const char* key;
        int as_int;
        float as_float;
    } cases[] = {
        {"coins", 1500, 0.0f}, {"Music", 0, 0.5f},  {"lock1F", 0, 0.0f},
        {"coin", 0, 0.0f},     {"coinsX", 0, 0.0f}, {"", 0, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(prefs.get_int(c.key), c.as_int);
        EXPECT_EQ(prefs.get_float(c.key), c.as_float);
    }
    // With no file there is nothing to write, and that is a success.
    EXPECT_TRUE(prefs.flush());
    EXPECT_EQ(prefs.disk_writes(), 0);
}

TEST(PrefsMemory, ObserverHearsOnlyRealChanges) {
    Prefs prefs;
    std::vector<std::pair<std::string, std::string>> heard;
    prefs.set_observer([&](std::string_view key, std::string_view text) {
        heard.emplace_back(std::string(key), std::string(text));
    });

    prefs.set_int("coins", 20);
    prefs.set_int("coins", 20);
    prefs.set_int("coins", -7);
    prefs.set_float("Music", 0.5f);
    prefs.set_float("Music", 0.5f);
    prefs.set_float("Sound", 0.1f);
    prefs.set_float("tiny", 1e-7f);
    prefs.set_float("coins", -7.0f);  // same number, other type: a change

    EXPECT_THAT(heard,
                ElementsAre(Pair("coins", "20"), Pair("coins", "-7"), Pair("Music", "0.5"),
                            Pair("Sound", "0.1"), Pair("tiny", "1e-07"), Pair("coins", "-7")));
}

TEST_F(PrefsFileTest, ValuesSurviveARestartExactly) {
    const std::vector<std::pair<std::string, int>> ints = {
        {"coins", 1500},  {"zero", 0},      {"neg", -1},
        {"max", INT_MAX}, {"min", INT_MIN}, {"quote \"and\" \\slash", 3},
        {"ünïcode", 4}};
    using F = std::numeric_limits<float>;
    const std::vector<std::pair<std::string, float>> floats = {
        {"Music", 0.5f},          {"Sound", 0.1f},        {"third", 1.0f / 3.0f},
        {"negzero", -0.0f},       {"smallest", F::min()}, {"denorm", F::denorm_min()},
        {"largest", F::max()},    {"big", 16777217.0f},   {"inf", F::infinity()},
        {"-inf", -F::infinity()}, {"nan", F::quiet_NaN()}};

    std::ostringstream diag;
    {
        Prefs prefs(file(), diag);
        for (const auto& [key, value] : ints) prefs.set_int(key, value);
        for (const auto& [key, value] : floats) prefs.set_float(key, value);
        ASSERT_TRUE(prefs.flush());
        EXPECT_FALSE(prefs.dirty());
        EXPECT_EQ(prefs.disk_writes(), 1);
    }
    // A save leaves no temporary files behind, and a first save has no backup to keep.
    EXPECT_THAT(files(), ElementsAre("prefs.json"));

    Prefs again(file(), diag);
    EXPECT_THAT(diag.str(), IsEmpty());
    EXPECT_FALSE(again.dirty());
    EXPECT_EQ(again.size(), ints.size() + floats.size());
    for (const auto& [key, value] : ints) EXPECT_EQ(again.get_int(key), value) << key;
    for (const auto& [key, value] : floats) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(again.get_float(key)),
                  std::bit_cast<std::uint32_t>(value))
            << key;
    }
}

TEST_F(PrefsFileTest, ReadsTheDocumentedFileFormat) {
    write_text(file(), R"({"version":1,"values":{"coins":{"int":1500},"Music":{"float":0.5}}})");
    std::ostringstream diag;
    Prefs prefs(file(), diag);
    EXPECT_THAT(diag.str(), IsEmpty());
    EXPECT_EQ(prefs.get_int("coins"), 1500);
    EXPECT_EQ(prefs.get_float("Music"), 0.5f);
    EXPECT_FALSE(prefs.dirty());
}

TEST_F(PrefsFileTest, MissingFileIsAFreshInstallAndSilent) {
    std::ostringstream diag;
    Prefs prefs(file(), diag);
    EXPECT_THAT(diag.str(), IsEmpty());
    EXPECT_EQ(prefs.size(), 0u);
    EXPECT_FALSE(prefs.dirty());
    EXPECT_TRUE(prefs.flush());
    EXPECT_THAT(files(), IsEmpty());  // nothing changed, so nothing is written
}

TEST_F(PrefsFileTest, UnchangedValueDoesNotTouchTheDisk) {
    {
        std::ostringstream diag;
        Prefs prefs(file(), diag);
        prefs.set_int("coins", 20);
        prefs.set_float("Music", 0.5f);
        ASSERT_TRUE(prefs.flush());
        prefs.set_int("coins", 20);
        prefs.set_float("Music", 0.5f);
        EXPECT_FALSE(prefs.dirty());
        EXPECT_TRUE(prefs.flush());
        EXPECT_EQ(prefs.disk_writes(), 1);
    }
    // Values read from the file count as held too.
    std::ostringstream diag;
    Prefs prefs(file(), diag);
    prefs.set_int("coins", 20);
    prefs.set_float("Music", 0.5f);
    EXPECT_FALSE(prefs.dirty());
    EXPECT_TRUE(prefs.flush());
    EXPECT_EQ(prefs.disk_writes(), 0);
    // A second write would have rotated the first file into a backup.
    EXPECT_THAT(files(), ElementsAre("prefs.json"));
}

TEST_F(PrefsFileTest, ChangingOnlyTheTypeIsAChange) {
    std::ostringstream diag;
    {
        Prefs prefs(file(), diag);
        prefs.set_int("Music", 0);
        ASSERT_TRUE(prefs.flush());
        prefs.set_float("Music", 0.0f);
        EXPECT_TRUE(prefs.dirty());
        ASSERT_TRUE(prefs.flush());
        EXPECT_EQ(prefs.disk_writes(), 2);
    }
    // The type itself was saved: the float write is now the unchanged one.
    Prefs prefs(file(), diag);
    prefs.set_float("Music", 0.0f);
    EXPECT_FALSE(prefs.dirty());
    prefs.set_int("Music", 0);
    EXPECT_TRUE(prefs.dirty());
}

TEST_F(PrefsFileTest, EachSaveKeepsThePreviousFileAsBackup) {
    save_two_generations();
    std::ostringstream diag;
    EXPECT_EQ(Prefs(file(), diag).get_int("coins"), 200);
    EXPECT_EQ(Prefs(backup(), diag).get_int("coins"), 100);
    EXPECT_THAT(files(), ElementsAre("prefs.json", "prefs.json.bak"));
}

TEST_F(PrefsFileTest, FailedFlushStaysDirtyAndSucceedsLater) {
    const fs::path folder = dir_ / "not-yet";
    const std::string path = (folder / "prefs.json").string();
    std::ostringstream diag;
    Prefs prefs(path, diag);
    prefs.set_int("coins", 5);

    EXPECT_FALSE(prefs.flush());
    EXPECT_TRUE(prefs.dirty());
    EXPECT_EQ(prefs.disk_writes(), 0);
    ASSERT_EQ(lines_of(diag).size(), 1u);
    EXPECT_THAT(lines_of(diag)[0], StartsWith("prefs: could not save " + path));

    fs::create_directory(folder);
    EXPECT_TRUE(prefs.flush());
    EXPECT_FALSE(prefs.dirty());
    EXPECT_EQ(Prefs(path, diag).get_int("coins"), 5);
}

// A bad main file, made from a good one.
struct BadFile {
    const char* name;
    std::function<std::string(const std::string& good)> make;
};

void PrintTo(const BadFile& bad, std::ostream* os) { *os << bad.name; }

class PrefsCorruptTest : public PrefsFileTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(PrefsCorruptTest, BadFileIsKeptAsideAndTheBackupRestored) {
    save_two_generations();
    const std::string bad = GetParam().make(read_text(file()));
    write_text(file(), bad);

    std::ostringstream diag;
    Prefs prefs(file(), diag);
    EXPECT_EQ(prefs.get_int("coins"), 100);

    const auto aside = files_starting("prefs.json.corrupt-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(read_text((dir_ / aside[0]).string()), bad);
    const auto lines = lines_of(diag);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr(aside[0]));
    EXPECT_THAT(lines[0], HasSubstr("restored from backup"));

    // The restored table goes back into the main file at the next save.
    EXPECT_TRUE(prefs.dirty());
    ASSERT_TRUE(prefs.flush());
    std::ostringstream later;
    EXPECT_EQ(Prefs(file(), later).get_int("coins"), 100);
    EXPECT_THAT(later.str(), IsEmpty());
}

std::string text(const char* s) { return s; }

INSTANTIATE_TEST_SUITE_P(
    Prefs, PrefsCorruptTest,
    ::testing::Values(
        BadFile{"Truncated",
                [](const std::string& good) { return good.substr(0, good.size() / 2); }},
        BadFile{"Empty", [](const std::string&) { return text(""); }},
        BadFile{"Garbage",
                [](const std::string&) {
                    return text(
                        "\x7f"
                        "ELF\x01\x02 {{{ coins");
                }},
        BadFile{"NotAnObject", [](const std::string&) { return text("[1, 2, 3]"); }},
        BadFile{"FutureVersion",
                [](const std::string&) { return text(R"({"version":2,"values":{}})"); }},
        BadFile{"ValuesNotATable",
                [](const std::string&) { return text(R"({"version":1,"values":[1]})"); }},
        BadFile{"IntAsString",
                [](const std::string&) {
                    return text(R"({"version":1,"values":{"coins":{"int":"lots"}}})");
                }},
        BadFile{"IntOutOfRange",
                [](const std::string&) {
                    return text(R"({"version":1,"values":{"coins":{"int":2147483648}}})");
                }},
        BadFile{"FractionalInt",
                [](const std::string&) {
                    return text(R"({"version":1,"values":{"coins":{"int":1.5}}})");
                }},
        BadFile{"FloatTooLarge",
                [](const std::string&) {
                    return text(R"({"version":1,"values":{"Music":{"float":1e300}}})");
                }},
        BadFile{"UnknownType",
                [](const std::string&) {
                    return text(R"({"version":1,"values":{"coins":{"long":5}}})");
                }}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST_F(PrefsFileTest, BadFileWithoutAGoodBackupStartsFreshAndKeepsBoth) {
    const struct {
        const char* name;
        const char* backup;  // nullptr: no backup at all
        std::size_t kept_aside;
    } cases[] = {{"no backup", nullptr, 1}, {"bad backup", "{\"version\":", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& name : files()) fs::remove(dir_ / name);
        write_text(file(), "not json");
        if (c.backup) write_text(backup(), c.backup);

        std::ostringstream diag;
        Prefs prefs(file(), diag);
        EXPECT_EQ(prefs.size(), 0u);
        const auto lines = lines_of(diag);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_THAT(lines[0], HasSubstr("starting fresh"));

        // New progress is saved without touching what was set aside.
        prefs.set_int("coins", 1);
        ASSERT_TRUE(prefs.flush());
        prefs.set_int("coins", 2);
        ASSERT_TRUE(prefs.flush());
        std::size_t aside = 0;
        for (const auto& name : files()) {
            if (name.find(".corrupt-") == std::string::npos) continue;
            ++aside;
            const std::string kept = read_text((dir_ / name).string());
            EXPECT_TRUE(kept == "not json" || (c.backup && kept == c.backup)) << name;
        }
        EXPECT_EQ(aside, c.kept_aside);
    }
}

TEST_F(PrefsFileTest, MissingMainFileIsRestoredFromItsBackup) {
    save_two_generations();
    fs::remove(file());  // say the player or a disk cleaner deleted it

    std::ostringstream diag;
    Prefs prefs(file(), diag);
    EXPECT_EQ(prefs.get_int("coins"), 100);
    const auto lines = lines_of(diag);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("restored from backup"));
    EXPECT_TRUE(prefs.dirty());
}

}  // namespace
}  // namespace platform
