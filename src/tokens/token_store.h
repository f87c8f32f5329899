#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "tokens/address_case_index.h"
#include "tokens/alert_record.h"
#include "tokens/candidate_map.h"
#include "tokens/finished_token_index.h"
#include "tokens/pool_age_index.h"
#include "tokens/pool_name_index.h"
#include "tokens/token_history.h"
#include "tokens/token_marks.h"
#include "tokens/token_record.h"
#include "tokens/token_rule.h"
#include "tokens/token_stage.h"
#include "tokens/watchlist.h"

namespace monitor {

inline constexpr std::size_t MAX_NEW_TOKENS_DISPLAY = 100;
inline constexpr double TOKEN_EXPIRATION_SECONDS = 1800.0;
// Most tokens never finish and so never expire; past this many the store
// drops the tokens idle longest, so a monitor left open for days keeps its
// memory bounded.
inline constexpr std::size_t MAX_POOL_TOKENS = 300'000;

// Tokens one slice of the cleanup judges at most. Removing a token costs
// 2 to 10 us (its record, its index entries, cold in the cache), so a slice
// holds the thread for a few milliseconds.
inline constexpr std::size_t CLEANUP_SLICE_TOKENS = 500;

// How far a batch may take the pool past its ceiling before the store trims
// it back at once: 1% of the ceiling, at least 100 tokens. Small beside the
// pool's memory, and large enough that a flood does not pay for a trim (and
// its look at the ranking) on every batch.
std::size_t pool_trim_margin(std::size_t max_pool_tokens);

// A pool entry: the token's record, its place in the pool's age order, the
// score last computed from it and its lifecycle stage. The score is NaN while
// none is known (its computing failed or is to come; a computed score is a
// number): an optional's flag would grow every entry of the pool by 16 bytes.
struct PooledToken : TokenRecord {
    PoolAgeIndex::Place age;
    double last_score = std::numeric_limits<double>::quiet_NaN();
    StagePlace stage;

    std::optional<double> known_score() const
    {
        return std::isnan(last_score) ? std::nullopt : std::optional(last_score);
    }
};
// Five words on a 64-bit machine: the record's two, the age place, the score,
// and the stage place in the bytes an optional score's flag would have taken.
// A field more grows each of up to 300,000 entries: measure it first.
static_assert(sizeof(void*) != 8 || sizeof(PooledToken) == 40,
    "a pooled token is 40 bytes; a new field costs every pool entry");

// How many entries each of the store's containers holds: what a token that
// has left the pool must take with it.
struct StoreFootprint {
    std::size_t pool = 0;
    std::size_t new_tokens_list = 0;
    // The announced addresses, counted when asked: a walk over the pool.
    std::size_t seen_new_tokens = 0;
    std::size_t candidates = 0;
    std::size_t finished = 0;
    std::size_t ages = 0;
    std::size_t address_cases = 0;
    std::size_t history = 0;
    std::size_t stage_entries = 0;
    std::size_t name_entries = 0;
};

// A candidate that started to pass the rule.
struct NewPasser {
    std::string address;
    TokenRecord record;
};

// Every token heard of, in the containers the views read. Time comes in as
// an argument (seconds since the epoch); the store never reads a clock.
class TokenStore {
public:
    using RecordList = std::deque<TokenRecord>;
    using RecordPool = std::unordered_map<std::string, PooledToken>;

    explicit TokenStore(std::size_t max_pool_tokens = MAX_POOL_TOKENS);
    // The indexes point at the pool's keys, which a copy would not carry along.
    TokenStore(const TokenStore&) = delete;
    TokenStore& operator=(const TokenStore&) = delete;

    const RecordList& new_tokens_list() const { return new_tokens_list_; }
    // Whether an announcement of `address` would be ignored: the token was
    // taken as new and is still in the pool or on the new-token list.
    bool announced(const std::string& address) const;
    const RecordPool& all_tokens_pool() const { return all_tokens_pool_; }
    const CandidateMap& right_table_candidates() const { return right_table_candidates_; }

    const TokenRecord& search_result_token() const { return search_result_token_; }
    StoreFootprint footprint() const;

