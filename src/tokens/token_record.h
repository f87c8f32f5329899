#pragma once

#include <memory>

#include "tokens/compact_record.h"

namespace monitor {

// One token: the object received from the stream, held compactly, enriched
// in place with the monitor's annotations and shared by every holder, never
// copied.
using TokenRecord = std::shared_ptr<CompactRecord>;

}  // namespace monitor
