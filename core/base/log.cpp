/*
 * Writes whole lines to standard error, one thread at a time.
 */
#include "core/base/log.h"

#include <iostream>
#include <mutex>

namespace brindle {

void log_line(std::string_view text) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::cerr << text << std::endl;
}

} // namespace brindle
