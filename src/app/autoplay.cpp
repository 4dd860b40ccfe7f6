#include "app/autoplay.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/content.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/headless.h"
#include "platform/runtime/recorder.h"
#include "platform/soil/soil_tool.h"
#include "state/keys.h"

namespace app {

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    if (!in) return "";
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Strings go in without their JSON quotes and other values as JSON text: with n = 3, "wait {n}"
// becomes "wait 3".
std::string substitute(std::string text, const nlohmann::json& vars) {
    for (auto& [k, v] : vars.items()) {
        const std::string key = "{" + k + "}";
        const std::string val = v.is_string() ? v.get<std::string>() : v.dump();
        // The search resumes after the inserted value, so a value that contains its own
        // placeholder cannot loop for ever.
        for (size_t p = text.find(key); p != std::string::npos; p = text.find(key, p + val.size()))
            text.replace(p, key.size(), val);
    }
    return text;
}

// Steps until the scene is `name`, for at most `limit` seconds of game time.
bool wait_for_scene(platform::Engine& e, platform::HeadlessRunner& r, const std::string& name,
                    double limit) {
    const double end = r.now() + limit;
    while (e.scene().name() != name) {
        // The limit is measured on the runner's clock, not the wall clock; a script error or a
        // quit request ends the wait early.
        if (r.now() > end || !r.error().empty() || e.app().quit_requested()) return false;
        r.step();
    }
    return true;
}

// The soil's account of a level, from the tools' ledger: what share of each load the bucket
// dug itself (the rest came as top-ups), and whether the total of all soil (fields, buckets
// and grains in flight) stayed what it was.
struct SoilAccount {
    std::vector<double> shares;
    bool total_kept = true;
};

SoilAccount soil_account(size_t from) {
    using Event = platform::SoilTool::Event;
    const auto& events = platform::SoilTool::ledger();
    SoilAccount a;
    int64_t dug = 0, topped = 0;
    bool have_total = false;
    int64_t total = 0;
    for (size_t i = from; i < events.size(); ++i) {
        const Event& e = events[i];
        if (e.kind == Event::Total) {
            if (have_total && e.units != total) a.total_kept = false;
            total = e.units;
            have_total = true;
        } else if (e.kind == Event::TopUp) {
            topped += e.units;
        } else if (e.units < 0) {
            dug -= e.units;
        } else if (dug + topped > 0) {
            // A pour lands: the load it came from is closed.
            a.shares.push_back(static_cast<double>(dug) / static_cast<double>(dug + topped));
            dug = topped = 0;
        }
    }
    return a;
}

}  // namespace

int run_autoplay(platform::Engine& engine, const std::string& only) {
    const std::string dir = engine.content().dir() + "/solutions/";
    nlohmann::json plan;
    try {
        plan = nlohmann::json::parse(read_file(dir + "autoplay.json"));
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "autoplay: %sautoplay.json: %s\n", dir.c_str(), ex.what());
        return 2;
    }
    platform::HeadlessRunner runner(engine);
    // Where the run keeps its bests, it keeps each level's best run too, cut from a recording.
    std::unique_ptr<platform::Recorder> recorder;
    platform::BestRuns* best_runs = engine.app().best_runs();
    if (best_runs) {
        recorder = std::make_unique<platform::Recorder>(engine);
        runner.set_recorder(recorder.get());
        best_runs->set_recorder(recorder.get());
    }
    const auto wall_start = std::chrono::steady_clock::now();
    const double play_start = runner.now();
    nlohmann::json runs = plan.value("runs", nlohmann::json::array());
    if (!only.empty()) {
        nlohmann::json picked = nlohmann::json::array();
        for (auto& run : runs)
            if (run.value("name", "") == only) picked.push_back(run);
        runs = picked;
    }
    const int total = static_cast<int>(runs.size());
    int won = 0;
    for (auto& run : runs) {
        const std::string name = run.value("name", "level");
        const std::string scene = run.value("scene", "");
        std::string err;
        const size_t soil_from = platform::SoilTool::ledger().size();
        // Every level is entered from the main menu, as a player would.
        if (engine.scene().name() != "mainmenu") {
            engine.request_scene("mainmenu");
            runner.step();
        }
        const std::string enter = substitute(read_file(dir + run.value("enter", "")),
                                             run.value("vars", nlohmann::json::object()));
        bool ok = runner.load_script(enter, err, runner.now());
        ok = ok && wait_for_scene(engine, runner, scene, 30);
        ok = ok && runner.load_script_file(dir + run.value("solution", ""), err, runner.now());
        ok = ok && runner.run_script(0.5);
        const int coins = engine.prefs().get_int(game::keys::coins);
        // Each load the bucket pours was dug by the bucket itself for the most part: the
        // mission's top-ups only make up what a scoop left short.
        const SoilAccount soil = soil_account(soil_from);
        std::string loads;
        char share[16];
        for (double d : soil.shares) {
            std::snprintf(share, sizeof share, " %.0f%%", d * 100);
            loads += share;
            if (ok && d < 0.8) {
                ok = false;
                err = "the bucket dug only" + std::string(share) + " of a load";
            }
        }
        if (ok && !soil.total_kept) {
            ok = false;
            err = "the soil's total changed";
        }
        if (ok) {
            ++won;
            std::printf("autoplay %s: won, %d coins%s%s\n", name.c_str(), coins,
                        loads.empty() ? "" : ", loads dug by the bucket:", loads.c_str());
        } else {
            std::printf("autoplay %s: FAILED %s\n", name.c_str(),
                        (err.empty() ? runner.error() : err).c_str());
            break;
        }
        std::fflush(stdout);
    }
    if (best_runs) best_runs->set_recorder(nullptr);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    const double played = runner.now() - play_start;
    std::printf("autoplay: %d of %d levels won, %.1f s of play in %.2f s, %.0fx\n", won, total,
                played, wall, wall > 0 ? played / wall : 0.0);
    return won == total && total > 0 ? 0 : 1;
}

}  // namespace app
