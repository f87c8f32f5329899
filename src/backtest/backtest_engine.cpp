#include "backtest/backtest_engine.h"

#include "backtest/rule_conditions.h"
#include "recording/recording_lines.h"
#include "recording/recording_reader.h"
#include "stream/bounded_message_parse.h"
#include "stream/market_protocol.h"
#include "stream/stream_route.h"
#include "tokens/alert_batcher.h"
#include "tokens/clock.h"
#include "tokens/token_keys.h"
#include "tokens/token_stage.h"
#include "tokens/token_values.h"

#include <cmath>
#include <memory>
#include <optional>
#include <unordered_map>

namespace monitor {

namespace {

// The window's refresh tick and cleanup period, in recorded seconds.
constexpr double TICK_SECONDS = 1.0;
constexpr double CLEANUP_SECONDS = 300.0;
// How far an old recording is searched for its first new token.
constexpr int START_SEARCH_LINES = 10'000;

const nlohmann::json ZERO = 0;
const nlohmann::json ABSENT = nullptr;

double number_or_nan(const FieldValue& record, std::string_view key)
{
    try {
        return coerce_float(field_or(record, key, ZERO));
    } catch (const ConversionError&) {
        return std::nan("");
    }
}

std::string text_of(const FieldValue& record, std::string_view key)
{
    const FieldValue value = field_or(record, key, ABSENT);
    return value.kind() == FieldKind::text ? std::string(value.as_text()) : text_form(value);
}

// What becomes of one token, whatever the rules say.
struct TokenFate {
    bool created_in_recording = false;
    bool exclusive = false;
    double first_seen = 0.0;
    std::optional<double> filled_at;
    double market_cap = 0.0;
    // Per rule, a bit for each condition that alone turned it away.
    std::vector<std::uint32_t> turned_away_by;
};

// One rule's own store, clock and alerts: nothing shared with another rule.
struct RuleRun {
    NamedRule rule;
    std::vector<RuleCondition> conditions;
    ManualClock clock;
    std::unique_ptr<TokenStore> store;
    std::unique_ptr<AlertBatcher> batcher;
    std::vector<AnnouncedToken> announced;
    std::unordered_map<std::string, std::size_t> announced_index;
    std::size_t known_at_start = 0;

    RuleRun(const NamedRule& named, std::size_t max_pool_tokens)
        : rule(named)
        , conditions(conditions_of(named.rule))
        , store(std::make_unique<TokenStore>(max_pool_tokens))
        , batcher(std::make_unique<AlertBatcher>(clock))
    {
        store->set_rule(named.rule);
        store->set_noting_new_passers(true);
    }
};

AnnouncedToken announcement(
    const TokenStore& store, const std::string& address, const FieldValue& record, double now)
{
    AnnouncedToken token;
    token.address = address;
    token.marks_at_alert = store.marks_of(address, record);
    token.name = text_of(record, NAME_KEY);
    token.symbol = text_of(record, SYMBOL_KEY);
    token.alert_at = now;
    token.market_cap_at_alert = number_or_nan(record, MARKET_CAP_KEY);
    token.score_at_alert = number_or_nan(record, SCORE_KEY);
    token.liquidity_at_alert = number_or_nan(record, LIQUIDITY_KEY);
    token.holders_at_alert = number_or_nan(record, HOLDERS_KEY);
    token.progress_at_alert = number_or_nan(record, PROGRESS_KEY);
    token.peak_market_cap = token.market_cap_at_alert;
    token.peak_at = now;
    return token;
}

class Backtest {
public:
    Backtest(const BacktestSetup& setup, const BacktestProgressSink& progress,
        const std::atomic<bool>* cancel)
        : setup_(setup)
        , progress_sink_(progress)
        , cancel_(cancel)
    {
        for (const NamedRule& rule : setup.rules)
            runs_.push_back(std::make_unique<RuleRun>(rule, setup.max_pool_tokens));
    }

    BacktestResult run()
    {
        result_.recordings = setup_.recordings;
        open_all();
        for (std::size_t i = 0; i < readers_.size() && !result_.cancelled; ++i)
            read_recording(i);
        finish();
        return std::move(result_);
    }

private:
    void open_all()
    {
        for (const std::string& path : setup_.recordings) {
            try {
                readers_.push_back(std::make_unique<recording::RecordingReader>(path));
            } catch (const recording::RecordingError& error) {
                throw RecordingRefused(path + ": " + error.what());
            } catch (const std::exception& error) {
                throw RecordingRefused(error.what());
            }
            progress_.bytes_total += readers_.back()->file_size();
        }
    }

