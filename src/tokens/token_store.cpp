#include "tokens/token_store.h"

#include "tokens/ranked_candidates.h"
#include "tokens/token_keys.h"
#include "tokens/token_score.h"
#include "tokens/token_values.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>

namespace monitor {

namespace {

// Defaults as record values, so that a read of an absent key converts nothing.
const FieldValue ABSENT_ZERO = FieldValue::integer(0);
const FieldValue ABSENT_NULL;

void require_object(const nlohmann::json& element)
{
    if (!element.is_object())
        throw ConversionError(
            std::string("batch element is not an object: ") + element.type_name());
}

// The object's contract address, or nullptr when the element is to be
// skipped. Only a non-empty string can key the containers: an address that is
// true but not a string (a number, say) is skipped like a missing one rather
// than failing the element.
const std::string* address_of(const nlohmann::json& element)
{
    require_object(element);
    const auto hit = element.find(CONTRACT_ADDRESS_KEY);
    if (hit == element.end() || !hit->is_string())
        return nullptr;
    const auto& address = hit->get_ref<const std::string&>();
    return address.empty() ? nullptr : &address;
}

void require_array(const nlohmann::json& batch)
{
    if (!batch.is_array())
        throw ConversionError(std::string("batch is not an array: ") + batch.type_name());
}

// Runs `handle` on each element in order. A ConversionError ends only the
// element that raised it; its message is collected for the caller to show.
template <typename Handle>
std::vector<std::string> for_each_element(const nlohmann::json& batch, Handle handle)
{
    require_array(batch);
    std::vector<std::string> failures;
    for (const auto& element : batch) {
        try {
            handle(element);
        } catch (const ConversionError& error) {
            failures.emplace_back(error.what());
        }
    }
    return failures;
}

void write_arrival_annotations(CompactRecord& record)
{
    record.set(PRICE_CHANGE_STATE_KEY, FieldValue::text(PRICE_UNCHANGED));
    record.set(BUY_CHANGE_KEY, FieldValue::integer(0));
}

std::int64_t checked_difference(std::int64_t a, std::int64_t b)
{
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference))
        throw ConversionError("countBuy increase beyond 64 bits");
    return difference;
}

// buy_change plus a positive increase, keeping the stored number's kind.
FieldValue raised_buy_change(const FieldValue& stored, std::int64_t increase)
{
    if (stored.is_number_float())
        return FieldValue::real(stored.as_real() + static_cast<double>(increase));
    if (!stored.is_number() && !stored.is_boolean())
        throw ConversionError(
            std::string("cannot add to buy_change of type ") + stored.type_name());
    std::int64_t raised = 0;
    if (__builtin_add_overflow(coerce_int(stored), increase, &raised))
        throw ConversionError("buy_change beyond 64 bits");
    return FieldValue::integer(raised);
}

// Adds a rise of countBuy to buy_change; a fall is ignored. A value that
// cannot be read skips the step silently: the merge still follows.
void apply_buy_step(CompactRecord& record, const nlohmann::json& update)
{
    const auto incoming = update.find(COUNT_BUY_KEY);
    if (incoming == update.end() || incoming->is_null())
        return;
    try {
        const std::int64_t incoming_count = coerce_int(*incoming);
        const std::int64_t stored_count = coerce_int(field_or(record, COUNT_BUY_KEY, ABSENT_ZERO));
        const std::int64_t increase = checked_difference(incoming_count, stored_count);
        if (increase > 0)
            record.set(BUY_CHANGE_KEY,
                raised_buy_change(field_or(record, BUY_CHANGE_KEY, ABSENT_ZERO), increase));
    } catch (const ConversionError&) {
    }
}

// Marks the direction of a price move; an equal price leaves the last
// direction in place until the ranking has shown it.
void apply_price_step(CompactRecord& record, const nlohmann::json& update)
{
    const auto incoming = update.find(PRICE_KEY);
    const auto stored = record.find(PRICE_KEY);
    if (incoming == update.end() || incoming->is_null() || !stored || stored->is_null())
        return;
    try {
        const double incoming_price = coerce_float(*incoming);
        const double stored_price = coerce_float(*stored);
        if (incoming_price > stored_price)
            record.set(PRICE_CHANGE_STATE_KEY, FieldValue::text(PRICE_UP));
        else if (incoming_price < stored_price)
            record.set(PRICE_CHANGE_STATE_KEY, FieldValue::text(PRICE_DOWN));
    } catch (const ConversionError&) {
    }
}

