#pragma once

#include <cstdint>

#include <QString>

namespace monitor {

// Clock time "hh:mm:ss" of a creation instant given in milliseconds since
// 1970-01-01T00:00:00Z, at the fixed offset UTC+8 (no daylight saving, never
// the machine's zone). Milliseconds are dropped toward the past, never
// rounded up. Every 64-bit value has a clock time, so this never fails.
QString creation_clock_text(std::int64_t milliseconds_since_epoch);

}  // namespace monitor
