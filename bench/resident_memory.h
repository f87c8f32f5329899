#pragma once

#include <fstream>
#include <string>

namespace monitor {

// Resident set size in KiB, from /proc (Linux only; 0 elsewhere).
inline long resident_kib()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

}  // namespace monitor