    // The trader's rule. Each candidate is judged when its record is written
    // and keeps its result; a new rule judges every candidate again.
    const TokenRule& rule() const { return rule_; }
    void set_rule(const TokenRule& rule);
    // Whether the ranking shows only the candidates that pass the rule; the
    // rows it shows are kept beyond the ceiling too.
    bool ranking_filtered() const { return ranking_filtered_; }
    void set_ranking_filtered(bool on) { ranking_filtered_ = on; }

    // While on, the store notes each candidate that starts to pass: admitted
    // passing, judged passing after failing, or passing under a new rule.
    // Switching it off forgets the notes.
    void set_noting_new_passers(bool on);
    // The noted candidates that are still candidates and still pass, in the
    // order noted (an address may come twice); the notes are cleared.
    std::vector<NewPasser> take_new_passers();

    void set_search_result_token(TokenRecord record) { search_result_token_ = std::move(record); }

    // The display marks, written as the ranking is drawn: the only writes
    // into a pooled record outside the batches. Each concerns the pool's
    // record of `address` and does nothing without one.
    // A row that enters the ranking flashes until `until`.
    void start_row_flash(const std::string& address, double until);
    // The row's one-shot marks were shown: a shown price move goes back to
    // unchanged, shown new buys to none.
    void consume_row_marks(const std::string& address, bool price_shown, bool buys_shown);

    // The pool's addresses by folded letter case, for the contract search.
    const AddressCaseIndex& address_case_index() const { return address_case_index_; }

    // Where the pool holds the token among those of its name and its
    // creator; unknown counts outside the pool.
    PoolCounts pool_counts(const std::string& address) const;
    // The token's risk marks, riskiest first: from its record as the pool
    // holds it (or `record` for a token that has left) and the pool's counts.
    std::vector<TokenMark> marks_of(const std::string& address, const FieldValue& record) const;
    const PoolNameIndex& pool_names() const { return pool_names_; }

    // The pool's tokens by lifecycle stage.
    const StageIndex& stages() const { return stages_; }
    // The token's stage and, while its entry is among the latest, when it
    // entered it; none for a token without a stage or outside the pool.
    std::optional<StageIndex::Entry> stage_entry(std::string_view address) const;
    // Calls visit(address, record, entered) for the stage's tokens by their
    // latest entries, newest first, until it returns false.
    template <typename Visit>
    void visit_stage_newest_first(TokenStage stage, Visit visit) const
    {
        stages_.visit_latest(
            stage, [&](const std::string& address, std::uint64_t entry, double entered) {
                const auto token = all_tokens_pool_.find(address);
                if (token == all_tokens_pool_.end() || token->second.stage.current() != stage
                    || token->second.stage.entry != entry)
                    return true;  // left since
                return visit(token->first, static_cast<const TokenRecord&>(token->second), entered);
            });
    }
    // Files every pool token again under the new threshold; a token that
    // changes stage enters its new one at `now`.
    void set_stage_threshold(double threshold, double now);

    // Every token the alerts named or counted and what became of it since,
    // followed as its updates are written.
    const AlertRecord& alert_record() const { return alert_record_; }
    // Enters `address` with the figures and marks of `record` at `now`, and its stage
    // if it is in the pool.
    void record_alert(
        AlertKind kind, const std::string& address, const FieldValue& record, double now);

    // The tokens the trader follows, kept beyond the ceiling like the pin;
    // watch_token (tracked_tokens.h) adds one with its history.
    Watchlist& watchlist() { return watchlist_; }
    const Watchlist& watchlist() const { return watchlist_; }

    // The charted tokens' figures over time, sampled as updates are written
    // and dropped with their token.
    TokenHistory& history() { return history_; }
    const TokenHistory& history() const { return history_; }

    // Batch operations over a JSON array of token objects. The batch is taken
    // by value, so a caller done with it hands it over with std::move. An
    // element that fails (not an object, or a score that cannot be read) ends
    // only itself; the messages of the failed elements are returned in batch
    // order. A batch that is not an array throws ConversionError.
    std::vector<std::string> handle_new_tokens(nlohmann::json batch, double now);
    std::vector<std::string> handle_update_tokens(nlohmann::json batch, double now);

