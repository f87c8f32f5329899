#include "market_model.h"

#include "bad_records.h"
#include "stream/market_protocol.h"
#include "token_trading.h"

#include <algorithm>

namespace market {

namespace protocol = monitor::market_protocol;

namespace {

constexpr double FADED_VITALITY = 0.02;  // a token this quiet has died
constexpr int PICK_ATTEMPTS = 24;
constexpr std::int64_t WEEK_MS = 7LL * 24 * 3600 * 1000;

}  // namespace

MarketModel::MarketModel(std::uint64_t seed, MarketRates rates, std::int64_t start_ms)
    : random_(seed)
    , side_random_(seed ^ 0x9e3779b97f4a7c15ULL)
    , rates_(rates)
    , rhythm_(rates.new_tokens_per_day, rates.multiplier, TICK_MS)
    , now_ms_(start_ms)
{
}

// Runs whole ticks and rounds up: 250 ms takes three ticks of 100 ms.
void MarketModel::run_quietly(std::int64_t duration_ms)
{
    for (std::int64_t elapsed = 0; elapsed < duration_ms; elapsed += TICK_MS)
        advance_tick(false);
}

std::vector<MarketMessage> MarketModel::advance_tick(bool with_text)
{
    now_ms_ += TICK_MS;
    ++ticks_;
    std::vector<MarketMessage> messages;

    MarketMessage launched;
    launched.new_tokens = true;
    const nlohmann::json fresh
        = launch_tokens(rhythm_.new_tokens_in_next_tick(random_), launched.addresses);
    // The envelope draws from the market's source whether it is written or not.
    if (!fresh.empty()) {
        launched.text = envelope(random_, protocol::NEW_TOKENS_STREAM, fresh, with_text);
        messages.push_back(std::move(launched));
    }

    // With the default rates and an activity of 1, this is 40 × 1 × 1 × 0.1 = 4 updates a tick.
    const double expected_updates
        = rates_.updates_per_second * rates_.multiplier * rhythm_.activity() * (TICK_MS / 1000.0);
    MarketMessage traded;
    const nlohmann::json updates
        = trade_tokens(random_.poisson(expected_updates), traded.addresses, with_text);
    // Tests the addresses, not the batch: in a quiet run the batch stays empty although tokens
    // traded, and the envelope must still make its random draw.
    if (!traded.addresses.empty()) {
        traded.text = envelope(random_, protocol::UPDATE_TOKENS_STREAM, updates, with_text);
        messages.push_back(std::move(traded));
    }

    if (ticks_ % 10 == 0)
        bury_the_faded();
    return messages;
}

nlohmann::json MarketModel::launch_tokens(int how_many, std::vector<std::string>& addresses)
{
    nlohmann::json batch = nlohmann::json::array();
    for (int i = 0; i < how_many; ++i) {
        live_.push_back(factory_.launch(random_, now_ms_));
        ++launched_;
        addresses.push_back(live_.back().address());
        // The batch gets a copy, so trades later in the same tick do not alter the announced
        // record.
        batch.push_back(live_.back().record);
    }
    // Beyond the cap the oldest tokens leave, however active they still are.
    while (live_.size() > MAX_LIVE_TOKENS)
        live_.pop_front();
    return batch;
}

// Unheard trades write no update: the warm-up at a stress rate is millions.
nlohmann::json MarketModel::trade_tokens(
    int how_many, std::vector<std::string>& addresses, bool with_text)
{
    nlohmann::json batch = nlohmann::json::array();
    for (int i = 0; i < how_many; ++i) {
        LiveToken* token = pick_trading_token();
        if (token == nullptr)
            break;
        if (with_text)
            batch.push_back(trade(*token, random_, now_ms_, rates_.full_record_updates));
        else
            trade_quietly(*token, random_, now_ms_);
        addresses.push_back(token->address());
    }
    return batch;
}

// A live token, chosen in proportion to how much it still trades.
LiveToken* MarketModel::pick_trading_token()
{
    if (live_.empty())
        return nullptr;
    for (int attempt = 0; attempt < PICK_ATTEMPTS; ++attempt) {
        // A uniform pick is kept with a probability equal to its vitality, so a token at 0.5
        // trades half as often as a fresh one, without summing weights over the market.
        LiveToken& token = live_[std::size_t(random_.between(0, std::int64_t(live_.size()) - 1))];
        if (!token.finished && random_.uniform() < token.vitality(now_ms_))
            return &token;
    }
    return nullptr;
}

// Finished tokens go quiet and faded ones die: neither trades again.
void MarketModel::bury_the_faded()
{
    const auto gone = [this](const LiveToken& token) {
        return token.finished || token.vitality(now_ms_) < FADED_VITALITY;
    };
    // remove_if keeps the order of the remaining tokens, so the deque stays in launch order.
    live_.erase(std::remove_if(live_.begin(), live_.end(), gone), live_.end());
}

std::string MarketModel::envelope(
    RandomSource& random, const char* stream, nlohmann::json batch, bool with_text)
{
    // The service names the stream in "stream" or in "c"; the client reads both.
    const char* name_key = random.chance(0.5) ? protocol::STREAM_KEY : protocol::CHANNEL_KEY;
    if (!with_text)
        return {};
    nlohmann::json message = nlohmann::json::object();
    message[name_key] = stream;
    message[protocol::DATA_KEY] = std::move(batch);
    return message.dump();
}

// Launched over the past week and long quiet; made afresh for each
// subscriber from the side source, and kept by nobody but the subscriber.
std::vector<MarketMessage> MarketModel::week_old_snapshot()
{
    std::vector<MarketMessage> messages;
    for (std::size_t start = 0; start < rates_.week_old_tokens; start += SNAPSHOT_BATCH) {
        MarketMessage message;
        message.new_tokens = true;
        nlohmann::json batch = nlohmann::json::array();
        for (std::size_t i = start; i < std::min(rates_.week_old_tokens, start + SNAPSHOT_BATCH);
             ++i) {
            LiveToken token
                = factory_.launch(side_random_, now_ms_ - side_random_.between(0, WEEK_MS));
            message.addresses.push_back(token.address());
            batch.push_back(std::move(token.record));
        }
        message.text = envelope(side_random_, protocol::NEW_TOKENS_STREAM, std::move(batch));
        messages.push_back(std::move(message));
    }
    return messages;
}

std::vector<MarketMessage> MarketModel::snapshot(std::size_t how_many)
{
    std::vector<MarketMessage> messages = week_old_snapshot();
    const std::size_t first = live_.size() > how_many ? live_.size() - how_many : 0;
    for (std::size_t start = first; start < live_.size(); start += SNAPSHOT_BATCH) {
        MarketMessage message;
        message.new_tokens = true;
        nlohmann::json batch = nlohmann::json::array();
        for (std::size_t i = start; i < std::min(live_.size(), start + SNAPSHOT_BATCH); ++i) {
            bring_record_up_to_date(live_[i]);
            batch.push_back(live_[i].record);
            message.addresses.push_back(live_[i].address());
        }
        message.text = envelope(side_random_, protocol::NEW_TOKENS_STREAM, std::move(batch));
        messages.push_back(std::move(message));
    }
    return messages;
}

MarketMessage MarketModel::bad_records_message()
{
    MarketMessage message;
    message.new_tokens = true;
    nlohmann::json batch = nlohmann::json::array();
    // The number is cast to the enum, so BadRecord must stay numbered from 0 without gaps and
    // match BAD_RECORD_KINDS.
    for (int kind = 0; kind < BAD_RECORD_KINDS; ++kind) {
        // A well-formed newcomer between the bad ones: it must get through.
        LiveToken good = factory_.launch(side_random_, now_ms_);
        // The address is read out of the record, so it has to be taken before the record is moved
        // away. This newcomer never joins live_ and gets no updates.
        message.addresses.push_back(good.address());
        batch.push_back(std::move(good.record));
        batch.push_back(make_bad_record(BadRecord(kind), side_random_, now_ms_));
        ++message.bad_records;
    }
    message.text = envelope(side_random_, protocol::NEW_TOKENS_STREAM, std::move(batch));
    return message;
}

MarketMessage MarketModel::oversized_message(std::size_t at_least_bytes)
{
    LiveToken token = factory_.launch(side_random_, now_ms_);
    // The padding alone has the requested size; the other fields and the envelope come on top.
    token.record["narrativeText"]["en"] = std::string(at_least_bytes, 'x');
    MarketMessage message;
    message.new_tokens = true;
    message.text = envelope(side_random_, protocol::NEW_TOKENS_STREAM,
        nlohmann::json::array({ std::move(token.record) }));
    return message;
}

}  // namespace market
