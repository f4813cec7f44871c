/*
 * Reads the system clock as whole milliseconds, dropping any finer fraction.
 */
#include "core/base/clock.h"

#include <chrono>

namespace brindle {

Instant SystemClock::now() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace brindle
