#pragma once

#include <charconv>
#include <cstdint>
#include <fstream>
#include <string>

namespace brindle::testing {

// The peak resident size of this process, in bytes.
inline std::int64_t peak_resident_bytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:")) {
            // "VmHWM:\t  123456 kB"
            auto start = line.find_first_of("0123456789");
            std::int64_t kilobytes = 0;
            if (start != std::string::npos)
                std::from_chars(line.data() + start, line.data() + line.size(), kilobytes);
            return kilobytes * 1024;
        }
    return 0;
}

// Makes the peak start again from the present size (Linux's clear_refs), so that what came before
// does not count.
inline void reset_peak_resident_bytes() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace brindle::testing
