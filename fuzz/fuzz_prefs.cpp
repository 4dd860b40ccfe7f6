// The progress store reading whatever lies on disk: the input is the main file, and after a NUL
// byte its backup. Whatever the bytes, the store loads (or refuses), reads and saves without a
// fault, and a store that took a file saves a table that reads back the same.
#include <cstdint>
#include <filesystem>
#include <sstream>

#include "fuzz_support.h"
#include "platform/prefs/prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    const fs::path dir = sw_fuzz::scratch() / "prefs";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    const auto [main, backup] = sw_fuzz::split(data, size);
    const std::string path = (dir / "prefs.json").string();
    sw_fuzz::write_file(path, main);
    if (!backup.empty()) sw_fuzz::write_file(path + ".bak", backup);

    std::ostringstream diag;
    platform::Prefs prefs(path, diag);
    if (!prefs.refusal().empty()) return 0;
    const int coins = prefs.get_int("coins");
    const float music = prefs.get_float("Music");
    prefs.set_int("fuzz", 1);
    // The memory copy must reach the disk and come back as it was.
    if (prefs.flush()) {
        std::ostringstream again_diag;
        platform::Prefs again(path, again_diag);
        if (again.get_int("coins") != coins) std::abort();
        if (!(again.get_float("Music") == music) && music == music) std::abort();
    }
    return 0;
}