bool is_expired(const CompactRecord& record, double now)
{
    if (!equals_one(field_or(record, PROGRESS_KEY, ABSENT_NULL)))
        return false;
    const FieldValue last_updated = field_or(record, LAST_UPDATED_KEY, ABSENT_NULL);
    const double age = last_updated.is_number() ? now - last_updated.number() : 0.0;
    return age > TOKEN_EXPIRATION_SECONDS;
}

// The view points into the record, which nothing writes during a cleanup.
void keep_address_of(const CompactRecord& record, std::unordered_set<std::string_view>& kept)
{
    const auto address = record.find(CONTRACT_ADDRESS_KEY);
    if (address && address->is_string())
        kept.insert(address->as_text());
}

}  // namespace

std::size_t pool_trim_margin(std::size_t max_pool_tokens)
{
    return std::max<std::size_t>(max_pool_tokens / 100, 100);
}

TokenStore::TokenStore(std::size_t max_pool_tokens)
    : max_pool_tokens_(max_pool_tokens)
{
    // A hash table that outgrows its buckets rehashes every entry at once:
    // at a pool of 173,000 that held one batch for 150 ms, and several
    // tables grow together. Sized for the ceiling up front, none of them
    // rehashes below it.
    const std::size_t most = max_pool_tokens + pool_trim_margin(max_pool_tokens) + 1;
    all_tokens_pool_.reserve(most);
    address_case_index_.reserve(most);
    pool_names_.reserve(most);
}

PoolCounts TokenStore::pool_counts(const std::string& address) const
{
    const auto token = all_tokens_pool_.find(address);
    if (token == all_tokens_pool_.end())
        return {};
    return pool_names_.counts(token->second);
}

std::vector<TokenMark> TokenStore::marks_of(
    const std::string& address, const FieldValue& record) const
{
    const auto token = all_tokens_pool_.find(address);
    if (token != all_tokens_pool_.end())
        return token_marks(*token->second, pool_names_.counts(token->second));
    return token_marks(record, {});
}

bool TokenStore::passes(const std::string& address, const CompactRecord& record) const
{
    return passes_rule(
        rule_, record, rule_.reads_pool_counts() ? pool_counts(address) : PoolCounts {});
}

std::vector<const TokenRecord*>* TokenStore::moved_counts()
{
    return rule_.reads_pool_counts() ? &counts_moved_ : nullptr;
}

void TokenStore::rejudge_moved_counts()
{
    for (const TokenRecord* moved : std::exchange(counts_moved_, {})) {
        const auto address = (*moved)->find(CONTRACT_ADDRESS_KEY);
        if (address && address->is_string())
            refile_candidate(std::string(address->as_text()));
    }
}

StoreFootprint TokenStore::footprint() const
{
    StoreFootprint counts;
    counts.pool = all_tokens_pool_.size();
    counts.new_tokens_list = new_tokens_list_.size();
    counts.seen_new_tokens = static_cast<std::size_t>(std::count_if(all_tokens_pool_.begin(),
        all_tokens_pool_.end(), [](const auto& entry) { return entry.second.stage.announced; }));
    for (const TokenRecord& record : new_tokens_list_) {
        const auto address = record->find(CONTRACT_ADDRESS_KEY);
        if (!address || !address->is_string())
            continue;
        const auto pooled = all_tokens_pool_.find(std::string(address->as_text()));
        if (pooled == all_tokens_pool_.end() || !pooled->second.stage.announced)
            ++counts.seen_new_tokens;
    }
    counts.candidates = right_table_candidates_.size();
    counts.finished = finished_tokens_.size();
    counts.ages = pool_ages_.size();
    counts.address_cases = address_case_index_.size();
    counts.history = history_.size();
    for (std::size_t stage = 0; stage < TOKEN_STAGE_COUNT; ++stage)
        counts.stage_entries += stages_.kept(static_cast<TokenStage>(stage));
    counts.name_entries = pool_names_.entries();
    return counts;
}

