#pragma once

#include <vector>

#include "tokens/token_store.h"

namespace monitor {

// What the new-token table shows: the list's records, newest first, held by
// the rows themselves so a click resolves against the rows as drawn.
inline std::vector<TokenRecord> new_token_rows(const TokenStore::RecordList& new_tokens_list)
{
    return { new_tokens_list.begin(), new_tokens_list.end() };
}

}  // namespace monitor
