#pragma once

#include <cstddef>
#include <memory>

#include <nlohmann/json.hpp>

#include "record/compact_record.h"
#include "tokens/token_keys.h"

namespace monitor {

// One token: the object received from the stream, held compactly, enriched
// in place with the monitor's annotations and shared by every holder, never
// copied.
using TokenRecord = std::shared_ptr<CompactRecord>;

// A token record of `object` on the token key table, with room for the
// annotations the store adds; throws std::invalid_argument for a non-object.
TokenRecord make_token_record(const nlohmann::json& object);

}  // namespace monitor
