#include "tokens/ranking_rows.h"

#include <utility>

#include "tokens/token_keys.h"
#include "tokens/token_values.h"

namespace monitor {

namespace {

const nlohmann::json ABSENT = nullptr;
const nlohmann::json ZERO = 0;
const nlohmann::json UNCHANGED = std::string(PRICE_UNCHANGED);

// Reads an annotation by the ordering rule; one that cannot be read counts
// as absent and leaves its message in `error` (the first one only).
double annotation_value(
    const FieldValue& record, std::string_view key, std::optional<std::string>& error)
{
    try {
        return ordering_value(field_or(record, key, ZERO));
    } catch (const ConversionError& failure) {
        if (!error)
            error = failure.what();
        return 0.0;
    }
}

PriceMark price_mark(const FieldValue& state)
{
    if (!state.is_string())
        return PriceMark::Other;
    const std::string_view text = state.as_text();
    if (text == PRICE_UNCHANGED)
        return PriceMark::None;
    if (text == PRICE_UP)
        return PriceMark::Up;
    if (text == PRICE_DOWN)
        return PriceMark::Down;
    return PriceMark::Other;
}

// Starts the flash of a newly listed row and reads its deadline; marks and
// consumes a price move and new buys. Without a pool record nothing is read
// or written.
void mark_row(TokenStore& store, RankingRow& row, bool newly_listed, double now)
{
    row.marks.is_newly_listed = newly_listed;
    if (!row.pool_record)
        return;
    if (newly_listed)
        store.start_row_flash(row.address, now + FLASH_SECONDS);
    const CompactRecord& pool = *row.pool_record;
    row.marks.is_flashing = now < annotation_value(pool, FLASH_UNTIL_KEY, row.flash_error);

    row.marks.price = price_mark(field_or(pool, PRICE_CHANGE_STATE_KEY, UNCHANGED));
    row.marks.buys_shown = annotation_value(pool, BUY_CHANGE_KEY, row.buy_error) > 0;
    store.consume_row_marks(row.address, row.marks.price_changed(), row.marks.buys_shown);
}

std::shared_ptr<const CompactRecord> pool_record_of(
    const TokenStore& store, const std::string& address)
{
    const auto& pool = store.all_tokens_pool();
    const auto hit = pool.find(address);
    return hit != pool.end() ? std::shared_ptr<const CompactRecord>(hit->second) : nullptr;
}

// Appends the row of `record`, marked; `newly_listed` says of its address
// whether it enters the table now.
template <typename NewlyListed>
void add_row(TokenStore& store, RankingRows& result, TokenRecord record, bool on_top, double now,
    NewlyListed newly_listed)
{
    RankingRow& row = result.rows.emplace_back();
    row.address = address_text(*record);
    row.pool_record = pool_record_of(store, row.address);
    row.record = std::move(record);
    row.marks.is_search_result = on_top;
    mark_row(store, row, newly_listed(row.address), now);
    result.display_set.insert(row.address);
}

}  // namespace

std::string address_text(const FieldValue& record)
{
    const FieldValue value = field_or(record, CONTRACT_ADDRESS_KEY, ABSENT);
    if (value.is_null())
        return {};
    if (value.is_string())
        return std::string(value.as_text());
    return text_form(value);
}

std::vector<TokenRecord> ranked_records(
    const TokenStore& store, std::optional<std::string>* sort_error)
{
    const auto top = top_ranked_candidates(store.right_table_candidates(), MAX_RANK_TOKENS_DISPLAY,
        sort_error, store.ranking_filtered());
    std::vector<TokenRecord> records;
    records.reserve(top.size() + 1);
    const TokenRecord& pinned = store.search_result_token();
    const FieldValue pinned_address
        = pinned ? field_or(*pinned, CONTRACT_ADDRESS_KEY, ABSENT) : FieldValue();
    if (pinned)
        records.push_back(pinned);
    for (const auto* entry : top) {
        const TokenRecord& record = entry->second;
        if (!pinned || field_or(*record, CONTRACT_ADDRESS_KEY, ABSENT) != pinned_address)
            records.push_back(record);
    }
    return records;
}

RankingRows compute_ranking_rows(
    TokenStore& store, const std::unordered_set<std::string>& seen_on_right_table, double now)
{
    RankingRows result;
    std::vector<TokenRecord> records = ranked_records(store, &result.sort_error);
    const bool pinned = static_cast<bool>(store.search_result_token());
    result.rows.reserve(records.size());
    for (TokenRecord& record : records) {
        const bool on_top = pinned && result.rows.empty();
        add_row(store, result, std::move(record), on_top, now,
            [&](const std::string& address) { return !seen_on_right_table.contains(address); });
    }
    return result;
}

RankingRows held_ranking_rows(TokenStore& store, const std::vector<TokenRecord>& shown,
    bool pinned_on_top, const std::unordered_set<std::string>& seen_on_right_table, double now)
{
    RankingRows result;
    result.rows.reserve(shown.size());
    for (const TokenRecord& record : shown) {
        const bool on_top = pinned_on_top && result.rows.empty();
        add_row(store, result, record, on_top, now, [](const std::string&) { return false; });
    }
    const std::size_t full = MAX_RANK_TOKENS_DISPLAY + (pinned_on_top ? 1 : 0);
    if (result.rows.size() >= full)
        return result;
    // A hold keeps the rows it has, never the table's empty rows.
    for (TokenRecord& record : ranked_records(store, &result.sort_error)) {
        if (result.rows.size() >= full)
            break;
        if (result.display_set.contains(address_text(*record)))
            continue;
        add_row(store, result, std::move(record), false, now,
            [&](const std::string& address) { return !seen_on_right_table.contains(address); });
    }
    return result;
}

}  // namespace monitor
