#pragma once

#include <chrono>

namespace monitor {

// The one source of wall-clock time: seconds since the Unix epoch. Everything
// that ages, expires or flashes reads it through here so tests can set it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
};

class SystemClock final : public Clock {
public:
    double now() const override
    {
        using namespace std::chrono;
        return duration<double>(system_clock::now().time_since_epoch()).count();
    }
};

// A clock that only moves when told to.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 1'700'000'000.0)
        : current_(start)
    {
    }
    double now() const override { return current_; }
    void set(double seconds) { current_ = seconds; }
    void advance(double seconds) { current_ += seconds; }

private:
    double current_;
};

}  // namespace monitor
