#pragma once
// A level's solution for a test that plays it more than once: without its coin checks (a level
// played again pays again), and with `delay` seconds lost after the briefing's OK, the clock
// of the run running.
#include <fstream>
#include <sstream>
#include <string>

#ifndef SITEWORK_SOURCE_DIR
#define SITEWORK_SOURCE_DIR "."
#endif

namespace sw_test {

inline std::string solution_with_delay(const std::string& file, double delay = 0) {
    std::ifstream in(std::string(SITEWORK_SOURCE_DIR) + "/content/solutions/" + file);
    std::string text, line;
    bool after_ok = false;
    while (std::getline(in, line)) {
        if (line.find("expect-int") != std::string::npos) continue;
        std::istringstream ls(line);
        double t = 0;
        std::string rest;
        if (after_ok && ls >> t && std::getline(ls, rest)) line = std::to_string(t + delay) + rest;
        after_ok = after_ok || line.find("click instructionok") != std::string::npos;
        text += line + "\n";
    }
    return text;
}

}  // namespace sw_test
