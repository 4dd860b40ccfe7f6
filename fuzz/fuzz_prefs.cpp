// The progress store reading whatever lies on disk: the input is the main file, and after a NUL
// byte its backup. Whatever the bytes, the store loads (or refuses), reads and saves without a
// fault, a key it takes (the input's first bytes) is one it reads back, and a store that took a
// file saves a table that reads back the same.
#include <algorithm>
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

    int coins = 0;
    float music = 0;
    bool took = false;
    const std::string key(main.substr(0, std::min<size_t>(main.size(), 300)));
    bool saved = false;
    {
        std::ostringstream diag;
        platform::Prefs prefs(path, diag);
        if (!prefs.refusal().empty()) return 0;
        took = prefs.set_int(key, 7);
        // A key is refused for its length, its bytes or a full store, never for less.
        if (!took && key.size() <= platform::Prefs::kMaxKeySize && prefs.size() < 100 &&
            prefs.rejection().find("UTF-8") == std::string::npos)
            std::abort();
        prefs.set_int("fuzz", 1);
        coins = prefs.get_int("coins");
        music = prefs.get_float("Music");
        saved = prefs.flush();
    }
    // The memory copy must reach the disk and come back as it was.
    if (saved) {
        std::ostringstream again_diag;
        platform::Prefs again(path, again_diag);
        if (again.get_int("coins") != coins) std::abort();
        if (!(again.get_float("Music") == music) && music == music) std::abort();
        if (took && again.get_int(key) != 7) std::abort();
    }
    return 0;
}