    // An old recording's start: the first new token's creation time, less
    // the time into the recording at which it came.
    std::optional<double> start_from_first_creation(const std::string& path)
    {
        recording::RecordingReader reader(path);
        for (int lines = 0; lines < START_SEARCH_LINES; ++lines) {
            std::optional<recording::RecordingEntry> entry;
            try {
                entry = reader.next();
            } catch (const std::exception&) {
                continue;
            }
            if (!entry)
                break;
            if (!entry->text)
                continue;
            try {
                const nlohmann::json message
                    = parse_bounded_message(entry->text->data(), entry->text->size());
                if (!message.is_object() || route_of(message) != StreamRoute::NewTokens)
                    continue;
                for (const nlohmann::json& token : message.at(market_protocol::DATA_KEY)) {
                    const double created_ms = number_or_nan(token, CREATE_TIME_KEY);
                    if (std::isfinite(created_ms) && created_ms > 0)
                        return created_ms / 1000.0 - double(entry->at_ms) / 1000.0;
                }
            } catch (const std::exception&) {
            }
        }
        return std::nullopt;
    }

    void read_recording(std::size_t index)
    {
        const std::string& path = setup_.recordings[index];
        recording::RecordingReader& reader = *readers_[index];
        std::optional<double> start;
        std::uint64_t bytes_before = progress_.bytes_read;
        std::uint64_t reported = bytes_before;
        for (std::int64_t lines = 0;; ++lines) {
            if (cancel_ && cancel_->load(std::memory_order_relaxed)) {
                result_.cancelled = true;
                return;
            }
            std::optional<recording::RecordingEntry> entry;
            try {
                entry = reader.next();
            } catch (const recording::RecordingError& error) {
                if (lines == 0)
                    throw RecordingRefused(path + ": not a recording (line "
                        + std::to_string(error.line) + ": " + error.what() + ")");
                result_.bad_lines.push_back({ path, error.line, error.what() });
                continue;
            } catch (const std::exception& error) {
                throw RecordingRefused(error.what());
            }
            if (!entry)
                break;
            if (!start) {
                if (entry->wall_ms) {
                    start = double(*entry->wall_ms) / 1000.0;
                    continue;
                }
                start = start_from_first_creation(path);
                if (!start)
                    start = 0.0;
                result_.start_from_first_creation.push_back(path);
            }
            handle_entry(*entry, *start + double(entry->at_ms) / 1000.0);
            progress_.bytes_read = bytes_before + reader.file_bytes_read();
            if (progress_sink_ && progress_.bytes_read - reported >= setup_.progress_every_bytes) {
                reported = progress_.bytes_read;
                progress_sink_(progress_);
            }
        }
        progress_.bytes_read = bytes_before + reader.file_size();
        if (progress_sink_)
            progress_sink_(progress_);
    }

    void handle_entry(const recording::RecordingEntry& entry, double now)
    {
        if (!entry.text) {
            if (entry.event == recording::RECONNECT_EVENT)
                result_.gaps.push_back({ RecordingGap::Kind::reconnect, now, now, {} });
            return;
        }
        if (last_message_ && now - *last_message_ > BACKTEST_SILENCE_SECONDS)
            result_.gaps.push_back({ RecordingGap::Kind::silence, *last_message_, now, {} });
        if (!first_message_) {
            first_message_ = now;
            next_tick_ = 1;
            next_cleanup_ = 1;
        }
        last_message_ = now;
        progress_.recorded_seconds = now - *first_message_;
        run_ticks_until(now);
        ++result_.messages;
        handle_message(*entry.text, now);
    }

    double tick_time(std::int64_t tick) const
    {
        return *first_message_ + double(tick) * TICK_SECONDS;
    }
    double cleanup_time(std::int64_t n) const
    {
        return *first_message_ + double(n) * CLEANUP_SECONDS;
    }

    // Runs every tick and cleanup up to `now` that can change anything: the
    // first tick after a message, and those at which an alert falls due.
    void run_ticks_until(double now)
    {
        for (;;) {
            const double tick = tick_time(next_tick_);
            const double cleanup = cleanup_time(next_cleanup_);
            if (tick > now && cleanup > now)
                return;
            if (cleanup <= tick) {
                for (auto& run : runs_)
                    run->store->cleanup_token_pool(cleanup);
                ++next_cleanup_;
                continue;
            }
            tick_all(tick);
            next_tick_ = next_useful_tick(now);
        }
    }

