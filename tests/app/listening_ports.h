#pragma once

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "tests/app/child_process.h"

namespace testsupport {

// The ports the catalogue program listens on, as its line "HTTP port N,
// HTTPS port M" names them (with port 0 in its settings the system chooses
// them); 0 when the program ended or hung before it said so.
struct ListeningPorts {
    int http = 0;
    int https = 0;
};

inline ListeningPorts waitForListeningPorts(ChildProcess& child) {
    if (!child.waitForOutput(", HTTPS port ")) return {};
    static const std::regex line(R"(HTTP port (\d+), HTTPS port (\d+)\n)");
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string output = child.output();
        std::smatch match;
        if (std::regex_search(output, match, line))
            return {std::stoi(match[1].str()), std::stoi(match[2].str())};
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

}  // namespace testsupport
