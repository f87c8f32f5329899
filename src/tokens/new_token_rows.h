#pragma once

#include <unordered_set>
#include <vector>

#include "tokens/token_store.h"

namespace monitor {

// What the new-token table shows: the list's records, newest first, held by
// the rows themselves so a click resolves against the rows as drawn.
inline std::vector<TokenRecord> new_token_rows(const TokenStore::RecordList& new_tokens_list)
{
    return { new_tokens_list.begin(), new_tokens_list.end() };
}

// The rows `shown` kept for a table held still under the pointer; fewer
// than the list has are followed by the list's other records, newest first,
// until the rows are as many as the list's: a hold never keeps rows empty.
inline std::vector<TokenRecord> held_new_token_rows(
    std::vector<TokenRecord> shown, const TokenStore::RecordList& new_tokens_list)
{
    if (shown.size() >= new_tokens_list.size())
        return shown;
    std::unordered_set<const CompactRecord*> kept;
    for (const TokenRecord& record : shown)
        kept.insert(record.get());
    for (const TokenRecord& record : new_tokens_list) {
        if (shown.size() >= new_tokens_list.size())
            break;
        if (!kept.contains(record.get()))
            shown.push_back(record);
    }
    return shown;
}

}  // namespace monitor
