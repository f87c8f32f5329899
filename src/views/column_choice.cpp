#include "views/column_choice.h"

#include <utility>

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QStringList>
#include <QTableView>
#include <QVBoxLayout>

#include "views/close_keys.h"

namespace monitor {

namespace {

const QLatin1Char ENTRY_SEPARATOR(';');
const QLatin1Char VALUE_SEPARATOR('=');

}  // namespace

ColumnChoice::ColumnChoice(QTableView& table)
    : QObject(&table)
    , table_(table)
    , header_(*table.horizontalHeader())
    , action_(new QAction(QStringLiteral("显示的列…"), this))
{
    connect(action_, &QAction::triggered, this, &ColumnChoice::open_dialog);
}

QString ColumnChoice::title(int column) const
{
    return table_.model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

void ColumnChoice::offer_added_column(
    const QString& title, std::function<bool()> shown, std::function<void(bool)> set_shown)
{
    added_.push_back({ title, std::move(shown), std::move(set_shown) });
}

const ColumnChoice::AddedColumn* ColumnChoice::added_named(const QString& title) const
{
    for (const AddedColumn& added : added_) {
        if (added.title == title)
            return &added;
    }
    return nullptr;
}

std::vector<int> ColumnChoice::own_columns() const
{
    std::vector<int> columns;
    for (int column = 0; column < header_.count(); ++column) {
        if (!added_named(title(column)))
            columns.push_back(column);
    }
    return columns;
}

bool ColumnChoice::is_last_shown() const
{
    return header_.count() - header_.hiddenSectionCount() <= 1;
}

bool ColumnChoice::shown(int column) const
{
    return !header_.isSectionHidden(column);
}

void ColumnChoice::set_shown(int column, bool on)
{
    if (column < 0 || column >= header_.count())
        return;
    if (added_named(title(column))) {
        set_added_shown(title(column), on);
        return;
    }
    if (shown(column) == on)
        return;
    if (!on && is_last_shown())
        return;  // an empty table would be no table
    header_.setSectionHidden(column, !on);
    Q_EMIT changed();
}

bool ColumnChoice::added_shown(const QString& title) const
{
    const AddedColumn* added = added_named(title);
    return added && added->shown();
}

void ColumnChoice::set_added_shown(const QString& title, bool on)
{
    const AddedColumn* added = added_named(title);
    if (!added || added->shown() == on || (!on && is_last_shown()))
        return;
    added->set_shown(on);
    Q_EMIT changed();
}

QString ColumnChoice::kept_text() const
{
    QStringList entries;
    for (const int column : own_columns())
        entries << title(column) + VALUE_SEPARATOR + (shown(column) ? u'1' : u'0');
    for (const AddedColumn& added : added_)
        entries << added.title + VALUE_SEPARATOR + (added.shown() ? u'1' : u'0');
    return entries.join(ENTRY_SEPARATOR);
}

void ColumnChoice::restore(const QString& text)
{
    const QStringList entries = text.split(ENTRY_SEPARATOR, Qt::SkipEmptyParts);
    for (const QString& entry : entries) {
        const qsizetype split = entry.lastIndexOf(VALUE_SEPARATOR);
        const QString value = entry.mid(split + 1);
        if (split <= 0 || (value != u"0" && value != u"1"))
            continue;
        const QString name = entry.left(split);
        if (added_named(name)) {
            set_added_shown(name, value == u"1");
            continue;
        }
        for (const int column : own_columns()) {
            if (title(column) == name)
                set_shown(column, value == u"1");
        }
    }
}

// One box per column, applied as it is ticked; the added columns' boxes come
// last.
void ColumnChoice::open_dialog()
{
    if (dialog_) {
        dialog_->raise();
        dialog_->activateWindow();
        return;
    }
    dialog_ = new QDialog(table_.window());
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    dialog_->setWindowTitle(QStringLiteral("显示的列"));
    connect(dialog_, &QObject::destroyed, this, [this] { dialog_ = nullptr; });
    auto* layout = new QVBoxLayout(dialog_);
    QList<QCheckBox*> boxes;
    for (const int column : own_columns()) {
        auto* box = new QCheckBox(title(column), dialog_);
        box->setChecked(shown(column));
        connect(box, &QCheckBox::toggled, this, [this, column, box](bool on) {
            set_shown(column, on);
            box->setChecked(shown(column));  // the last column shown stays
        });
        layout->addWidget(box);
        boxes << box;
    }
    for (const AddedColumn& added : added_) {
        auto* box = new QCheckBox(added.title, dialog_);
        box->setChecked(added.shown());
        connect(box, &QCheckBox::toggled, this, [this, title = added.title, box](bool on) {
            set_added_shown(title, on);
            box->setChecked(added_shown(title));
        });
        layout->addWidget(box);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog_);
    QPushButton* all = buttons->addButton(QStringLiteral("全部显示"), QDialogButtonBox::ResetRole);
    connect(all, &QPushButton::clicked, dialog_, [boxes] {
        for (QCheckBox* box : boxes)
            box->setChecked(true);
    });
    connect(buttons, &QDialogButtonBox::rejected, dialog_, &QDialog::close);
    layout->addWidget(buttons);
    add_close_keys(*dialog_);
    dialog_->show();
}

}  // namespace monitor
