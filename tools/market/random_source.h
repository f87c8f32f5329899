#pragma once

#include <cmath>
#include <cstdint>
#include <random>

namespace market {

// Every random draw of the market goes through here. std::mt19937_64's output
// is fixed by the C++ standard and the distributions below are written out,
// so one seed gives the same market, byte for byte, on every build.
class RandomSource {
public:
    explicit RandomSource(std::uint64_t seed)
        : engine_(seed)
    {
    }

    // In [0, 1).
    double uniform() { return double(engine_() >> 11) * 0x1.0p-53; }
    double uniform(double low, double high) { return low + uniform() * (high - low); }
    // In [low, high], both included.
    std::int64_t between(std::int64_t low, std::int64_t high)
    {
        return low + std::int64_t(engine_() % std::uint64_t(high - low + 1));
    }
    bool chance(double probability) { return uniform() < probability; }
    double exponential(double mean) { return -mean * std::log(1.0 - uniform()); }
    // Standard normal, Box-Muller.
    double normal()
    {
        const double u = 1.0 - uniform();
        const double v = uniform();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
    }
    // Knuth's method; the market only asks for small means.
    int poisson(double mean)
    {
        if (mean <= 0.0)
            return 0;
        const double limit = std::exp(-mean);
        int count = 0;
        for (double product = uniform(); product > limit; product *= uniform())
            ++count;
        return count;
    }

private:
    std::mt19937_64 engine_;
};

}  // namespace market
