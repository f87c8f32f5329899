#pragma once

#include <QList>
#include <QString>

#include "views/status_sink.h"

namespace monitor::test {

struct StatusMessage {
    QString text;
    int duration_ms;
    bool operator==(const StatusMessage&) const = default;
};

// Stands in for the window's status line and remembers every temporary text.
class RecordingStatusSink final : public StatusSink {
public:
    void show_temp_status(const QString& message, int duration_ms = 2000) override
    {
        messages.append({ message, duration_ms });
    }

    QList<StatusMessage> messages;
};

}  // namespace monitor::test
