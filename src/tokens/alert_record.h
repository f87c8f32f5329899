#pragma once

// Every token an alert named or counted, and what became of it since: kept
// as the token's updates are written, so that reading it costs nothing per
// second and following it costs one lookup per update.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "record/field_value.h"
#include "tokens/token_marks.h"
#include "tokens/token_stage.h"

namespace monitor {

// How a token came into an alert.
enum class AlertKind : std::uint8_t {
    named,  // a line of the notification
    counted,  // only in its title's count
    short_lived,  // passed, and no longer did when the alert went out
    watched_filling,  // a watched token's 即将打满 alert
    watched_filled,  // a watched token's 已打满 alert
};

inline constexpr double NO_FIGURE = std::numeric_limits<double>::quiet_NaN();

struct AlertRecordEntry {
    double alerted_at = 0.0;
    AlertKind kind = AlertKind::named;
    std::string address;
    // As received, cut to NAME_BYTES: the record's size never depends on a token.
    std::string name;
    std::string symbol;
    // The figures at the alert, NaN where the record could not be read.
    double score = NO_FIGURE;
    double market_cap = NO_FIGURE;
    double liquidity = NO_FIGURE;
    double holders = NO_FIGURE;
    double progress = NO_FIGURE;
    std::vector<TokenMark> marks;  // riskiest first
    // Since the alert, kept as updates are written.
    std::optional<TokenStage> stage;
    double peak_market_cap = NO_FIGURE;
    std::optional<double> filled_at;

    static constexpr std::size_t NAME_BYTES = 256;

    // The peak over the market cap at the alert; NaN unless both are known
    // and the one at the alert is above 0.
    double peak_multiple() const;
    // From the alert to the fill; 0 for a token already full when alerted.
    std::optional<double> seconds_to_fill() const;
};

class AlertRecord {
public:
    static constexpr std::size_t MAX_ENTRIES = 1000;

    // A new entry, newest first, with the figures `record` holds now and
    // its marks of now; the oldest goes beyond MAX_ENTRIES.
    void add(AlertKind kind, const std::string& address, const FieldValue& record,
        std::optional<TokenStage> stage, double now, std::vector<TokenMark> marks = {});

    // A write of `address`'s record: every entry of it takes the stage, the
    // peak market cap and the fill. Nothing for a token the record lacks.
    void follow(const std::string& address, const FieldValue& record,
        std::optional<TokenStage> stage, double now)
    {
        if (!index_.empty())
            follow_entries(address, record, stage, now);
    }

    std::size_t size() const { return entries_.size(); }
    // How many addresses the entries name: never more than the entries.
    std::size_t indexed_addresses() const { return index_.size(); }
    bool empty() const { return entries_.empty(); }
    // 0 is the newest.
    const AlertRecordEntry& newest(std::size_t position) const
    {
        return entries_[entries_.size() - 1 - position];
    }
    // Moves with every added entry and every changed outcome: a view redraws
    // only when it moved.
    std::uint64_t version() const { return version_; }
    // How many entries were ever added: with size() a view tells new rows
    // from changed ones.
    std::uint64_t added() const { return first_sequence_ + entries_.size(); }

private:
    void follow_entries(const std::string& address, const FieldValue& record,
        std::optional<TokenStage> stage, double now);
    void drop_oldest();
    static bool take_outcome(
        AlertRecordEntry& entry, double market_cap, std::optional<TokenStage> stage, double now);

    // Oldest first; entry `s` (counted from the first ever added) sits at
    // s - first_sequence_.
    std::deque<AlertRecordEntry> entries_;
    std::uint64_t first_sequence_ = 0;
    // The sequences of each address's entries, oldest first.
    std::unordered_map<std::string, std::vector<std::uint64_t>> index_;
    std::uint64_t version_ = 0;
};

}  // namespace monitor
