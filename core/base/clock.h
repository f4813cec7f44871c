#pragma once

#include <cstdint>

namespace brindle {

// Milliseconds since 1970-01-01T00:00:00Z.
using Instant = std::int64_t;

class Clock {
  public:
    virtual ~Clock() = default;
    virtual Instant now() const = 0;
};

class SystemClock final : public Clock {
  public:
    Instant now() const override;
};

// A clock that stands still until told otherwise; for tests.
class FixedClock final : public Clock {
  public:
    explicit FixedClock(Instant now) : m_now(now) {}
    Instant now() const override { return m_now; }
    void set(Instant now) { m_now = now; }

  private:
    Instant m_now;
};

} // namespace brindle