void TokenStore::start_row_flash(const std::string& address, double until)
{
    if (const auto entry = all_tokens_pool_.find(address); entry != all_tokens_pool_.end())
        entry->second->set(FLASH_UNTIL_KEY, FieldValue::real(until));
}

void TokenStore::consume_row_marks(const std::string& address, bool price_shown, bool buys_shown)
{
    const auto entry = all_tokens_pool_.find(address);
    if (entry == all_tokens_pool_.end())
        return;
    CompactRecord& record = *entry->second;
    if (buys_shown)
        record.set(BUY_CHANGE_KEY, FieldValue::integer(0));
    if (price_shown)
        record.set(PRICE_CHANGE_STATE_KEY, FieldValue::text(PRICE_UNCHANGED));
}

std::vector<std::string> TokenStore::handle_new_tokens(nlohmann::json batch, double now)
{
    auto failures = for_each_element(
        batch, [&](const nlohmann::json& element) { take_new_token(element, now); });
    trim_if_far_beyond_ceiling();
    keep_stage_rows_full();
    return failures;
}

std::vector<std::string> TokenStore::handle_update_tokens(nlohmann::json batch, double now)
{
    auto failures = for_each_element(
        batch, [&](const nlohmann::json& element) { apply_update(element, now); });
    trim_if_far_beyond_ceiling();
    keep_stage_rows_full();
    return failures;
}

void TokenStore::file_last_updated(RecordPool::value_type& entry, double now)
{
    entry.second->set(LAST_UPDATED_KEY, FieldValue::real(now));
    entry.second.age = pool_ages_.refile(entry.second.age, now);
}

void TokenStore::take_new_token(const nlohmann::json& element, double now)
{
    const std::string* address = address_of(element);
    if (address == nullptr)
        return;
    if (announced(*address))
        return;

    TokenRecord record = make_token_record(element);
    new_tokens_list_.push_front(record);
    if (new_tokens_list_.size() > MAX_NEW_TOKENS_DISPLAY) {
        keep_announced_if_pooled(*new_tokens_list_.back());
        new_tokens_list_.pop_back();
    }

    CompactRecord& fields = *record;
    write_arrival_annotations(fields);
    const auto [entry, inserted] = all_tokens_pool_.try_emplace(*address);
    if (!inserted)
        pool_names_.forget(entry->second, moved_counts());
    static_cast<TokenRecord&>(entry->second) = record;
    entry->second.stage.announced = true;
    if (inserted) {
        entry->second.age = pool_ages_.file(entry->first, now);
        address_case_index_.add(entry->first);
    }
    pool_names_.add(entry->second);
    if (!inserted && moved_counts())
        pool_names_.later_tokens(entry->second, counts_moved_);
    file_last_updated(*entry, now);
    // A record it replaced may have been filed.
    if (!inserted || FinishedTokenIndex::files(fields))
        finished_tokens_.track(entry->first, fields);
    stages_.track(entry->second.stage, entry->first, fields, now);
    alert_record_.follow(entry->first, fields, entry->second.stage.current(), now);
    watchlist_.follow(entry->first, entry->second.stage.current(), now);

    // A score of 0 leaves an existing candidate entry alone, even when it
    // still refers to the record this announcement just replaced in the pool.
    entry->second.last_score = NAN;
    double score = 0.0;
    try {
        score = compute_token_score_100(fields);
    } catch (const ConversionError&) {
        rejudge_moved_counts();
        throw;
    }
    entry->second.last_score = score;
    history_.sample(entry->first, fields, score, now);
    if (score > 0.0) {
        fields.set(SCORE_KEY, FieldValue::real(score));
        file_candidate(entry->first, record);
    }
    rejudge_moved_counts();
}

