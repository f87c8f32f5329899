#pragma once

#include <QString>

#include "stream/stream_event.h"

namespace monitor {

// The status line's words for what the stream client reports. The retry
// figure is the pause the client was configured with, in seconds.
QString stream_status_text(const StreamEvent& event);

}  // namespace monitor
