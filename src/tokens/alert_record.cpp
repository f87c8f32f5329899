#include "tokens/alert_record.h"

#include <cmath>

#include "tokens/token_keys.h"
#include "tokens/token_values.h"

namespace monitor {

namespace {

const nlohmann::json ZERO = 0;
const nlohmann::json ABSENT = nullptr;

// A figure by the value rules; NaN where it cannot be read.
double figure(const FieldValue& record, std::string_view key)
{
    try {
        return coerce_float(field_or(record, key, ZERO));
    } catch (const ConversionError&) {
        return NO_FIGURE;
    }
}

// At most `limit` bytes, never splitting a UTF-8 sequence.
std::string cut_text(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return std::string(text);
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end));
}

std::string text_of(const FieldValue& record, std::string_view key)
{
    const FieldValue value = field_or(record, key, ABSENT);
    if (value.is_null())
        return {};
    return cut_text(value.is_string() ? std::string(value.as_text()) : text_form(value),
        AlertRecordEntry::NAME_BYTES);
}

}  // namespace

double AlertRecordEntry::peak_multiple() const
{
    if (!(market_cap > 0.0) || std::isnan(peak_market_cap))
        return NO_FIGURE;
    return peak_market_cap / market_cap;
}

std::optional<double> AlertRecordEntry::seconds_to_fill() const
{
    if (!filled_at)
        return std::nullopt;
    return std::max(0.0, *filled_at - alerted_at);
}

void AlertRecord::add(AlertKind kind, const std::string& address, const FieldValue& record,
    std::optional<TokenStage> stage, double now, std::vector<TokenMark> marks)
{
    AlertRecordEntry& entry = entries_.emplace_back();
    entry.alerted_at = now;
    entry.kind = kind;
    entry.address = cut_text(address, AlertRecordEntry::NAME_BYTES);
    entry.name = text_of(record, NAME_KEY);
    entry.symbol = text_of(record, SYMBOL_KEY);
    entry.score = figure(record, SCORE_KEY);
    entry.market_cap = figure(record, MARKET_CAP_KEY);
    entry.liquidity = figure(record, LIQUIDITY_KEY);
    entry.holders = figure(record, HOLDERS_KEY);
    entry.progress = figure(record, PROGRESS_KEY);
    entry.marks = std::move(marks);
    take_outcome(entry, entry.market_cap, stage, now);
    index_[entry.address].push_back(first_sequence_ + entries_.size() - 1);
    ++version_;
    if (entries_.size() > MAX_ENTRIES)
        drop_oldest();
}

void AlertRecord::drop_oldest()
{
    const auto found = index_.find(entries_.front().address);
    std::vector<std::uint64_t>& sequences = found->second;
    sequences.erase(sequences.begin());
    if (sequences.empty())
        index_.erase(found);
    entries_.pop_front();
    ++first_sequence_;
}

void AlertRecord::follow_entries(const std::string& address, const FieldValue& record,
    std::optional<TokenStage> stage, double now)
{
    const auto found = index_.find(address);
    if (found == index_.end())
        return;
    const double market_cap = figure(record, MARKET_CAP_KEY);
    bool changed = false;
    for (const std::uint64_t sequence : found->second)
        changed |= take_outcome(entries_[sequence - first_sequence_], market_cap, stage, now);
    if (changed)
        ++version_;
}

bool AlertRecord::take_outcome(
    AlertRecordEntry& entry, double market_cap, std::optional<TokenStage> stage, double now)
{
    bool changed = entry.stage != stage;
    entry.stage = stage;
    if (!std::isnan(market_cap)
        && (std::isnan(entry.peak_market_cap) || market_cap > entry.peak_market_cap)) {
        entry.peak_market_cap = market_cap;
        changed = true;
    }
    if (stage == TokenStage::filled && !entry.filled_at) {
        entry.filled_at = now;
        changed = true;
    }
    return changed;
}

}  // namespace monitor