    std::int64_t next_useful_tick(double now) const
    {
        std::int64_t next = next_tick_ + 1;
        if (!notes_since_tick_) {
            // Nothing noted: the next tick that matters is the first after
            // `now`, or the one an open batch falls due at, if earlier.
            next = std::max(
                next, std::int64_t(std::floor((now - *first_message_) / TICK_SECONDS)) + 1);
            for (const auto& run : runs_) {
                if (run->batcher->has_pending()) {
                    const auto due = std::int64_t(
                        std::ceil((run->batcher->due_at() - *first_message_) / TICK_SECONDS));
                    next = std::min(next, std::max(due, next_tick_ + 1));
                }
            }
        }
        return next;
    }

    void tick_all(double now)
    {
        notes_since_tick_ = false;
        for (auto& run : runs_)
            tick(*run, now);
        first_tick_done_ = true;
    }

    void tick(RuleRun& run, double now)
    {
        run.clock.set(now);
        for (NewPasser& passer : run.store->take_new_passers()) {
            if (!first_tick_done_) {
                if (!run.batcher->was_announced(passer.address)) {
                    run.batcher->mark_known(passer.address);
                    ++run.known_at_start;
                }
                continue;
            }
            if (!run.batcher->announce(passer.address, passer.record))
                continue;
            run.announced_index.emplace(passer.address, run.announced.size());
            run.announced.push_back(announcement(*run.store, passer.address, *passer.record, now));
        }
        for (const Announcement& due : run.batcher->take_due())
            run.announced[run.announced_index.at(due.address)].delivered_at = now;
    }

    void handle_message(const std::string& text, double now)
    {
        nlohmann::json message;
        StreamRoute route = StreamRoute::Ignored;
        try {
            message = parse_bounded_message(text.data(), text.size());
            if (!message.is_object()) {
                ++result_.refused_messages;
                return;
            }
            route = route_of(message);
        } catch (const std::exception&) {
            ++result_.refused_messages;
            return;
        }
        if (route == StreamRoute::Ignored)
            return;
        nlohmann::json& batch = message.at(market_protocol::DATA_KEY);
        addresses_.clear();
        if (batch.is_array()) {
            for (const nlohmann::json& element : batch) {
                const auto address
                    = element.is_object() ? element.find(CONTRACT_ADDRESS_KEY) : element.end();
                if (element.is_object() && address != element.end() && address->is_string())
                    addresses_.push_back(address->get<std::string>());
            }
        }
        for (std::size_t i = 0; i < runs_.size(); ++i) {
            TokenStore& store = *runs_[i]->store;
            const bool last = i + 1 == runs_.size();
            nlohmann::json own = last ? std::move(batch) : batch;
            try {
                const std::vector<std::string> failed = route == StreamRoute::NewTokens
                    ? store.handle_new_tokens(std::move(own), now)
                    : store.handle_update_tokens(std::move(own), now);
                if (i == 0)
                    result_.failed_elements += std::int64_t(failed.size());
            } catch (const std::exception&) {
                if (i == 0)
                    ++result_.refused_messages;
            }
        }
        notes_since_tick_ = true;
        for (const std::string& address : addresses_)
            follow(address, route == StreamRoute::NewTokens, now);
    }

    // What the write made of the token: its fate, each rule's announced row,
    // and the conditions that alone turned it away.
    void follow(const std::string& address, bool created, double now)
    {
        const auto pooled = runs_[0]->store->all_tokens_pool().find(address);
        if (pooled == runs_[0]->store->all_tokens_pool().end() || !pooled->second)
            return;
        const CompactRecord& record = *pooled->second;
        auto [place, fresh] = fates_.try_emplace(address);
        TokenFate& fate = place->second;
        if (fresh) {
            fate.created_in_recording = created;
            fate.first_seen = now;
            fate.turned_away_by.assign(runs_.size(), 0);
            fate.exclusive = equals_one(field_or(record, EXCLUSIVE_KEY, ABSENT));
        }
        fate.market_cap = number_or_nan(record, MARKET_CAP_KEY);
        if (!fate.filled_at && stage_of(record, DEFAULT_FILLING_THRESHOLD) == TokenStage::filled)
            fate.filled_at = now;
        for (std::size_t i = 0; i < runs_.size(); ++i)
            follow_for_rule(*runs_[i], fate, fate.turned_away_by[i], address, record, now);
    }

