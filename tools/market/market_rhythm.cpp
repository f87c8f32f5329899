/*
 * Decides how many tokens launch in each tick and how lively trading is. Calm and busy stretches
 * of random length alternate, and short bursts replace the usual random launches while they last.
 * The model asks for a tick's launches first and for the activity afterwards, so the activity
 * reflects the stretch and burst just updated.
 */
#include "market_rhythm.h"

#include <cmath>

namespace market {

namespace {

constexpr double SECONDS_PER_DAY = 86400.0;
constexpr double MEAN_BURST_SECONDS = 4.0;  // bursts last 2 to 6 whole seconds

}  // namespace

MarketRhythm::MarketRhythm(double new_tokens_per_day, double multiplier, int tick_ms)
    : multiplier_(multiplier)
    , tick_seconds_(tick_ms / 1000.0)
{
    // Average = calm rate x time-weighted regime factor + what bursts add.
    const double burst_share = BURSTS_PER_HOUR / 3600.0 * MEAN_BURST_SECONDS
        * (BURST_LOW_PER_SECOND + BURST_HIGH_PER_SECOND) / 2.0;
    const double regime_factor
        = (CALM_MINUTES + BUSY_FACTOR * BUSY_MINUTES) / (CALM_MINUTES + BUSY_MINUTES);
    // What bursts add on average is taken out first, so calm, busy and burst launches together
    // meet the daily figure. If bursts alone exceed it, the calm rate is 0.
    const double base = new_tokens_per_day / SECONDS_PER_DAY - burst_share;
    calm_rate_ = base > 0.0 ? base / regime_factor : 0.0;
}

void MarketRhythm::change_stretch(RandomSource& random)
{
    busy_ = !busy_;
    const double minutes = busy_ ? BUSY_MINUTES : CALM_MINUTES;
    stretch_ticks_left_ = random.exponential(minutes * 60.0 / tick_seconds_);
}

int MarketRhythm::new_tokens_in_next_tick(RandomSource& random)
{
    if (--stretch_ticks_left_ <= 0.0)
        change_stretch(random);
    if (burst_ticks_left_ == 0 && random.chance(BURSTS_PER_HOUR / 3600.0 * tick_seconds_)) {
        const int ticks_per_second = int(std::lround(1.0 / tick_seconds_));
        burst_ticks_left_ = int(random.between(2, 6)) * ticks_per_second;
        burst_per_second_ = int(random.between(BURST_LOW_PER_SECOND, BURST_HIGH_PER_SECOND));
        burst_tick_ = 0;
    }
    if (burst_ticks_left_ > 0) {
        // Spread the second's launches evenly over its ticks.
        --burst_ticks_left_;
        const double per_tick = burst_per_second_ * multiplier_ * tick_seconds_;
        // Differences of a running floor lose nothing to rounding: 2.5 a tick gives 2, 3, 2, 3 and
        // so on, 25 over ten ticks. The 1e-9 keeps a product just below a whole number from being
        // floored one too low.
        const int launched = int(std::floor((burst_tick_ + 1) * per_tick + 1e-9))
            - int(std::floor(burst_tick_ * per_tick + 1e-9));
        ++burst_tick_;
        return launched;
    }
    const double rate = calm_rate_ * (busy_ ? BUSY_FACTOR : 1.0) * multiplier_;
    return random.poisson(rate * tick_seconds_);
}

double MarketRhythm::activity() const
{
    // Dividing by the time-weighted mean makes the activity average 1 over calm and busy
    // stretches; bursts add to that. The multiplier is left out because the model applies it
    // itself.
    const double average
        = (CALM_MINUTES + BUSY_FACTOR * BUSY_MINUTES) / (CALM_MINUTES + BUSY_MINUTES);
    return (busy_ ? BUSY_FACTOR : 1.0) / average * (bursting() ? 1.5 : 1.0);
}

}  // namespace market
