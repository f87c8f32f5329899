/*
 * Builds the shared key table on first use and returns that same instance afterwards.
 */
#include "tokens/token_keys.h"

namespace monitor {

const KeyTable& token_key_table()
{
    static const KeyTable table(TOKEN_KEY_NAMES);
    return table;
}

}  // namespace monitor
