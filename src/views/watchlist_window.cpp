#include "views/watchlist_window.h"

#include <QHeaderView>
#include <QMenu>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include "tokens/token_keys.h"
#include "tokens/token_store.h"
#include "views/close_keys.h"
#include "views/row_keys.h"
#include "views/screen_fit.h"
#include "views/status_request.h"
#include "views/token_list_view.h"
#include "views/token_row_menu.h"
#include "views/watchlist_model.h"

namespace monitor {

WatchlistWindow::WatchlistWindow(const TokenStore& store, const Clock& clock, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , store_(store)
    , model_(new WatchlistModel(store, clock, this))
    , sorted_(new QSortFilterProxyModel(this))
    , view_(new QTableView(this))
{
    setWindowTitle(QStringLiteral("自选"));
    sorted_->setSourceModel(model_);
    sorted_->setSortRole(Qt::UserRole);
    view_->setModel(sorted_);
    set_up_token_list_view(*view_);
    connect(view_, &QWidget::customContextMenuRequested, this, &WatchlistWindow::show_row_menu);
    connect(view_, &QAbstractItemView::doubleClicked, this,
        [this](const QModelIndex& index) { Q_EMIT token_activated(token_at(index.row())); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_);
    resize(1110, 300);
    fit_to_screen(*this);
    add_close_keys(*this);
    auto* keys = new RowKeys(
        *view_, [this](int row) { return token_at(row); },
        [this](const QString& text, int ms) { Q_EMIT status_text_requested(text, ms); });
    connect(keys, &RowKeys::open_requested, this, &WatchlistWindow::token_activated);
}

void WatchlistWindow::refresh()
{
    model_->refresh();
}

TokenRecord WatchlistWindow::token_at(int view_row) const
{
    const int row = sorted_->mapToSource(sorted_->index(view_row, 0)).row();
    if (row < 0)
        return nullptr;
    const std::string address = model_->address_at(row).toStdString();
    const auto pooled = store_.all_tokens_pool().find(address);
    if (pooled != store_.all_tokens_pool().end())
        return pooled->second;
    return make_token_record(nlohmann::json { { std::string(CONTRACT_ADDRESS_KEY), address } });
}

void WatchlistWindow::show_row_menu(const QPoint& position)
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

}  // namespace monitor
