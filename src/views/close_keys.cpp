#include "views/close_keys.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace monitor {

void add_close_keys(QWidget& window)
{
    for (const QKeySequence& keys :
        { QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W) }) {
        auto* shortcut = new QShortcut(keys, &window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, &window, &QWidget::close);
    }
}

}  // namespace monitor
