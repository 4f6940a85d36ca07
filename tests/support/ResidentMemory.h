#pragma once
// The resident memory of this process, for the tests and benches that bound
// what a call holds.
#include <fstream>
#include <string>

// From /proc/self/status ("VmHWM" is the peak since the last reset, "VmRSS"
// the current size), in bytes; -1 when it cannot be read.
inline long long procStatusBytes(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stoll(line.substr(prefix.size())) * 1024;
    return -1;
}

// Starts a new peak: the kernel sets VmHWM back to the current size.
inline bool resetPeakMemory()
{
    std::ofstream refs("/proc/self/clear_refs");
    refs << "5";
    refs.flush();
    return static_cast<bool>(refs);
}
