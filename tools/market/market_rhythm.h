#pragma once

#include "random_source.h"

namespace market {

// How busy the market is, tick by tick: calm stretches and busy stretches
// follow each other, and now and then a burst launches 5 to 10 tokens a
// second for a few seconds. The base rates are set so that the long-run
// average of new tokens is the day's figure.
class MarketRhythm {
public:
    static constexpr double CALM_MINUTES = 8.0;  // mean length of a calm stretch
    static constexpr double BUSY_MINUTES = 3.0;
    static constexpr double BUSY_FACTOR = 3.0;  // busy rate over calm rate
    static constexpr double BURSTS_PER_HOUR = 15.0;
    static constexpr int BURST_LOW_PER_SECOND = 5;
    static constexpr int BURST_HIGH_PER_SECOND = 10;

    // `multiplier` scales every rate, bursts included.
    MarketRhythm(double new_tokens_per_day, double multiplier, int tick_ms);

    // New tokens launched in the next tick.
    int new_tokens_in_next_tick(RandomSource& random);
    // Trading activity relative to the average: below 1 when calm.
    double activity() const;
    bool busy() const { return busy_; }
    bool bursting() const { return burst_ticks_left_ > 0; }

private:
    void change_stretch(RandomSource& random);

    double multiplier_;
    double tick_seconds_;
    double calm_rate_;  // new tokens per second outside bursts
    bool busy_ = false;
    double stretch_ticks_left_ = 0.0;
    int burst_ticks_left_ = 0;
    int burst_per_second_ = 0;
    int burst_tick_ = 0;
};

}  // namespace market
