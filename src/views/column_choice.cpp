#include "views/column_choice.h"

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

bool ColumnChoice::shown(int column) const
{
    return !header_.isSectionHidden(column);
}

void ColumnChoice::set_shown(int column, bool on)
{
    if (column < 0 || column >= header_.count() || shown(column) == on)
        return;
    if (!on && header_.count() - header_.hiddenSectionCount() <= 1)
        return;  // an empty table would be no table
    header_.setSectionHidden(column, !on);
    Q_EMIT changed();
}

QString ColumnChoice::kept_text() const
{
    QStringList entries;
    for (int column = 0; column < header_.count(); ++column)
        entries << title(column) + VALUE_SEPARATOR + (shown(column) ? u'1' : u'0');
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
        for (int column = 0; column < header_.count(); ++column) {
            if (title(column) == name)
                set_shown(column, value == u"1");
        }
    }
}

// One box per column, applied as it is ticked.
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
    for (int column = 0; column < header_.count(); ++column) {
        auto* box = new QCheckBox(title(column), dialog_);
        box->setChecked(shown(column));
        connect(box, &QCheckBox::toggled, this, [this, column, box](bool on) {
            set_shown(column, on);
            box->setChecked(shown(column));  // the last column shown stays
        });
        layout->addWidget(box);
        boxes << box;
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
