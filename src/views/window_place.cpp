#include "views/window_place.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWidget>

#include "views/screen_fit.h"

namespace monitor {

namespace {

const QString MAXIMIZED = QStringLiteral("maximized");

}  // namespace

QString window_place_text(const QWidget& window)
{
    const QRect rect = window.isMaximized() ? window.normalGeometry() : window.geometry();
    QString text = QStringLiteral("%1 %2 %3 %4")
                       .arg(rect.x())
                       .arg(rect.y())
                       .arg(rect.width())
                       .arg(rect.height());
    if (window.isMaximized())
        text += QLatin1Char(' ') + MAXIMIZED;
    return text;
}

std::optional<WindowPlace> parse_window_place(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4 && !(parts.size() == 5 && parts[4] == MAXIMIZED))
        return std::nullopt;
    int numbers[4] = {};
    for (int index = 0; index < 4; ++index) {
        bool ok = false;
        numbers[index] = parts[index].toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (numbers[2] <= 0 || numbers[3] <= 0)
        return std::nullopt;
    return WindowPlace { QRect(numbers[0], numbers[1], numbers[2], numbers[3]), parts.size() == 5 };
}

std::optional<WindowPlace> place_on_screens(
    const WindowPlace& kept, const QList<QRect>& available_areas)
{
    for (const QRect& area : available_areas) {
        if (area.contains(kept.geometry.center()))
            return WindowPlace { fitted_geometry(kept.geometry, area, QSize()), kept.maximized };
    }
    return std::nullopt;
}

bool restore_window_place(QWidget& window, const QString& text)
{
    const std::optional<WindowPlace> kept = parse_window_place(text);
    if (!kept)
        return false;
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    const std::optional<WindowPlace> placed = place_on_screens(*kept, areas);
    if (!placed)
        return false;
    window.setGeometry(placed->geometry);
    window.setWindowState(placed->maximized ? (window.windowState() | Qt::WindowMaximized)
                                            : (window.windowState() & ~Qt::WindowMaximized));
    return true;
}

}  // namespace monitor
