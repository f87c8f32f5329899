#include "views/status_line.h"

#include <QTimer>

namespace monitor {

StatusLine::StatusLine(QWidget* parent)
    : QLabel(parent)
    , clear_timer_(new QTimer(this))
{
    setTextFormat(Qt::PlainText);
    // A long text is cut at the window's edge instead of widening the window.
    setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
    clear_timer_->setSingleShot(true);
    connect(clear_timer_, &QTimer::timeout, this, &QLabel::clear);
}

void StatusLine::show_temp_status(const QString& message, int duration_ms)
{
    setText(message);
    clear_timer_->start(duration_ms);
}

}  // namespace monitor