void TokenStore::apply_update(const nlohmann::json& update, double now)
{
    const std::string* address = address_of(update);
    if (address == nullptr)
        return;

    MergeEffect effect;
    const auto entry = merge_into_pool(*address, update, now, effect);
    const std::string& key = entry->first;
    const TokenRecord& record = entry->second;
    CompactRecord& fields = *record;
    file_last_updated(*entry, now);
    if (effect.was_filed || FinishedTokenIndex::files(fields))
        finished_tokens_.track(key, fields);
    stages_.track(entry->second.stage, key, fields, now);
    alert_record_.follow(key, fields, entry->second.stage.current(), now);
    watchlist_.follow(key, entry->second.stage.current(), now);

    // Nothing the score reads has changed since it was last computed, and
    // the candidates already hold what that score made of them. The history
    // still sees the update: the price is no input of the score.
    if (!effect.score_inputs_changed && score_step_changes_nothing(*entry)) {
        history_.sample(key, fields, entry->second.last_score, now);
        return;
    }
    entry->second.last_score = NAN;
    double score = 0.0;
    try {
        score = compute_token_score_100(fields);
    } catch (const ConversionError&) {
        // The entry stays, but the merge may have changed what it ranks and
        // is judged by (a received "score", say).
        refile_candidate(key);
        rejudge_moved_counts();
        throw;
    }
    entry->second.last_score = score;
    history_.sample(key, fields, score, now);
    if (score > 0.0) {
        fields.set(SCORE_KEY, FieldValue::real(score));
        file_candidate(key, record);
    } else {
        right_table_candidates_.erase(key);
    }
    rejudge_moved_counts();
}

void TokenStore::file_candidate(const std::string& address, const TokenRecord& record)
{
    if (right_table_candidates_.insert_or_assign(address, record, passes(address, *record)))
        note_new_passer(address);
}

void TokenStore::refile_candidate(const std::string& address)
{
    const auto candidate = right_table_candidates_.find(address);
    if (candidate != right_table_candidates_.end()
        && right_table_candidates_.refile(address, passes(address, *candidate->second)))
        note_new_passer(address);
}

void TokenStore::note_new_passer(const std::string& address)
{
    if (noting_new_passers_)
        new_passers_.push_back(address);
}

void TokenStore::set_rule(const TokenRule& rule)
{
    if (rule == rule_)
        return;
    rule_ = rule;
    right_table_candidates_.rejudge(
        [this](const std::string& address, const CompactRecord& record) {
            return passes(address, record);
        },
        rule_.is_empty());
    if (!noting_new_passers_)
        return;
    right_table_candidates_.visit_ranked(true, [this](const CandidateMap::value_type& entry) {
        new_passers_.push_back(entry.first);
        return true;
    });
}

void TokenStore::record_alert(
    AlertKind kind, const std::string& address, const FieldValue& record, double now)
{
    const auto pooled = all_tokens_pool_.find(address);
    const std::optional<TokenStage> stage = pooled != all_tokens_pool_.end()
        ? pooled->second.stage.current()
        : stage_of(record, stages_.threshold());
    alert_record_.add(kind, address, record, stage, now, marks_of(address, record));
}

void TokenStore::set_noting_new_passers(bool on)
{
    noting_new_passers_ = on;
    if (!on)
        new_passers_ = {};
}

std::vector<NewPasser> TokenStore::take_new_passers()
{
    std::vector<NewPasser> passers;
    for (std::string& address : std::exchange(new_passers_, {})) {
        const auto candidate = right_table_candidates_.find(address);
        if (candidate != right_table_candidates_.end() && right_table_candidates_.passes(address))
            passers.push_back({ std::move(address), candidate->second });
    }
    return passers;
}

bool TokenStore::score_step_changes_nothing(const RecordPool::value_type& entry) const
{
    const std::optional<double> score = entry.second.known_score();
    if (!score)
        return false;
    const auto candidate = right_table_candidates_.find(entry.first);
    if (*score > 0.0)
        return candidate != right_table_candidates_.end() && candidate->second == entry.second;
    return candidate == right_table_candidates_.end();
}

