#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace monitor {

// The smallest size every window of the monitor must shrink to, with all of
// its controls still reachable: a 1280x720 laptop screen less its panels.
inline constexpr QSize LEAST_WINDOW_SIZE { 1260, 680 };

// `wanted` placed within `available`: no larger than it, moved inside it,
// keeping `frame` (the window manager's border and title, outside `wanted`)
// on the screen too.
QRect fitted_geometry(const QRect& wanted, const QRect& available, const QSize& frame);

// Keeps a tool window within the screen it opens on (QScreen::availableGeometry):
// shrunk if it wants more, moved inside if it would stick out. Called before
// the window is first shown.
void fit_to_screen(QWidget& window);

}  // namespace monitor
