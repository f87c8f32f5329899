#pragma once

// What the ranking table shows, as data: the ordered rows with their marks.
// Working the rows out consumes the one-shot annotations of the pool's
// records and starts the flashes, through the store's calls for them, so
// this is the one place that writes display annotations.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "tokens/ranked_candidates.h"
#include "tokens/token_store.h"

namespace monitor {

// How long a row flashes after its token enters the table.
inline constexpr double FLASH_SECONDS = 3.0;

enum class PriceMark {
    None,  // "unchanged", absent, or no pool record
    Up,
    Down,
    Other,  // any other state: consumed like a move, drawn plain
};

struct RankingMarks {
    bool is_newly_listed = false;
    bool is_flashing = false;
    bool is_search_result = false;
    PriceMark price = PriceMark::None;
    bool buys_shown = false;

    bool price_changed() const { return price != PriceMark::None; }
    bool operator==(const RankingMarks&) const = default;
};

struct RankingRow {
    TokenRecord record;  // supplies every cell
    std::shared_ptr<const CompactRecord> pool_record;  // the pool's record of `address`, or none
    std::string address;  // the record's contractAddress as text
    RankingMarks marks;
    // An annotation of the pool record that could not be read counts as
    // absent; its message is kept for the refresh's report, in the order the
    // row meets it: the flash deadline before the cells, buys after the price.
    std::optional<std::string> flash_error;
    std::optional<std::string> buy_error;
};

struct RankingRows {
    std::vector<RankingRow> rows;
    // The first score that the sort could not read (it counted as 0).
    std::optional<std::string> sort_error;
    // Addresses of `rows`: the next refresh's `seen_on_right_table`.
    std::unordered_set<std::string> display_set;
};

// The candidates stably sorted by score (ties keep the map's order), cut to
// MAX_RANK_TOKENS_DISPLAY, the pinned record on top in place of its own row.
// For each row: a token not in `seen_on_right_table` starts a flash in its
// pool record; the row flashes while `now` is before the deadline; a price
// move and new buys are marked and consumed. While the store's ranking is
// filtered, only the candidates that pass its rule are ranked; the pinned
// record stays on top anyway.
RankingRows compute_ranking_rows(
    TokenStore& store, const std::unordered_set<std::string>& seen_on_right_table, double now);

// The rows `shown` again, in their order, for a table held still under the
// pointer: the same tokens with their current values, each marked from its
// pool record as above (none is newly listed). `pinned_on_top` says whether
// the first row is the pinned record. Fewer rows than the table shows are
// followed by the ranking's next tokens not among them, newly listed as
// `seen_on_right_table` says, up to the table's rows.
RankingRows held_ranking_rows(TokenStore& store, const std::vector<TokenRecord>& shown,
    bool pinned_on_top, const std::unordered_set<std::string>& seen_on_right_table, double now);

// The ordered records alone, without marks and without writing anything.
std::vector<TokenRecord> ranked_records(
    const TokenStore& store, std::optional<std::string>* sort_error = nullptr);

// The address text of a record: its contractAddress string, empty when
// absent or null, the text form of any other value.
std::string address_text(const FieldValue& record);

}  // namespace monitor