TokenStore::RecordPool::iterator TokenStore::merge_into_pool(
    const std::string& address, const nlohmann::json& update, double now, MergeEffect& effect)
{
    if (const auto known = all_tokens_pool_.find(address); known != all_tokens_pool_.end()) {
        CompactRecord& record = *known->second;
        effect.was_filed = FinishedTokenIndex::files(record);
        apply_buy_step(record, update);
        apply_price_step(record, update);
        effect.score_inputs_changed = false;
        // What files the token by name and creator may change: it moves only
        // when it does (a whole record sends them all, mostly unchanged).
        std::optional<PoolNameIndex::Filing> filed;
        if (update.contains(NAME_KEY) || update.contains(SYMBOL_KEY)
            || update.contains(DEV_ADDRESS_KEY) || update.contains(CREATE_TIME_KEY))
            filed = PoolNameIndex::filing_of(known->second);
        // A received `score` replaces the annotation: the score step must
        // write it back. The conditions on the marks read keys of their own.
        record.merge(update, [&](std::string_view name) {
            if (score_reads(name) || name == SCORE_KEY || mark_conditions_read(name))
                effect.score_inputs_changed = true;
        });
        if (filed)
            pool_names_.refile(known->second, *filed, moved_counts());
        return known;
    }
    // Unknown address: the update itself becomes the record.
    TokenRecord record = make_token_record(update);
    write_arrival_annotations(*record);
    const auto entry = all_tokens_pool_.try_emplace(address).first;
    static_cast<TokenRecord&>(entry->second) = std::move(record);
    entry->second.age = pool_ages_.file(entry->first, now);
    address_case_index_.add(entry->first);
    pool_names_.add(entry->second);
    return entry;
}

std::optional<StageIndex::Entry> TokenStore::stage_entry(std::string_view address) const
{
    const auto token = all_tokens_pool_.find(std::string(address));
    if (token == all_tokens_pool_.end())
        return std::nullopt;
    return stages_.entry_of(token->second.stage);
}

void TokenStore::set_stage_threshold(double threshold, double now)
{
    stages_.set_threshold(threshold);
    for (auto& [address, token] : all_tokens_pool_)
        stages_.track(token.stage, address, *token, now);
    keep_stage_rows_full();
}

void TokenStore::keep_stage_rows_full()
{
    for (std::size_t index = 0; index < TOKEN_STAGE_COUNT; ++index) {
        const auto stage = static_cast<TokenStage>(index);
        if (!stages_.thinned(stage, STAGE_ROWS_SHOWN))
            continue;
        for (auto& [address, token] : all_tokens_pool_) {
            if (token.stage.current() == stage && !stages_.keep_older(token.stage, address))
                break;
        }
    }
}

// The announced tokens are the pool's entries marked so and the list's: a
// token that has left both is forgotten with them, and announced again it is
// taken as new. The mark costs the pool no bytes and the list holds a
// hundred records, so no token keeps a copy of its address for it.
bool TokenStore::announced(const std::string& address) const
{
    const auto pooled = all_tokens_pool_.find(address);
    return (pooled != all_tokens_pool_.end() && pooled->second.stage.announced) || listed(address);
}

// A token that leaves the list stays announced while it is pooled, even when
// its pool entry was made by an update after it left the pool.
void TokenStore::keep_announced_if_pooled(const CompactRecord& listed)
{
    const auto address = listed.find(CONTRACT_ADDRESS_KEY);
    if (!address || !address->is_string())
        return;
    const auto pooled = all_tokens_pool_.find(std::string(address->as_text()));
    if (pooled != all_tokens_pool_.end())
        pooled->second.stage.announced = true;
}

bool TokenStore::listed(const std::string& address) const
{
    return std::any_of(
        new_tokens_list_.begin(), new_tokens_list_.end(), [&](const TokenRecord& record) {
            const auto listed_address = record->find(CONTRACT_ADDRESS_KEY);
            return listed_address && listed_address->is_string()
                && listed_address->as_text() == address;
        });
}

void TokenStore::remove_from_pool(RecordPool::iterator entry)
{
    finished_tokens_.forget(entry->first);
    stages_.forget(entry->second.stage);
    pool_ages_.forget(entry->second.age);
    address_case_index_.remove(entry->first);
    right_table_candidates_.erase(entry->first);
    history_.forget(entry->first);
    pool_names_.forget(entry->second, moved_counts());
    all_tokens_pool_.erase(entry);
    rejudge_moved_counts();
}

std::size_t TokenStore::cleanup_token_pool(double now)
{
    begin_cleanup(now);
    while (cleanup_slice(SIZE_MAX)) { }
    return finish_cleanup();
}

void TokenStore::begin_cleanup(double now)
{
    cleanup_ = Cleanup { CleanupPhase::expiring, now, 0 };
}

