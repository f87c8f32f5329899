#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace monitor {

// A held table's title: "  ⏸ 已暂停" after its usual text while held.
QString held_title(const QString& title, bool held);

// Holds a table's rows still while the pointer rests over it: the table asks
// take_held() before it reads its rows again, and keeps the rows it shows
// while the answer is yes. Without enable() nothing is ever held.
class HoverHold final : public QObject {
    Q_OBJECT
public:
    explicit HoverHold(QWidget& watched);

    void set_enabled(bool on);
    bool enabled() const { return enabled_; }
    bool held() const { return enabled_ && hovered_; }
    // Whether this refresh keeps the rows shown; a pass asked for with
    // let_through_once() reads them anew and holds the new ones after it.
    bool take_held();
    // The trader changed what the table lists (a filter, a rule): the next
    // refresh shows it even under the pointer.
    void let_through_once() { let_through_ = true; }

Q_SIGNALS:
    void held_changed(bool held);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void set_state(bool enabled, bool hovered);

    QWidget& watched_;
    bool enabled_ = false;
    bool hovered_ = false;
    bool let_through_ = false;
};

}  // namespace monitor
