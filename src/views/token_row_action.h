#pragma once

#include <QAction>
#include <QString>

namespace monitor {

// An entry of the rows' menus that acts on the row's token (加入自选 /
// 移出自选): the menu hands it the row's address before it shows, and
// whoever connected `preparing` sets its text for that token.
class TokenRowAction final : public QAction {
    Q_OBJECT
public:
    using QAction::QAction;

    // Without an address the entry is offered disabled.
    void prepare(const QString& address)
    {
        setData(address);
        setEnabled(!address.isEmpty());
        Q_EMIT preparing(address);
    }
    QString address() const { return data().toString(); }

Q_SIGNALS:
    void preparing(const QString& address);
};

}  // namespace monitor
