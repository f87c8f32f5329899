#pragma once

#include <QObject>
#include <QString>

class QAction;
class QDialog;
class QHeaderView;
class QTableView;

namespace monitor {

// 显示的列…: which of a table's columns show. Every column can be hidden and
// shown again (the last one shown stays); a column shown again takes back
// its width and resize mode, so with every column shown the table is laid
// out exactly as at the start.
class ColumnChoice final : public QObject {
    Q_OBJECT
public:
    explicit ColumnChoice(QTableView& table);

    // The header menu's entry: opens the choice as a small dialog.
    QAction* action() const { return action_; }

    bool shown(int column) const;
    void set_shown(int column, bool shown);

    // The choice as kept with the settings, one "title=0|1" per column, so
    // a column added later keeps its own start (a column hidden at start
    // stays hidden); restore() leaves alone what it cannot read.
    QString kept_text() const;
    void restore(const QString& text);

    // The dialog while open (tests reach its boxes), else null.
    QDialog* dialog() const { return dialog_; }

Q_SIGNALS:
    void changed();

private:
    void open_dialog();
    QString title(int column) const;

    QTableView& table_;
    QHeaderView& header_;
    QAction* action_;
    QDialog* dialog_ = nullptr;
};

}  // namespace monitor
