#include "tokens/tracked_tokens.h"

#include <cmath>
#include <limits>
#include <string>

#include "tokens/token_keys.h"
#include "tokens/token_score.h"
#include "tokens/token_store.h"
#include "tokens/token_values.h"

namespace monitor {

namespace {

double score_or_nan(const CompactRecord& record)
{
    try {
        return compute_token_score_100(record);
    } catch (const ConversionError&) {
        return std::numeric_limits<double>::quiet_NaN();
    }
}

}  // namespace

std::shared_ptr<TokenSeries> track_pooled_token(
    TokenStore& store, std::string_view address, double now)
{
    const auto& pool = store.all_tokens_pool();
    const auto entry = pool.find(std::string(address));
    if (entry == pool.end())
        return nullptr;
    const CompactRecord& record = *entry->second;
    return store.history().track(entry->first, record, score_or_nan(record), now);
}

HistoryWatch watch_pooled_token(TokenStore& store, std::string_view address, double now)
{
    return HistoryWatch(track_pooled_token(store, address, now));
}

void track_shown_tokens(TokenStore& store, const std::vector<TokenRecord>& shown, double now)
{
    for (const TokenRecord& record : shown) {
        if (!record)
            continue;
        const std::optional<FieldValue> address = record->find(CONTRACT_ADDRESS_KEY);
        if (!address || !address->is_string() || store.history().tracks(address->as_text()))
            continue;
        track_pooled_token(store, address->as_text(), now);
    }
}

bool watch_token(TokenStore& store, const std::string& address, double now)
{
    const auto pooled = store.all_tokens_pool().find(address);
    if (pooled == store.all_tokens_pool().end() || store.watchlist().contains(address))
        return false;
    const FieldValue record(*pooled->second);
    const std::optional<TokenStage> stage = pooled->second.stage.current();
    return store.watchlist().add(
        address, record, stage, watch_pooled_token(store, address, now), now);
}

void watch_arrived_tokens(TokenStore& store, double now)
{
    if (store.watchlist().expected().empty())
        return;
    for (const std::string& address : store.watchlist().take_expected()) {
        if (!watch_token(store, address, now))
            store.watchlist().expect(address);
    }
}

}  // namespace monitor
