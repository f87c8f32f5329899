#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "views/status_request.h"

namespace monitor::test {

struct StatusMessage {
    QString text;
    int duration_ms;
    bool operator==(const StatusMessage&) const = default;
};

// Stands in for the window's status line and remembers every temporary text
// a part asks for, as the window's wiring would show it.
class RecordingStatusSink final {
public:
    // Records what `part` sends as status_text_requested; this must outlive
    // the part's requests.
    template <typename Part>
    void listen(Part& part)
    {
        QObject::connect(&part, &Part::status_text_requested, &part,
            [this](const QString& text, int duration_ms) { record(text, duration_ms); });
    }

    // What a view's helper is handed instead of the status line.
    StatusRequest request()
    {
        return [this](const QString& text, int duration_ms) { record(text, duration_ms); };
    }

    QList<StatusMessage> messages;

private:
    void record(const QString& text, int duration_ms) { messages.append({ text, duration_ms }); }
};

}  // namespace monitor::test
