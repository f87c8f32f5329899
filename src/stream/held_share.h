#pragma once

#include <deque>
#include <optional>
#include <utility>

namespace monitor {

// How much of a recent stretch of time the socket spent held, from the times
// (in seconds of one clock) it was held and let go. Holds that ended before
// the stretch are forgotten, so the record stays as short as the stretch.
class HeldShare {
public:
    explicit HeldShare(double window_seconds)
        : window_(window_seconds)
    {
    }

    void held(double now)
    {
        if (!open_)
            open_ = now;
    }
    void released(double now)
    {
        if (!open_)
            return;
        ended_.emplace_back(*open_, now);
        open_.reset();
        forget_before(now - window_);
    }
    void clear()
    {
        ended_.clear();
        open_.reset();
    }

    // The share, 0 to 1, of the last window up to `now` spent held.
    double share(double now)
    {
        const double start = now - window_;
        forget_before(start);
        double held = 0.0;
        for (const auto& [from, to] : ended_)
            held += overlap(from, to, start, now);
        if (open_)
            held += overlap(*open_, now, start, now);
        return window_ > 0.0 ? held / window_ : 0.0;
    }

private:
    static double overlap(double from, double to, double start, double end)
    {
        const double first = from > start ? from : start;
        const double last = to < end ? to : end;
        return last > first ? last - first : 0.0;
    }
    void forget_before(double start)
    {
        while (!ended_.empty() && ended_.front().second <= start)
            ended_.pop_front();
    }

    double window_;
    std::deque<std::pair<double, double>> ended_;
    std::optional<double> open_;
};

}  // namespace monitor
