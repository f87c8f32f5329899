#pragma once

#include <optional>

#include <QList>
#include <QRect>
#include <QString>

class QWidget;

namespace monitor {

// A window's place as kept with the settings: "x y width height", then
// " maximized" when it was.
struct WindowPlace {
    QRect geometry;
    bool maximized = false;
};

QString window_place_text(const QWidget& window);
std::optional<WindowPlace> parse_window_place(const QString& text);

// Where a kept place goes on the screens there are now (their available
// areas): onto the screen that holds its centre, fitted to it; nowhere when
// that screen is gone (a laptop away from its second monitor).
std::optional<WindowPlace> place_on_screens(
    const WindowPlace& kept, const QList<QRect>& available_areas);

// Gives `window` its kept place if a screen of this session can hold it;
// otherwise the window keeps the place it has. True when placed.
bool restore_window_place(QWidget& window, const QString& text);

}  // namespace monitor
