#pragma once

#include <QLabel>

#include "views/status_sink.h"

class QTimer;

namespace monitor {

// A tool window's own status line: a temporary text shows here for its
// time, then the line is empty again; each text also goes on to `outer`
// (the main window's line) so the window behind hears it too.
class StatusLine final : public QLabel, public StatusSink {
    Q_OBJECT
public:
    // `outer` must outlive the line.
    StatusLine(StatusSink& outer, QWidget* parent);

    void show_temp_status(const QString& message, int duration_ms = 2000) override;

private:
    StatusSink& outer_;
    QTimer* clear_timer_;
};

}  // namespace monitor
