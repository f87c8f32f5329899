#include "views/hover_hold.h"

#include <QEvent>
#include <QWidget>

namespace monitor {

QString held_title(const QString& title, bool held)
{
    return held ? title + QStringLiteral("  ⏸ 已暂停") : title;
}

HoverHold::HoverHold(QWidget& watched)
    : QObject(&watched)
    , watched_(watched)
{
    watched_.installEventFilter(this);
}

void HoverHold::set_enabled(bool on)
{
    // Switched on from a menu, the pointer may already rest on the table
    // without a new enter event.
    if (enabled_ != on)
        set_state(on, watched_.underMouse());
}

bool HoverHold::take_held()
{
    const bool through = let_through_;
    let_through_ = false;
    return held() && !through;
}

bool HoverHold::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &watched_) {
        if (event->type() == QEvent::Enter)
            set_state(enabled_, true);
        else if (event->type() == QEvent::Leave)
            set_state(enabled_, false);
    }
    return QObject::eventFilter(watched, event);
}

void HoverHold::set_state(bool enabled, bool hovered)
{
    const bool was_held = held();
    enabled_ = enabled;
    hovered_ = hovered;
    if (held() != was_held)
        Q_EMIT held_changed(held());
}

}  // namespace monitor
