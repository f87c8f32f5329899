#pragma once

#include <QString>

#include "stream/stream_event.h"

namespace monitor {

// The words for a failed connection, {e} of "❌ 连接断开: {e}, 5秒后重试...":
// Chinese, with Qt's own English words after them in parentheses where they
// add detail. A server's close reason and a raised failure's text are quoted
// as one cut line.
QString connection_failure_text(const StreamEvent& event);

}  // namespace monitor
