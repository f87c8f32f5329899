#pragma once

#include <fstream>
#include <string>

namespace monitor {

// A figure of /proc/self/status in KiB (Linux only; 0 elsewhere).
inline long status_kib(const std::string& wanted)
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == wanted) {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

// Resident set size in KiB.
inline long resident_kib()
{
    return status_kib("VmRSS:");
}

// The highest resident set size so far, in KiB.
inline long peak_resident_kib()
{
    return status_kib("VmHWM:");
}

}  // namespace monitor
