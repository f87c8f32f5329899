#pragma once

#include <QString>

namespace monitor {

// The status line as the views see it: they only ever show temporary texts.
class StatusSink {
public:
    virtual ~StatusSink() = default;
    virtual void show_temp_status(const QString& message, int duration_ms = 2000) = 0;
};

}  // namespace monitor
