#pragma once

#include <QLabel>

class QTimer;

namespace monitor {

// A tool window's own status line: a temporary text shows here for its
// time, then the line is empty again.
class StatusLine final : public QLabel {
    Q_OBJECT
public:
    explicit StatusLine(QWidget* parent);

    void show_temp_status(const QString& message, int duration_ms);

private:
    QTimer* clear_timer_;
};

}  // namespace monitor
