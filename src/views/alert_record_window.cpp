#include "views/alert_record_window.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include "tokens/alert_record_csv.h"
#include "tokens/token_keys.h"
#include "tokens/token_store.h"
#include "views/alert_record_model.h"
#include "views/close_keys.h"
#include "views/row_keys.h"
#include "views/screen_fit.h"
#include "views/status_request.h"
#include "views/token_list_view.h"
#include "views/token_row_menu.h"

namespace monitor {

AlertRecordWindow::AlertRecordWindow(const TokenStore& store, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , store_(store)
    , model_(new AlertRecordModel(store, this))
    , sorted_(new QSortFilterProxyModel(this))
    , view_(new QTableView(this))
    , export_button_(new QPushButton(QStringLiteral("导出 CSV…"), this))
{
    setWindowTitle(QStringLiteral("提醒记录"));
    sorted_->setSourceModel(model_);
    sorted_->setSortRole(Qt::UserRole);
    view_->setModel(sorted_);
    set_up_token_list_view(*view_);
    connect(view_, &QWidget::customContextMenuRequested, this, &AlertRecordWindow::show_row_menu);
    connect(view_, &QAbstractItemView::doubleClicked, this,
        [this](const QModelIndex& index) { Q_EMIT token_activated(token_at(index.row())); });
    connect(export_button_, &QPushButton::clicked, this, &AlertRecordWindow::ask_where_to_export);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(export_button_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_);
    layout->addLayout(buttons);
    resize(1610, 560);
    fit_to_screen(*this);
    add_close_keys(*this);
    auto* keys = new RowKeys(
        *view_, [this](int row) { return token_at(row); },
        [this](const QString& text, int ms) { Q_EMIT status_text_requested(text, ms); });
    connect(keys, &RowKeys::open_requested, this, &AlertRecordWindow::token_activated);
}

void AlertRecordWindow::refresh()
{
    model_->refresh();
}

TokenRecord AlertRecordWindow::token_at(int view_row) const
{
    const int row = sorted_->mapToSource(sorted_->index(view_row, 0)).row();
    if (row < 0)
        return nullptr;
    const AlertRecordEntry& entry = store_.alert_record().newest(static_cast<std::size_t>(row));
    const auto pooled = store_.all_tokens_pool().find(entry.address);
    if (pooled != store_.all_tokens_pool().end())
        return pooled->second;
    return make_token_record(nlohmann::json { { std::string(CONTRACT_ADDRESS_KEY), entry.address },
        { std::string(NAME_KEY), entry.name }, { std::string(SYMBOL_KEY), entry.symbol } });
}

void AlertRecordWindow::show_row_menu(const QPoint& position)
{
    const QModelIndex index = view_->indexAt(position);
    if (!index.isValid())
        return;
    const TokenRecord token = token_at(index.row());
    const StatusRequest status
        = [this](const QString& text, int ms) { Q_EMIT status_text_requested(text, ms); };
    make_token_row_menu(
        token, status, [this, token] { Q_EMIT token_activated(token); }, this, row_menu_more_)
        ->popup(view_->viewport()->mapToGlobal(position));
}

void AlertRecordWindow::ask_where_to_export()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出 CSV…"),
        QStringLiteral("提醒记录.csv"), QStringLiteral("CSV (*.csv)"));
    if (!path.isEmpty())
        export_csv(path);
}

bool AlertRecordWindow::export_csv(const QString& path)
{
    const std::string csv = alert_record_csv(store_.alert_record());
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly)
        && file.write(csv.data(), static_cast<qint64>(csv.size())) == qint64(csv.size())
        && file.commit();
    Q_EMIT status_text_requested(written
            ? QStringLiteral("提醒记录已导出: %1 条").arg(store_.alert_record().size())
            : QStringLiteral("提醒记录无法导出"),
        TEMP_STATUS_MS);
    return written;
}

}  // namespace monitor
