#include "bench/load_client/process_memory.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace bench {

long residentKilobytes(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

}  // namespace bench
