#pragma once

namespace monitor {

class TokenMonitor;

// For the end-to-end test binaries and the flood run's traced monitor only:
// writes to stderr each status text the window shows and, when they change,
// its table rows and pool size and the pinned row's name and symbol, each
// line with the milliseconds since the trace began. Standard output is
// untouched. With `pool_addresses`, also a digest of the pool's addresses
// when its size changes: a sort of the whole pool, fine for a test's few
// thousand tokens, a stall of its own in a flood of them.
void trace_for_end_to_end_test(TokenMonitor& window, bool pool_addresses);

}  // namespace monitor
