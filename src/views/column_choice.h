#pragma once

#include <functional>
#include <vector>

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

    // A column the table has only while it is shown (absent at start): it is
    // offered beside the header's own, kept by its title like them, and left
    // alone by 全部显示. While present, its header section is the table's
    // to add and remove, not this choice's to hide.
    void offer_added_column(
        const QString& title, std::function<bool()> shown, std::function<void(bool)> set_shown);
    bool added_shown(const QString& title) const;
    void set_added_shown(const QString& title, bool shown);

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
    struct AddedColumn {
        QString title;
        std::function<bool()> shown;
        std::function<void(bool)> set_shown;
    };
    const AddedColumn* added_named(const QString& title) const;
    // The header's own columns, without the added ones present in it.
    std::vector<int> own_columns() const;
    bool is_last_shown() const;

    QTableView& table_;
    QHeaderView& header_;
    QAction* action_;
    QDialog* dialog_ = nullptr;
    std::vector<AddedColumn> added_;
};

}  // namespace monitor
