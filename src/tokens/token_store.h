#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "insertion_ordered_map.h"

namespace monitor {

// One token: the object received from the stream, enriched in place with the
// monitor's annotations and shared by every holder, never copied.
using TokenRecord = std::shared_ptr<nlohmann::json>;

inline constexpr std::size_t MAX_NEW_TOKENS_DISPLAY = 100;
inline constexpr double TOKEN_EXPIRATION_SECONDS = 1800.0;

// Every token heard of, in the containers the views read. Time comes in as
// an argument (seconds since the epoch); the store never reads a clock.
class TokenStore {
public:
    using RecordList = std::deque<TokenRecord>;
    using AddressSet = std::unordered_set<std::string>;
    using RecordPool = std::unordered_map<std::string, TokenRecord>;
    using CandidateMap = InsertionOrderedMap<TokenRecord>;

    const RecordList& new_tokens_list() const { return new_tokens_list_; }
    const AddressSet& seen_new_tokens() const { return seen_new_tokens_; }
    const RecordPool& all_tokens_pool() const { return all_tokens_pool_; }
    const CandidateMap& right_table_candidates() const { return right_table_candidates_; }

    const TokenRecord& search_result_token() const { return search_result_token_; }
    void set_search_result_token(TokenRecord record) { search_result_token_ = std::move(record); }

    // Batch operations over a JSON array of token objects. An element that
    // fails (not an object, or a score that cannot be read) ends only itself;
    // the messages of the failed elements are returned in batch order. A batch
    // that is not an array throws ConversionError.
    std::vector<std::string> handle_new_tokens(const nlohmann::json& batch, double now);
    std::vector<std::string> handle_update_tokens(const nlohmann::json& batch, double now);

    // Removes finished tokens idle for more than TOKEN_EXPIRATION_SECONDS from
    // the pool and the candidates; returns how many it removed.
    std::size_t cleanup_token_pool(double now);

private:
    void take_new_token(const nlohmann::json& element, double now);
    void apply_update(const nlohmann::json& update, double now);
    TokenRecord& merge_into_pool(const std::string& address, const nlohmann::json& update);
    void rescore(const std::string& address, const TokenRecord& record);

    RecordList new_tokens_list_;
    AddressSet seen_new_tokens_;
    RecordPool all_tokens_pool_;
    CandidateMap right_table_candidates_;
    TokenRecord search_result_token_;
};

}  // namespace monitor
