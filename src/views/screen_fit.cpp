#include "views/screen_fit.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace monitor {

namespace {

// Before a window is shown its frame is not known: room for a title bar and
// thin borders is kept instead.
constexpr QSize ASSUMED_FRAME { 8, 36 };

QScreen* screen_of(const QWidget& window)
{
    if (const QWidget* parent = window.parentWidget()) {
        if (QScreen* screen = parent->window()->screen())
            return screen;
    }
    return window.screen() ? window.screen() : QGuiApplication::primaryScreen();
}

}  // namespace

QRect fitted_geometry(const QRect& wanted, const QRect& available, const QSize& frame)
{
    const QSize room = (available.size() - frame).expandedTo(QSize(1, 1));
    QRect fitted(wanted.topLeft(), wanted.size().boundedTo(room));
    const int left = available.left() + frame.width() / 2;
    const int top = available.top() + frame.height() - frame.width() / 2;
    const int right = available.left() + available.width() - frame.width() / 2 - fitted.width();
    const int bottom = available.top() + available.height() - frame.width() / 2 - fitted.height();
    fitted.moveTo(std::clamp(fitted.x(), left, std::max(left, right)),
        std::clamp(fitted.y(), top, std::max(top, bottom)));
    return fitted;
}

void fit_to_screen(QWidget& window)
{
    const QScreen* screen = screen_of(window);
    if (!screen)
        return;
    const QRect frame_rect = window.frameGeometry();
    const QRect inner = window.geometry();
    QSize frame = frame_rect.size() - inner.size();
    if (!window.testAttribute(Qt::WA_WState_Created) || frame.isNull())
        frame = ASSUMED_FRAME;
    QRect wanted = inner;
    if (!window.testAttribute(Qt::WA_Moved)) {
        // Never placed yet: centred on the screen of the window it belongs to.
        const QRect available = screen->availableGeometry();
        wanted.moveCenter(available.center());
    }
    window.setGeometry(fitted_geometry(wanted, screen->availableGeometry(), frame));
}

}  // namespace monitor