    void follow_for_rule(RuleRun& run, const TokenFate& fate, std::uint32_t& turned_away,
        const std::string& address, const CompactRecord& record, double now)
    {
        const auto announced = run.announced_index.find(address);
        if (announced != run.announced_index.end()) {
            AnnouncedToken& token = run.announced[announced->second];
            if (fate.market_cap > token.peak_market_cap) {
                token.peak_market_cap = fate.market_cap;
                token.peak_at = now;
            }
            return;
        }
        if (fate.filled_at || !fate.exclusive)
            return;
        // Each condition once: the one that alone fails, if only one does.
        std::size_t failing = 0;
        int failures = 0;
        for (std::size_t c = 0; c < run.conditions.size() && failures < 2; ++c) {
            const TokenRule& only = run.conditions[c].only;
            const PoolCounts counts
                = only.reads_pool_counts() ? run.store->pool_counts(address) : PoolCounts {};
            if (!passes_rule(only, record, counts)) {
                failing = c;
                ++failures;
            }
        }
        if (failures == 1)
            turned_away |= std::uint32_t(1) << failing;
    }

    void finish()
    {
        if (first_message_ && !result_.cancelled) {
            // Alerts noted by the last messages, and merged ones still gathering.
            run_ticks_until(*last_message_ + ALERT_MERGE_SECONDS + TICK_SECONDS);
        }
        result_.start = first_message_.value_or(0.0);
        result_.end = last_message_.value_or(0.0);
        tally_tokens();
        for (auto& run : runs_)
            result_.rules.push_back(outcome(*run));
    }

    void tally_tokens()
    {
        result_.tokens_seen = fates_.size();
        for (const auto& [address, fate] : fates_) {
            if (!fate.created_in_recording)
                continue;
            ++result_.new_tokens_created;
            if (!fate.exclusive)
                continue;
            ++result_.exclusive_created;
            if (fate.filled_at || result_.end - fate.first_seen >= BACKTEST_OPEN_SECONDS)
                ++result_.exclusive_decided;
            if (fate.filled_at)
                ++result_.exclusive_filled;
        }
    }

    RuleOutcome outcome(RuleRun& run) const
    {
        RuleOutcome outcome;
        outcome.rule = run.rule;
        outcome.known_at_start = run.known_at_start;
        for (AnnouncedToken& token : run.announced) {
            const TokenFate& fate = fates_.at(token.address);
            token.filled_at = fate.filled_at;
            token.market_cap_at_end = fate.market_cap;
            token.found_midway = !fate.created_in_recording;
            token.open_at_end
                = !token.filled_at && result_.end - token.alert_at < BACKTEST_OPEN_SECONDS;
        }
        outcome.announced = std::move(run.announced);
        for (const RuleCondition& condition : run.conditions)
            outcome.turned_away.push_back({ condition.name, 0 });
        const std::size_t rule_index = index_of(run);
        for (const auto& [address, fate] : fates_) {
            if (!fate.filled_at || run.announced_index.contains(address))
                continue;
            for (std::size_t c = 0; c < outcome.turned_away.size(); ++c) {
                if (fate.turned_away_by[rule_index] & (std::uint32_t(1) << c))
                    ++outcome.turned_away[c].tokens;
            }
        }
        return outcome;
    }

    std::size_t index_of(const RuleRun& run) const
    {
        for (std::size_t i = 0; i < runs_.size(); ++i) {
            if (runs_[i].get() == &run)
                return i;
        }
        return 0;
    }

    const BacktestSetup& setup_;
    const BacktestProgressSink& progress_sink_;
    const std::atomic<bool>* cancel_;
    std::vector<std::unique_ptr<RuleRun>> runs_;
    std::vector<std::unique_ptr<recording::RecordingReader>> readers_;
    std::unordered_map<std::string, TokenFate> fates_;
    std::vector<std::string> addresses_;
    BacktestResult result_;
    BacktestProgress progress_;
    std::optional<double> first_message_;
    std::optional<double> last_message_;
    std::int64_t next_tick_ = 1;
    std::int64_t next_cleanup_ = 1;
    bool notes_since_tick_ = false;
    bool first_tick_done_ = false;
};

}  // namespace

BacktestResult run_backtest(const BacktestSetup& setup, const BacktestProgressSink& progress,
    const std::atomic<bool>* cancel)
{
    return Backtest(setup, progress, cancel).run();
}

}  // namespace monitor
