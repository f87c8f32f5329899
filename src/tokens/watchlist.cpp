#include "tokens/watchlist.h"

#include <algorithm>
#include <utility>

#include "tokens/token_keys.h"
#include "tokens/token_values.h"

namespace monitor {

namespace {

const nlohmann::json ZERO = 0;

double market_cap_of(const FieldValue& record)
{
    try {
        return coerce_float(field_or(record, MARKET_CAP_KEY, ZERO));
    } catch (const ConversionError&) {
        return std::numeric_limits<double>::quiet_NaN();
    }
}

}  // namespace

bool Watchlist::add(const std::string& address, const FieldValue& record,
    std::optional<TokenStage> stage, HistoryWatch history, double now)
{
    if (tokens_.size() >= MAX_WATCHED || places_.contains(address))
        return false;
    WatchedToken& token = tokens_.emplace_back();
    token.address = address;
    token.added_at = now;
    token.market_cap_at_add = market_cap_of(record);
    token.history = std::move(history);
    mark_reached(token, stage);
    places_.emplace(address, tokens_.size() - 1);
    return true;
}

bool Watchlist::remove(std::string_view address)
{
    const auto found = places_.find(std::string(address));
    if (found == places_.end())
        return std::erase(expected_, std::string(address)) > 0;
    const std::size_t place = found->second;
    places_.erase(found);
    tokens_.erase(tokens_.begin() + static_cast<std::ptrdiff_t>(place));
    for (std::size_t i = place; i < tokens_.size(); ++i)
        places_[tokens_[i].address] = i;
    std::erase_if(notes_, [&](const StageNote& note) { return note.address == address; });
    std::erase(expected_, std::string(address));
    return true;
}

void Watchlist::expect(const std::string& address)
{
    if (tokens_.size() + expected_.size() >= MAX_WATCHED || places_.contains(address)
        || std::find(expected_.begin(), expected_.end(), address) != expected_.end())
        return;
    expected_.push_back(address);
}

std::vector<std::string> Watchlist::addresses() const
{
    std::vector<std::string> all;
    for (const WatchedToken& token : tokens_)
        all.push_back(token.address);
    all.insert(all.end(), expected_.begin(), expected_.end());
    return all;
}

const WatchedToken* Watchlist::find(std::string_view address) const
{
    const auto found = places_.find(std::string(address));
    return found == places_.end() ? nullptr : &tokens_[found->second];
}

// A token at 已打满 has passed 即将打满 too: a token that jumps straight to
// full gets one note, the fill.
void Watchlist::mark_reached(WatchedToken& token, std::optional<TokenStage> stage)
{
    if (stage == TokenStage::filling)
        token.filling_noted = true;
    if (stage == TokenStage::filled)
        token.filling_noted = token.filled_noted = true;
}

void Watchlist::follow_token(
    const std::string& address, std::optional<TokenStage> stage, double now)
{
    const auto found = places_.find(address);
    if (found == places_.end() || !stage || *stage == TokenStage::fresh)
        return;
    WatchedToken& token = tokens_[found->second];
    const bool fill_is_news = *stage == TokenStage::filled && !token.filled_noted;
    const bool filling_is_news = *stage == TokenStage::filling && !token.filling_noted;
    mark_reached(token, stage);
    if (fill_is_news)
        notes_.push_back({ address, TokenStage::filled, now });
    else if (filling_is_news)
        notes_.push_back({ address, TokenStage::filling, now });
}

}  // namespace monitor