bool TokenStore::cleanup_slice(std::size_t budget)
{
    const bool more = (cleanup_.phase == CleanupPhase::expiring && !expire_slice(budget))
        || (cleanup_.phase == CleanupPhase::ceiling && !ceiling_slice(budget));
    keep_stage_rows_full();
    return more;
}

std::size_t TokenStore::finish_cleanup()
{
    const std::size_t removed = cleanup_.removed + trimmed_since_cleanup_;
    cleanup_ = Cleanup {};
    trimmed_since_cleanup_ = 0;
    return removed;
}

// Judges the oldest filed token again and again: what a slice removes
// leaves the index, and what was written since moved away from its front,
// so no place is kept between slices. Returns whether the phase is done.
bool TokenStore::expire_slice(std::size_t& budget)
{
    for (; budget > 0; --budget) {
        const std::string* oldest
            = finished_tokens_.oldest_idle_longer_than(cleanup_.now, TOKEN_EXPIRATION_SECONDS);
        if (oldest == nullptr) {
            cleanup_.phase = CleanupPhase::ceiling;
            return true;
        }
        const auto entry = all_tokens_pool_.find(*oldest);
        if (entry == all_tokens_pool_.end()) {
            finished_tokens_.forget(*oldest);
        } else if (is_expired(*entry->second, cleanup_.now)) {
            remove_from_pool(entry);
            ++cleanup_.removed;
        } else {
            // The index follows every write of the store, the rule itself
            // has the last word: refiled by what the record holds, the
            // token leaves the front.
            finished_tokens_.track(entry->first, *entry->second);
        }
    }
    return false;
}

// Done when the pool is back at its ceiling, or when what is over it is
// all kept (shown, listed or pinned).
bool TokenStore::ceiling_slice(std::size_t budget)
{
    const std::size_t pool = all_tokens_pool_.size();
    const std::size_t over = pool > max_pool_tokens_ ? pool - max_pool_tokens_ : 0;
    const std::size_t wanted = std::min(over, budget);
    const std::size_t removed = remove_beyond_ceiling(wanted);
    cleanup_.removed += removed;
    if (removed == wanted && over > wanted)
        return false;
    cleanup_.phase = CleanupPhase::none;
    return true;
}

void TokenStore::trim_if_far_beyond_ceiling()
{
    if (all_tokens_pool_.size() > max_pool_tokens_ + pool_trim_margin(max_pool_tokens_))
        trimmed_since_cleanup_ += remove_beyond_ceiling();
}

// The pool's ceiling: the tokens idle longest go first, read from the index
// oldest first, so the cost follows what is removed, not the pool's size.
std::size_t TokenStore::remove_beyond_ceiling(std::size_t budget)
{
    if (all_tokens_pool_.size() <= max_pool_tokens_ || budget == 0)
        return 0;
    const std::unordered_set<std::string_view> kept = addresses_kept_beyond_ceiling();
    std::vector<const std::string*> idle;
    std::size_t over = std::min(all_tokens_pool_.size() - max_pool_tokens_, budget);
    pool_ages_.visit_oldest_first([&](const std::string& address) {
        if (!kept.contains(address)) {
            idle.push_back(&address);
            --over;
        }
        return over > 0;
    });
    for (const std::string* address : idle)
        remove_from_pool(all_tokens_pool_.find(*address));
    return idle.size();
}

// What the user sees stays: the new-token list, the ranked rows shown (of the
// filtered ranking too, and of the whole one to come back to), the pin and
// the watched tokens.
std::unordered_set<std::string_view> TokenStore::addresses_kept_beyond_ceiling() const
{
    std::unordered_set<std::string_view> kept;
    for (const TokenRecord& record : new_tokens_list_)
        keep_address_of(*record, kept);
    for (const auto* shown :
        top_ranked_candidates(right_table_candidates_, MAX_RANK_TOKENS_DISPLAY))
        kept.insert(shown->first);
    if (ranking_filtered_) {
        for (const auto* shown :
            top_ranked_candidates(right_table_candidates_, MAX_RANK_TOKENS_DISPLAY, nullptr, true))
            kept.insert(shown->first);
    }
    if (search_result_token_)
        keep_address_of(*search_result_token_, kept);
    for (const WatchedToken& watched : watchlist_.tokens())
        kept.insert(watched.address);
    return kept;
}

}  // namespace monitor
