#include "tokens/token_history.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "tokens/token_keys.h"
#include "tokens/token_values.h"

namespace monitor {

namespace {

constexpr double NO_VALUE = std::numeric_limits<double>::quiet_NaN();

struct SampledKey {
    SampleField field;
    std::string_view key;
};

constexpr SampledKey SAMPLED_KEYS[] = {
    { SampleField::price, PRICE_KEY },
    { SampleField::market_cap, MARKET_CAP_KEY },
    { SampleField::liquidity, LIQUIDITY_KEY },
    { SampleField::holders, HOLDERS_KEY },
    { SampleField::buys, COUNT_BUY_KEY },
    { SampleField::sells, COUNT_SELL_KEY },
    { SampleField::top10_share, TOP10_SHARE_KEY },
    { SampleField::insider_share, INSIDER_SHARE_KEY },
    { SampleField::sniper_share, SNIPER_SHARE_KEY },
};

double readable_figure(const FieldValue& value)
{
    try {
        return coerce_float(value);
    } catch (const ConversionError&) {
        return NO_VALUE;
    }
}

bool same_value(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

constexpr std::size_t index_of(SampleField field)
{
    return static_cast<std::size_t>(field);
}

// Marks the first lowest and the first highest of every figure among the
// first `count` samples.
void mark_extremes(
    const std::vector<TokenSample>& samples, std::size_t count, std::vector<bool>& kept)
{
    for (std::size_t f = 0; f < SAMPLE_FIELD_COUNT; ++f) {
        const auto field = static_cast<SampleField>(f);
        std::size_t lowest = count;
        std::size_t highest = count;
        for (std::size_t i = 0; i < count; ++i) {
            const double value = samples[i].value(field);
            if (std::isnan(value))
                continue;
            if (lowest == count || value < samples[lowest].value(field))
                lowest = i;
            if (highest == count || value > samples[highest].value(field))
                highest = i;
        }
        if (lowest < count)
            kept[lowest] = true;
        if (highest < count)
            kept[highest] = true;
    }
}

}  // namespace

double TokenSample::value(SampleField field) const
{
    if (field == SampleField::price)
        return price;
    return others[index_of(field) - 1];
}

void TokenSample::set(SampleField field, double value)
{
    if (field == SampleField::price)
        price = value;
    else
        others[index_of(field) - 1] = static_cast<float>(value);
}

bool TokenSample::same_figures(const TokenSample& other) const
{
    for (std::size_t f = 0; f < SAMPLE_FIELD_COUNT; ++f) {
        const auto field = static_cast<SampleField>(f);
        if (!same_value(value(field), other.value(field)))
            return false;
    }
    return true;
}

// One pass over the record's members instead of a lookup per figure: a
// lookup hashes the key's name, and a sample reads nine of them.
TokenSample sample_of(const CompactRecord& record, double score, double time)
{
    TokenSample sample;
    sample.time = time;
    for (const SampledKey& sampled : SAMPLED_KEYS)
        sample.set(sampled.field, NO_VALUE);
    record.for_each([&](std::string_view key, const FieldValue& value) {
        for (const SampledKey& sampled : SAMPLED_KEYS) {
            if (key == sampled.key) {
                sample.set(sampled.field, readable_figure(value));
                return;
            }
        }
    });
    sample.set(SampleField::score, score);
    return sample;
}

// The newer half stays whole, so an extreme of the whole series is either
// there or the older half's own extreme: looking at the older half is enough.
void thin_older_half(std::vector<TokenSample>& samples)
{
    const std::size_t older = samples.size() / 2;
    std::vector<bool> kept(older, false);
    mark_extremes(samples, older, kept);
    std::size_t written = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const bool keep = i >= older || i % 2 == 0 || kept[i];
        if (keep)
            samples[written++] = samples[i];
    }
    samples.resize(written);
}

bool TokenSeries::add(const TokenSample& sample)
{
    if (!samples_.empty() && samples_.back().same_figures(sample))
        return false;
    if (samples_.size() >= MAX_SAMPLES)
        thin_older_half(samples_);
    if (samples_.capacity() == 0)
        samples_.reserve(8);
    samples_.push_back(sample);
    ++revision_;
    return true;
}

std::shared_ptr<TokenSeries> TokenHistory::track(
    std::string_view address, const CompactRecord& record, double score, double now)
{
    if (const auto known = series_.find(address); known != series_.end())
        return known->second;
    make_room();
    auto series = std::make_shared<TokenSeries>();
    series->add(sample_of(record, score, now));
    series_.emplace(std::string(address), series);
    return series;
}

void TokenHistory::sample(
    std::string_view address, const CompactRecord& record, double score, double now)
{
    if (series_.empty())
        return;
    const auto known = series_.find(address);
    if (known != series_.end())
        known->second->add(sample_of(record, score, now));
}

void TokenHistory::forget(std::string_view address)
{
    if (const auto known = series_.find(address); known != series_.end())
        series_.erase(known);
}

std::shared_ptr<const TokenSeries> TokenHistory::find(std::string_view address) const
{
    const auto known = series_.find(address);
    return known == series_.end() ? nullptr : known->second;
}

std::size_t TokenHistory::allocated_bytes() const
{
    std::size_t bytes = series_.bucket_count() * sizeof(void*);
    for (const auto& [address, series] : series_) {
        bytes += sizeof(SeriesMap::value_type) + sizeof(TokenSeries) + address.capacity();
        bytes += series->samples().capacity() * sizeof(TokenSample);
    }
    return bytes;
}

// The scan runs only when a new token is tracked at the bound, a few times a
// second at most, over a thousand entries.
void TokenHistory::make_room()
{
    if (series_.size() < max_series_)
        return;
    auto stalest = series_.end();
    for (auto entry = series_.begin(); entry != series_.end(); ++entry) {
        if (entry->second->watched())
            continue;
        if (stalest == series_.end()
            || entry->second->samples().back().time < stalest->second->samples().back().time)
            stalest = entry;
    }
    if (stalest != series_.end())
        series_.erase(stalest);
}

HistoryWatch::HistoryWatch(std::shared_ptr<TokenSeries> series)
    : series_(std::move(series))
{
    if (series_)
        ++series_->watchers_;
}

HistoryWatch::~HistoryWatch()
{
    release();
}

HistoryWatch::HistoryWatch(HistoryWatch&& other) noexcept
    : series_(std::move(other.series_))
{
}

HistoryWatch& HistoryWatch::operator=(HistoryWatch&& other) noexcept
{
    if (this != &other) {
        release();
        series_ = std::move(other.series_);
    }
    return *this;
}

void HistoryWatch::release()
{
    if (series_)
        --series_->watchers_;
    series_.reset();
}

}  // namespace monitor
