#pragma once

// What a token's charts draw: its figures over time, one sample each time an
// update moves one of them, kept only for the tokens a trader looks at.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "record/compact_record.h"

namespace monitor {

// The figures a sample holds, in the order of TokenSample::figures.
enum class SampleField : std::uint8_t {
    price,
    market_cap,
    liquidity,
    holders,
    buys,
    sells,
    top10_share,
    insider_share,
    sniper_share,
    score,
};
inline constexpr std::size_t SAMPLE_FIELD_COUNT = 10;

// One moment of a token. The price keeps a double (meme prices span many
// decades); the rest are charted and fit a float. A figure the record does
// not hold, or holds in a form that cannot be read, is NaN.
struct TokenSample {
    double time = 0.0;  // the store's time, seconds since the epoch
    double price = 0.0;
    std::array<float, SAMPLE_FIELD_COUNT - 1> others {};

    double value(SampleField field) const;
    void set(SampleField field, double value);
    // Whether every figure equals the other's (NaN equals NaN); time aside.
    bool same_figures(const TokenSample& other) const;
};

// The figures of `record` at `time`, with `score` as computed for it.
TokenSample sample_of(const CompactRecord& record, double score, double time);

// A token's samples, oldest first, bounded: when full, the older half keeps
// every other sample, besides its first sample and each figure's lowest and
// highest (so a chart never loses the start or a peak).
class TokenSeries {
public:
    static constexpr std::size_t MAX_SAMPLES = 512;

    const std::vector<TokenSample>& samples() const { return samples_; }
    // Grows with every change, so a chart redraws only when it moved.
    std::uint64_t revision() const { return revision_; }

    // Appends `sample` when a figure differs from the last one; true if added.
    bool add(const TokenSample& sample);

    // Whether a window shows the series (a HistoryWatch holds it); a watched
    // series is never given up for room.
    bool watched() const { return watchers_ > 0; }

private:
    friend class HistoryWatch;

    std::vector<TokenSample> samples_;
    std::uint64_t revision_ = 0;
    int watchers_ = 0;
};

// A window's hold on a token's series: the series counts as watched exactly
// as long as a watch on it lives. An empty watch holds nothing.
class HistoryWatch {
public:
    HistoryWatch() = default;
    explicit HistoryWatch(std::shared_ptr<TokenSeries> series);
    ~HistoryWatch();
    HistoryWatch(HistoryWatch&& other) noexcept;
    HistoryWatch& operator=(HistoryWatch&& other) noexcept;
    HistoryWatch(const HistoryWatch&) = delete;
    HistoryWatch& operator=(const HistoryWatch&) = delete;

    const TokenSeries* series() const { return series_.get(); }
    explicit operator bool() const { return series_ != nullptr; }

private:
    void release();

    std::shared_ptr<TokenSeries> series_;
};

// Halves the resolution of the older half of `samples` in place (see
// TokenSeries); exposed for its tests.
void thin_older_half(std::vector<TokenSample>& samples);

// The series of the tracked tokens by address. A token is tracked from the
// first time it is asked for (a ranked row shown, a detail window opened)
// until the pool drops it. At most `max_series` are kept: past that, the
// unwatched series that moved longest ago makes room.
class TokenHistory {
public:
    static constexpr std::size_t MAX_TRACKED_TOKENS = 1024;

    explicit TokenHistory(std::size_t max_series = MAX_TRACKED_TOKENS)
        : max_series_(max_series)
    {
    }

    // The token's series, started with its current figures if it had none.
    std::shared_ptr<TokenSeries> track(
        std::string_view address, const CompactRecord& record, double score, double now);
    // Adds a sample to a tracked token's series; anything else costs a lookup.
    void sample(std::string_view address, const CompactRecord& record, double score, double now);
    void forget(std::string_view address);

    std::shared_ptr<const TokenSeries> find(std::string_view address) const;
    bool tracks(std::string_view address) const { return series_.contains(address); }
    std::size_t size() const { return series_.size(); }
    // Heap bytes of the samples and the map, for the benchmarks.
    std::size_t allocated_bytes() const;

private:
    struct AddressHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view address) const
        {
            return std::hash<std::string_view> {}(address);
        }
    };
    using SeriesMap = std::unordered_map<std::string, std::shared_ptr<TokenSeries>, AddressHash,
        std::equal_to<>>;

    void make_room();

    std::size_t max_series_;
    SeriesMap series_;
};

}  // namespace monitor
