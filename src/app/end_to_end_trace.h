#pragma once

namespace monitor {

class TokenMonitor;

// For the end-to-end test binaries and the flood run's traced monitor only:
// writes to stderr each status text the window shows and, when they change,
// its table rows and pool size and the pinned row's name and symbol, each
// line with the milliseconds since the trace began. Standard output is
// untouched.
void trace_for_end_to_end_test(TokenMonitor& window);

}  // namespace monitor