    // Removes finished tokens idle for more than TOKEN_EXPIRATION_SECONDS
    // at `now` from the pool and the candidates; then, while the pool holds
    // more than its ceiling, the tokens idle longest that are neither in the
    // new-token list, among the ranked rows shown nor pinned. Returns how
    // many it removed in all, the batches' trims since the last cleanup
    // included.
    //
    // The same ceiling holds between cleanups: a batch that takes the pool
    // past it by more than pool_trim_margin() is trimmed back at once.
    std::size_t cleanup_token_pool(double now);

    // The same cleanup in slices, so that a large one never holds the
    // thread: begin it, call cleanup_slice() until it returns false (batches
    // may come in between), then finish it for the count. Each slice judges
    // every token it reaches as the pool holds it then, so a token written
    // since the cleanup began is no longer idle. Beginning again restarts.
    void begin_cleanup(double now);
    // Judges at most `budget` tokens; returns whether the cleanup has more to do.
    bool cleanup_slice(std::size_t budget);
    std::size_t finish_cleanup();

private:
    void take_new_token(const nlohmann::json& element, double now);
    void apply_update(const nlohmann::json& update, double now);
    // What a merge changed that the indexes and the score read.
    struct MergeEffect {
        bool was_filed = false;  // the finished-token index held the record before
        bool score_inputs_changed = true;
    };
    RecordPool::iterator merge_into_pool(
        const std::string& address, const nlohmann::json& update, double now, MergeEffect& effect);
    bool score_step_changes_nothing(const RecordPool::value_type& entry) const;
    void remove_from_pool(RecordPool::iterator entry);
    void keep_announced_if_pooled(const CompactRecord& listed);
    bool listed(const std::string& address) const;
    // Each says whether its phase is done; expiring spends from `budget`.
    bool expire_slice(std::size_t& budget);
    bool ceiling_slice(std::size_t budget);
    void trim_if_far_beyond_ceiling();
    // Removes the idle longest beyond the ceiling, at most `budget` of them.
    std::size_t remove_beyond_ceiling(std::size_t budget = SIZE_MAX);
    void file_last_updated(RecordPool::value_type& entry, double now);
    void file_candidate(const std::string& address, const TokenRecord& record);
    void refile_candidate(const std::string& address);
    void note_new_passer(const std::string& address);
    // Gives the stage's tokens beyond its latest entries back their place
    // when so many of those have left that the board would show fewer rows
    // than the stage holds: one pass over the pool, once per RECENT_STAGE_ENTRIES
    // departures at most.
    void keep_stage_rows_full();
    bool passes(const std::string& address, const CompactRecord& record) const;
    // Names and creators: a token leaves the index before a write changes
    // them and comes back after, in its place; those whose counts moved are
    // judged again while the rule reads the counts.
    std::vector<const TokenRecord*>* moved_counts();
    void rejudge_moved_counts();
    std::unordered_set<std::string_view> addresses_kept_beyond_ceiling() const;

    // The cleanup under way, in slices.
    enum class CleanupPhase { none, expiring, ceiling };
    struct Cleanup {
        CleanupPhase phase = CleanupPhase::none;
        double now = 0.0;
        std::size_t removed = 0;
    };

    std::size_t max_pool_tokens_;
    std::size_t trimmed_since_cleanup_ = 0;
    Cleanup cleanup_;
    RecordList new_tokens_list_;
    RecordPool all_tokens_pool_;
    CandidateMap right_table_candidates_;
    TokenRecord search_result_token_;
    TokenRule rule_;
    bool ranking_filtered_ = false;
    bool noting_new_passers_ = false;
    std::vector<std::string> new_passers_;
    FinishedTokenIndex finished_tokens_;
    PoolAgeIndex pool_ages_;
    AddressCaseIndex address_case_index_;
    TokenHistory history_;
    StageIndex stages_;
    AlertRecord alert_record_;
    Watchlist watchlist_;
    PoolNameIndex pool_names_;
    std::vector<const TokenRecord*> counts_moved_;
};

}  // namespace monitor
