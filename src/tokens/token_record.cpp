#include "tokens/token_record.h"

namespace monitor {

namespace {

// Room for the annotations the store adds: last_updated, price_change_state,
// buy_change, score and flash_until; of them only price_change_state's
// "unchanged" is too long to sit in its slot.
constexpr std::size_t ANNOTATION_SLOTS = 5;
constexpr std::size_t ANNOTATION_BYTES = PRICE_UNCHANGED.size();

}  // namespace

TokenRecord make_token_record(const nlohmann::json& object)
{
    return std::make_shared<CompactRecord>(
        object, token_key_table(), ANNOTATION_SLOTS, ANNOTATION_BYTES);
}

}  // namespace monitor
