#include "platform/prefs/prefs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
using ::testing::Not;
using ::testing::Pair;
using ::testing::StartsWith;

// Works on a copy of the text, so it can be called again as the stream grows. A final newline adds
// no empty line, which lets tests count messages by the size of the result.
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
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the
        // folder's name is known only after it returns.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // With an error code remove_all does not throw on a filesystem error, so a failed cleanup
        // cannot fail the test.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::string file() const { return (dir_ / "prefs.json").string(); }
    std::string backup() const { return file() + ".bak"; }

    static void write_text(const std::string& path, const std::string& text) {
        // The stream is a temporary and closes at the end of the statement, so the bytes are in
        // the file before the next line runs.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
    static std::string read_text(const std::string& path) {
        // A file that cannot be opened reads as an empty string, not as an error.
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Names of the files in the test folder, sorted; but for the stores' lock files, which
    // stay once made.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& name : all_files())
            if (!name.ends_with(".lock")) names.push_back(name);
        return names;
    }
    std::vector<std::string> all_files() const {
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

    // "coin" and "coinsX" are one letter short of and one letter beyond a stored key, which rules
    // out prefix matching. "coins" and "Music" are also read as the other type and must give zero,
    // not a converted value.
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
    // Counts real writes, so a flush() that succeeds with nothing to do leaves it at zero.
    EXPECT_EQ(prefs.disk_writes(), 0);
}

TEST(PrefsMemory, ObserverHearsOnlyRealChanges) {
    Prefs prefs;
    std::vector<std::pair<std::string, std::string>> heard;
    prefs.set_observer([&](std::string_view key, std::string_view text) {
        // A string_view owns nothing, so both texts are copied before they are kept beyond the
        // call.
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

    // Eight writes give six reports, since the repeats of 20 and 0.5 are silent. The text is the
    // short form, "0.1" and not a long expansion of the float, and it does not show the type: the
    // int -7 and the float -7 both read "-7".
    EXPECT_THAT(heard,
                ElementsAre(Pair("coins", "20"), Pair("coins", "-7"), Pair("Music", "0.5"),
                            Pair("Sound", "0.1"), Pair("tiny", "1e-07"), Pair("coins", "-7")));
}

TEST_F(PrefsFileTest, ValuesSurviveARestartExactly) {
    // Covers both ends of the int range, and keys that need escaping in JSON or hold more than
    // ASCII.
    const std::vector<std::pair<std::string, int>> ints = {
        {"coins", 1500},  {"zero", 0},      {"neg", -1},
        {"max", INT_MAX}, {"min", INT_MIN}, {"quote \"and\" \\slash", 3},
        {"ünïcode", 4}};
    using F = std::numeric_limits<float>;
    // JSON has no number for infinity or NaN, so these three need a form of their own in the file.
    // 16777217 is one past the last run of whole numbers a float can hold, so the literal itself
    // already rounds to 16777216, and that is the value that must come back.
    const std::vector<std::pair<std::string, float>> floats = {
        {"Music", 0.5f},          {"Sound", 0.1f},        {"third", 1.0f / 3.0f},
        {"negzero", -0.0f},       {"smallest", F::min()}, {"denorm", F::denorm_min()},
        {"largest", F::max()},    {"big", 16777217.0f},   {"inf", F::infinity()},
        {"-inf", -F::infinity()}, {"nan", F::quiet_NaN()}};

    std::ostringstream diag;
    {
        // The inner scope ends this Prefs before the file is opened again, as a restart would.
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
        // Compares bits, because == would accept 0 for -0 and would reject a NaN that came back
        // correctly.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(again.get_float(key)),
                  std::bit_cast<std::uint32_t>(value))
            << key;
    }
}

TEST_F(PrefsFileTest, ReadsTheDocumentedFileFormat) {
    // Written by hand and not by Prefs. A change made to writer and reader together would still
    // pass the round trip above but fails here, where files already on players' disks would break.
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
        // The same values again: the table stays clean, and flush() reports success without a
        // second write.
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
    // The count belongs to the object, not the file, so this new Prefs starts at zero and has to
    // stay there.
    EXPECT_EQ(prefs.disk_writes(), 0);
    // A second write would have rotated the first file into a backup.
    EXPECT_THAT(files(), ElementsAre("prefs.json"));
}

TEST_F(PrefsFileTest, ChangingOnlyTheTypeIsAChange) {
    std::ostringstream diag;
    {
        Prefs prefs(file(), diag);
        // Int 0 and float 0 are the same number, so only a comparison that includes the type can
        // see the change.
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
    // The opposite write proves that the float type, not just a zero, came from the file.
    prefs.set_int("Music", 0);
    EXPECT_TRUE(prefs.dirty());
}

TEST_F(PrefsFileTest, EachSaveKeepsThePreviousFileAsBackup) {
    save_two_generations();
    std::ostringstream diag;
    EXPECT_EQ(Prefs(file(), diag).get_int("coins"), 200);
    // A backup has the same format as the main file, so it can be opened directly as one.
    EXPECT_EQ(Prefs(backup(), diag).get_int("coins"), 100);
    EXPECT_THAT(files(), ElementsAre("prefs.json", "prefs.json.bak"));
}

TEST_F(PrefsFileTest, FailedFlushStaysDirtyAndSucceedsLater) {
    // The parent folder does not exist, which makes the save fail without any change of
    // permissions.
    const fs::path folder = dir_ / "not-yet";
    const std::string path = (folder / "prefs.json").string();
    std::ostringstream diag;
    Prefs prefs(path, diag);
    prefs.set_int("coins", 5);

    EXPECT_FALSE(prefs.flush());
    EXPECT_TRUE(prefs.dirty());
    // Only saves that succeed are counted.
    EXPECT_EQ(prefs.disk_writes(), 0);
    ASSERT_EQ(lines_of(diag).size(), 1u);
    EXPECT_THAT(lines_of(diag)[0], StartsWith("prefs: could not save " + path));

    fs::create_directory(folder);
    // Nothing is set again between the two flushes. The value survives because the failed one left
    // the table dirty.
    EXPECT_TRUE(prefs.flush());
    EXPECT_FALSE(prefs.dirty());
    EXPECT_EQ(Prefs(path, diag).get_int("coins"), 5);
}

// A bad main file, made from a good one.
struct BadFile {
    const char* name;
    std::function<std::string(const std::string& good)> make;
};

// googletest finds this by argument lookup and prints the case name; otherwise it would dump the
// raw bytes of the struct.
void PrintTo(const BadFile& bad, std::ostream* os) { *os << bad.name; }

// Joins the file fixture with a parameter, so the TEST_P below can use both the folder helpers and
// GetParam().
class PrefsCorruptTest : public PrefsFileTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(PrefsCorruptTest, BadFileIsKeptAsideAndTheBackupRestored) {
    save_two_generations();
    const std::string bad = GetParam().make(read_text(file()));
    write_text(file(), bad);

    {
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
    }
    std::ostringstream later;
    EXPECT_EQ(Prefs(file(), later).get_int("coins"), 100);
    EXPECT_THAT(later.str(), IsEmpty());
}

std::string text(const char* s) { return s; }

// The last lambda turns each case name into part of the test's name, so names must be unique and
// hold only letters, digits and underscores. FutureVersion is well-formed JSON, yet a version of 2
// is treated like damage.
INSTANTIATE_TEST_SUITE_P(
    Prefs, PrefsCorruptTest,
    ::testing::Values(
        BadFile{"Truncated",
                [](const std::string& good) { return good.substr(0, good.size() / 2); }},
        BadFile{"Empty", [](const std::string&) { return text(""); }},
        BadFile{"FutureVersion",
                [](const std::string&) { return text(R"({"version":2,"values":{}})"); }},
        BadFile{"ValuesNotATable",
                [](const std::string&) { return text(R"({"version":1,"values":[1]})"); }}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

// A save of ours cut short.
constexpr const char* kCutShort = "{\n  \"values\": {\n    \"coins\": {\n      \"int\": 1";

TEST_F(PrefsFileTest, BadFileWithoutAGoodBackupStartsFreshAndKeepsBoth) {
    // With a bad backup both files are set aside, hence 2. With none, only the main file is.
    const struct {
        const char* name;
        const char* backup;  // nullptr: no backup at all
        std::size_t kept_aside;
    } cases[] = {{"no backup", nullptr, 1}, {"bad backup", "{\"version\":", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes everything from the case before, including its files set aside, which would
        // otherwise be counted again below.
        for (const auto& name : files()) fs::remove(dir_ / name);
        write_text(file(), kCutShort);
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
        // The second save is the one that rotates a file into the backup's place, so both steps of
        // a save are shown to leave the kept files alone.
        ASSERT_TRUE(prefs.flush());
        std::size_t aside = 0;
        for (const auto& name : files()) {
            if (name.find(".corrupt-") == std::string::npos) continue;
            ++aside;
            const std::string kept = read_text((dir_ / name).string());
            // Each kept file must equal one of the two bad inputs exactly; the backup is compared
            // only in the case that wrote one.
            EXPECT_TRUE(kept == kCutShort || (c.backup && kept == c.backup)) << name;
        }
        EXPECT_EQ(aside, c.kept_aside);
    }
}

TEST_F(PrefsFileTest, MissingMainFileIsRestoredFromItsBackup) {
    save_two_generations();
    fs::remove(file());  // say the player or a disk cleaner deleted it

    std::ostringstream diag;
    Prefs prefs(file(), diag);
    // A backup without a main file is not taken for a fresh install, which would have given 0
    // here.
    EXPECT_EQ(prefs.get_int("coins"), 100);
    const auto lines = lines_of(diag);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("restored from backup"));
    // Nothing was set by the caller, but the main file is still gone. Being dirty is what makes
    // the next save write it.
    EXPECT_TRUE(prefs.dirty());
}

// What lies at the path instead of a progress file; each is left exactly as it was.
struct Foreign {
    const char* name;
    std::function<void(const std::string& path)> make;
};

TEST_F(PrefsFileTest, APathHoldingSomethingElseIsRefusedAndLeftAlone) {
    const Foreign cases[] = {
        {"folder", [](const std::string& p) { fs::create_directory(p); }},
        {"pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"device", [](const std::string& p) { fs::create_symlink("/dev/null", p); }},
        {"text", [](const std::string& p) { write_text(p, "my shopping list\n"); }},
        {"binary",
         [](const std::string& p) {
             write_text(p,
                        "\x7f"
                        "ELF\x01\x02 {{{ coins");
         }},
        {"other JSON", [](const std::string& p) { write_text(p, "[1, 2, 3]"); }},
        {"other object", [](const std::string& p) { write_text(p, R"({"theme": "dark"})"); }},
        // Looks like ours, but a save is never this large: refused without being read whole.
        {"huge",
         [](const std::string& p) {
             write_text(
                 p, "{\"values\": {}, \"pad\": \"" + std::string(Prefs::kMaxFileSize, 'x') + "\"}");
         }},
        // The backup is replaced by every save, so it must be ours too.
        {"foreign backup",
         [](const std::string& p) {
             write_text(p, R"({"version": 1, "values": {}})");
             fs::create_directory(p + ".bak");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& name : files()) fs::remove_all(dir_ / name);
        c.make(file());
        const auto before = all_files();
        const auto type = fs::symlink_status(file()).type();
        const std::string bytes = fs::is_regular_file(file()) ? read_text(file()) : "";

        std::ostringstream diag;
        {
            Prefs prefs(file(), diag);
            EXPECT_THAT(prefs.refusal(), Not(IsEmpty()));
            EXPECT_EQ(prefs.size(), 0u);
            prefs.set_int("coins", 7);
            EXPECT_FALSE(prefs.flush());
            prefs.autosave(1.0);
        }
        EXPECT_EQ(all_files(), before) << "nothing is made beside it, not even a lock";
        EXPECT_EQ(fs::symlink_status(file()).type(), type);
        if (!bytes.empty()) {
            EXPECT_EQ(read_text(file()), bytes);
        }
        EXPECT_THAT(lines_of(diag).at(0), StartsWith("prefs: not using "));
    }
}

TEST_F(PrefsFileTest, OneBadEntryIsDroppedAndTheRestKept) {
    const std::string long_key(Prefs::kMaxKeySize + 1, 'k');
    write_text(file(), R"({"version": 1, "values": {
        "coins": {"int": 1500}, "Music": {"float": 0.5}, "lock1F": {"int": 1},
        "lock2F": {"int": "lots"}, "big": {"int": 2147483648}, "half": {"int": 1.5},
        "loud": {"float": 1e300}, "odd": {"long": 5}, "two": {"int": 1, "float": 2},
        ")" + long_key + R"(": {"int": 1}}})");
    {
        std::ostringstream diag;
        Prefs prefs(file(), diag);
        EXPECT_TRUE(prefs.refusal().empty());
        EXPECT_EQ(prefs.size(), 3u);
        EXPECT_EQ(prefs.get_int("coins"), 1500);
        EXPECT_EQ(prefs.get_float("Music"), 0.5f);
        EXPECT_EQ(prefs.get_int("lock1F"), 1);
        const auto lines = lines_of(diag);
        ASSERT_EQ(lines.size(), 1u);
        for (const char* key : {"lock2F", "big", "half", "loud", "odd", "two", "kkkkkkkk"})
            EXPECT_THAT(lines[0], HasSubstr(std::string("\"") + key)) << key;
        EXPECT_THAT(lines[0], Not(HasSubstr("coins")));
        // Nothing was set aside; the player is told once.
        EXPECT_TRUE(files_starting("prefs.json.corrupt-").empty());
        EXPECT_TRUE(prefs.take_damage_notice());
        EXPECT_FALSE(prefs.take_damage_notice());
        // The next save writes the good entries back; the file as it was becomes the backup.
        ASSERT_TRUE(prefs.flush());
    }
    std::ostringstream later;
    Prefs again(file(), later);
    EXPECT_EQ(again.size(), 3u);
    EXPECT_THAT(later.str(), IsEmpty());
    EXPECT_FALSE(again.take_damage_notice());
    EXPECT_THAT(read_text(backup()), HasSubstr("lots"));
}

TEST_F(PrefsFileTest, SettingAsideOrRestoringIsADamageNoticeOnce) {
    save_two_generations();
    write_text(file(), kCutShort);
    std::ostringstream diag;
    Prefs restored(file(), diag);
    EXPECT_TRUE(restored.take_damage_notice());
    EXPECT_FALSE(restored.take_damage_notice());
    // A fresh install is no damage.
    std::ostringstream quiet;
    // Another path in the same folder: it has neither a file nor a backup of its own, and the
    // damage next to it does not concern it.
    Prefs fresh((dir_ / "other.json").string(), quiet);
    EXPECT_FALSE(fresh.take_damage_notice());
}

TEST_F(PrefsFileTest, ASymlinkedFileKeepsItsLink) {
    fs::create_directory(dir_ / "real");
    const fs::path target = dir_ / "real" / "progress.json";
    // The link's target is relative to the folder the link is in, and does not exist until the
    // first save creates it.
    fs::create_symlink("real/progress.json", file());
    std::ostringstream diag;
    // Two rounds with a new Prefs each: the first puts 10 behind the link, the second moves 10 to
    // the backup and writes 20.
    for (int coins : {10, 20}) {
        Prefs prefs(file(), diag);
        prefs.set_int("coins", coins);
        ASSERT_TRUE(prefs.flush());
    }
    // A rename straight onto this path would replace the link with a regular file and leave the
    // target at its old value.
    EXPECT_TRUE(fs::is_symlink(file()));
    EXPECT_EQ(Prefs(file(), diag).get_int("coins"), 20);
    EXPECT_EQ(Prefs(target.string(), diag).get_int("coins"), 20);
    // The backup sits beside the target, where the next save looks for it.
    EXPECT_EQ(Prefs(target.string() + ".bak", diag).get_int("coins"), 10);
    EXPECT_THAT(diag.str(), IsEmpty());
}

// An autosave schedule played at 60 frames a second.
void play(Prefs& prefs, double from, double to, const std::function<void(double)>& each = {}) {
    // The time is worked out from the frame number, so no rounding error builds up. The end is
    // left out: a run from 0 to 2 followed by one from 2 to 3 plays frame 120 once.
    for (int f = static_cast<int>(from * 60); f < static_cast<int>(to * 60); ++f) {
        const double t = f / 60.0;
        // The callback runs before autosave(), so a change can be saved in its own frame, while
        // the effect of a save is seen by the callback one frame later. Calling an empty
        // std::function would throw, hence the check.
        if (each) each(t);
        prefs.autosave(t);
    }
}

// A key the file could not hold is refused when it is set, so that no save ever writes a file
// that the next start refuses to read.
TEST_F(PrefsFileTest, KeysTheFileCouldNotHoldAreRefusedWhenSet) {
    std::ostringstream diag;
    std::size_t held = 0;
    {
        Prefs prefs(file(), diag);
        EXPECT_FALSE(prefs.set_int(std::string(2 << 20, 'k'), 1));
        EXPECT_FALSE(prefs.set_float(std::string(Prefs::kMaxKeySize + 1, 'k'), 1));
        EXPECT_THAT(prefs.rejection(), HasSubstr("over the store's 256"));
        // JSON holds text: a key that is no UTF-8 would come back as another one.
        EXPECT_FALSE(prefs.set_int("coins\xff", 1));
        EXPECT_THAT(prefs.rejection(), HasSubstr("is not UTF-8 text"));
        EXPECT_EQ(prefs.size(), 0u);
        // Keys of the bytes that take most room in the file (escaped controls, quotes), and
        // values that print longest.
        std::string awkward;
        for (int i = 0; i < 250; ++i) awkward += "\x01\"\\"[i % 3];
        for (int n = 0; n < 100000; ++n) {
            if (!prefs.set_float(awkward + std::to_string(n), -1.17549421e-38f)) break;
            ++held;
        }
        EXPECT_GT(held, 500u);
        EXPECT_THAT(prefs.rejection(), HasSubstr("the store is full"));
        EXPECT_THAT(lines_of(diag).back(), HasSubstr("prefs: refused to set a value"));
        // What it holds may still change.
        EXPECT_TRUE(prefs.set_int(awkward + "0", 7));
        ASSERT_TRUE(prefs.flush());
    }
    EXPECT_LE(fs::file_size(file()), Prefs::kMaxFileSize);
    std::ostringstream later;
    Prefs again(file(), later);
    EXPECT_THAT(again.refusal(), IsEmpty());
    EXPECT_EQ(again.size(), held);
    EXPECT_THAT(later.str(), IsEmpty());
}

// What a crash or a disk fault leaves, and what else may be found at the path.
struct Damage {
    const char* name;
    std::string bytes;
};
const Damage kDamage[] = {
    {"NUL bytes", std::string(4096, '\0')},
    {"random bytes", std::string("\x8f\x03\xd1\xff\x00\x7f\x12zq\xc3\x28\x9e", 12)},
    {"other JSON", "[1, 2, 3]"},
    {"huge", std::string(Prefs::kMaxFileSize + 1, '#')},
};

// The game's own file at its default place is ours whatever it holds: a damaged one never
// keeps the player out. It is set aside and the backup restored, or the game starts fresh.
TEST_F(PrefsFileTest, TheFileAtTheDefaultPlaceIsAlwaysOursToSetAside) {
    for (const bool with_backup : {true, false}) {
        for (const Damage& d : kDamage) {
            SCOPED_TRACE(std::string(d.name) + (with_backup ? ", backup" : ", no backup"));
            for (const auto& name : all_files()) fs::remove(dir_ / name);
            if (with_backup) save_two_generations();
            write_text(file(), d.bytes);
            std::ostringstream diag;
            Prefs prefs(file(), diag, Prefs::Place::Default);
            EXPECT_THAT(prefs.refusal(), IsEmpty());
            EXPECT_EQ(prefs.get_int("coins"), with_backup ? 100 : 0);
            EXPECT_TRUE(prefs.take_damage_notice()) << "the main menu tells the player";
            const auto aside = files_starting("prefs.json.corrupt-");
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(fs::file_size(dir_ / aside[0]), d.bytes.size());
            prefs.set_int("lock1F", 1);
            EXPECT_TRUE(prefs.flush());
        }
    }
}

// At a path the player named, a file is ours when it is empty or all NUL bytes, or when a good
// backup of ours lies beside it; anything else there is refused and left as it was.
TEST_F(PrefsFileTest, ANamedPathIsOursWhenEmptyAllNulOrBesideAGoodBackup) {
    const struct {
        const char* name;
        std::string bytes;
        bool backup;
        bool ours;
    } cases[] = {
        {"empty", "", false, true},
        {"NUL bytes", std::string(512, '\0'), false, true},
        {"NUL bytes and a backup", std::string(512, '\0'), true, true},
        {"random bytes and a backup", kDamage[1].bytes, true, true},
        {"random bytes", kDamage[1].bytes, false, false},
        {"other JSON", "[1, 2, 3]", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& name : all_files()) fs::remove(dir_ / name);
        if (c.backup) save_two_generations();
        write_text(file(), c.bytes);
        const auto before = all_files();
        std::ostringstream diag;
        Prefs prefs(file(), diag);
        EXPECT_EQ(prefs.refusal().empty(), c.ours) << diag.str();
        if (c.ours) {
            EXPECT_EQ(prefs.get_int("coins"), c.backup ? 100 : 0);
            EXPECT_EQ(files_starting("prefs.json.corrupt-").size(), 1u);
        } else {
            EXPECT_EQ(all_files(), before);
            EXPECT_EQ(read_text(file()), c.bytes);
        }
    }
}

// Two copies of the game on one store would each save their whole table over the other's.
// The first holds the store's lock while it lives; the second reads the progress, saves
// nothing and says why, once.
TEST_F(PrefsFileTest, OneStoreHasOneWriter) {
    std::ostringstream first_diag, second_diag;
    {
        Prefs first(file(), first_diag);
        first.set_int("coins", 5);
        ASSERT_TRUE(first.flush());
        {
            Prefs second(file(), second_diag);
            EXPECT_TRUE(second.busy());
            EXPECT_FALSE(first.busy());
            EXPECT_EQ(second.get_int("coins"), 5);
            second.set_int("lock1F", 1);
            EXPECT_FALSE(second.flush());
            play(second, 0, 2);
            ASSERT_EQ(lines_of(second_diag).size(), 1u) << second_diag.str();
            EXPECT_THAT(lines_of(second_diag)[0], HasSubstr(Prefs::kBusy));
        }
        first.set_int("loadermode", 1);
        ASSERT_TRUE(first.flush());
    }
    std::ostringstream diag;
    Prefs again(file(), diag);
    EXPECT_FALSE(again.busy()) << "the lock goes with its store";
    EXPECT_EQ(again.get_int("coins"), 5);
    EXPECT_EQ(again.get_int("loadermode"), 1);
    EXPECT_FALSE(again.has("lock1F"));
    EXPECT_THAT(first_diag.str() + diag.str(), IsEmpty());
    EXPECT_THAT(all_files(), ElementsAre("prefs.json", "prefs.json.bak", "prefs.json.lock"));
}

// A backup that is another name of the main file (a hard link) is refreshed without leaving
// the staged copy behind.
TEST_F(PrefsFileTest, ABackupLinkedToTheMainFileLeavesNoStagedCopy) {
    save_two_generations();
    fs::remove(backup());
    fs::create_hard_link(file(), backup());
    {
        std::ostringstream diag;
        Prefs prefs(file(), diag);
        prefs.set_int("coins", 300);
        ASSERT_TRUE(prefs.flush());
    }
    EXPECT_THAT(files(), ElementsAre("prefs.json", "prefs.json.bak"));
    std::ostringstream diag;
    EXPECT_EQ(Prefs(backup(), diag).get_int("coins"), 200);
}

TEST_F(PrefsFileTest, TemporariesOfGoneProcessesAreCleanedUp) {
    // No process has this id (it is above any pid_max).
    write_text(file() + ".tmp-2147483646-3", "half a save");
    // Temporaries made for the backup carry the same kind of suffix and have to be cleaned up as
    // well.
    write_text(file() + ".bak.tmp-2147483646-4", "half a backup");
    // What follows ".tmp-" is not a process number, so the file may belong to someone else and
    // stays.
    write_text(file() + ".tmp-notes", "not one of ours");
    // This process is alive, so a temporary with its id could be a save still being written.
    const std::string own = file() + ".tmp-" + std::to_string(::getpid()) + "-99";
    write_text(own, "a save in flight");
    std::ostringstream diag;
    Prefs prefs(file(), diag);
    // Constructing the Prefs is enough to clean up. The order is stable for any process id,
    // because digits sort before the letter n.
    EXPECT_THAT(files(), ElementsAre("prefs.json.tmp-" + std::to_string(::getpid()) + "-99",
                                     "prefs.json.tmp-notes"));
}

TEST_F(PrefsFileTest, ADragSavesAFewTimesASecondAndItsLastValue) {
    std::ostringstream diag;
    Prefs prefs(file(), diag);
    // A slider dragged for two seconds writes every frame.
    play(prefs, 0, 2, [&](double t) { prefs.set_float("Music", static_cast<float>(t)); });
    const float last = prefs.get_float("Music");
    EXPECT_GE(prefs.disk_writes(), 4);
    // At most one write for each interval that fits into the two seconds, plus the one at the
    // start, although the value is set on 120 frames.
    EXPECT_LE(prefs.disk_writes(), 2 / Prefs::kSaveInterval + 1);
    // Let go: the last value reaches the disk soon after, with no further writes.
    play(prefs, 2, 3);
    EXPECT_FALSE(prefs.dirty());
    // Taken after the table is clean; two more idle seconds must not add to it.
    const int writes = prefs.disk_writes();
    play(prefs, 3, 5);
    EXPECT_EQ(prefs.disk_writes(), writes);
    EXPECT_EQ(Prefs(file(), diag).get_float("Music"), last);
    // A single change after a quiet spell is saved in its own frame.
    prefs.set_int("coins", 5);
    // The last write is long past, so there is no interval left to wait out.
    prefs.autosave(5.0);
    EXPECT_FALSE(prefs.dirty());
}

TEST_F(PrefsFileTest, AFailingSaveBacksOffAndIsReportedOncePerStreak) {
    const fs::path folder = dir_ / "gone";
    const std::string path = (folder / "prefs.json").string();
    std::ostringstream diag;
    Prefs prefs(path, diag);
    prefs.set_int("coins", 5);
    // Fails at 0, then retries at 0.5, 1.5, 3.5, 7.5: the folder is back at 2 s, so the save
    // lands at 3.5 s, not in the frame after the folder came back.
    double saved_at = -1;
    play(prefs, 0, 10, [&](double t) {
        // The callback creates the folder at 2 s, between the retries at 1.5 and 3.5.
        if (t >= 2.0 && !fs::exists(folder)) fs::create_directory(folder);
        if (saved_at < 0 && !prefs.dirty()) saved_at = t;
        // At time 0 the callback runs before the first attempt, so nothing has failed yet and that
        // frame is left out.
        if (t > 0 && t < 2.0) {
            EXPECT_TRUE(prefs.save_failing());
        }
    });
    // The save happens in autosave(3.5), after that frame's callback, so the callback first sees a
    // clean table one frame later.
    EXPECT_NEAR(saved_at, 3.5 + 1 / 60.0, 1e-6);
    EXPECT_FALSE(prefs.save_failing());
    const auto lines = lines_of(diag);
    // Three failed attempts, at 0, 0.5 and 1.5, share one line; the second line announces the
    // recovery.
    ASSERT_EQ(lines.size(), 2u) << diag.str();
    EXPECT_THAT(lines[0], StartsWith("prefs: could not save " + path));
    EXPECT_THAT(lines[1], StartsWith("prefs: saved " + path + " again"));
    // A new streak is reported again.
    fs::remove_all(folder);
    prefs.set_int("coins", 6);
    play(prefs, 10, 12);
    EXPECT_TRUE(prefs.save_failing());
    // One line more than before, however many retries the two seconds hold.
    EXPECT_EQ(lines_of(diag).size(), 3u);
}

}  // namespace
}  // namespace platform
