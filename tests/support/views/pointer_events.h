#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace monitor::test {

// The pointer entering or leaving `widget`, as Qt tells a widget of it.
inline void point_at(QWidget& widget, bool entering)
{
    QEvent event(entering ? QEvent::Enter : QEvent::Leave);
    QCoreApplication::sendEvent(&widget, &event);
}

}  // namespace monitor::test
