#include "views/stage_board.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "tokens/clock.h"
#include "tokens/token_store.h"
#include "views/close_keys.h"
#include "views/hover_hold.h"
#include "views/row_keys.h"
#include "views/screen_fit.h"
#include "views/stage_columns.h"
#include "views/stage_progress_delegate.h"
#include "views/stage_table_model.h"
#include "views/token_links.h"
#include "views/token_row_menu.h"

namespace monitor {

namespace {

QString stage_title(TokenStage stage)
{
    switch (stage) {
    case TokenStage::fresh:
        return QStringLiteral("新创建");
    case TokenStage::filling:
        return QStringLiteral("即将打满");
    case TokenStage::filled:
        return QStringLiteral("已打满");
    }
    return {};
}

constexpr int ROW_HEIGHT = 24;
constexpr int OPENING_HEIGHT = 800;

// A table's width with every column whole and room for its scroll bar.
int whole_table_width(const QTableView& view)
{
    int width = 2 * view.frameWidth() + view.verticalScrollBar()->sizeHint().width();
    for (const StageColumn& column : stage_columns())
        width += column.width;
    return width;
}

void lay_out(QTableView& view)
{
    for (const StageColumn& column : stage_columns())
        view.setColumnWidth(column.index, column.width);
    // One line a row: a long name is cut, never wrapped to a taller row.
    view.setWordWrap(false);
    view.setTextElideMode(Qt::ElideRight);
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(ROW_HEIGHT);
    view.verticalHeader()->hide();
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.setContextMenuPolicy(Qt::CustomContextMenu);
}

}  // namespace

StageBoard::StageBoard(const TokenStore& store, const Clock& clock, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , store_(store)
    , clock_(clock)
    , status_([this](const QString& text, int duration_ms) {
        Q_EMIT status_text_requested(text, duration_ms);
    })
    , rule_switch_(new QCheckBox(QStringLiteral("只看符合规则的代币"), this))
    , threshold_box_(new QDoubleSpinBox(this))
{
    setWindowTitle(QStringLiteral("代币阶段看板"));
    threshold_box_->setRange(STAGE_THRESHOLD_LOWEST * 100.0, STAGE_THRESHOLD_HIGHEST * 100.0);
    threshold_box_->setDecimals(0);
    threshold_box_->setSuffix(QStringLiteral("%"));
    threshold_box_->setPrefix(QStringLiteral("即将打满自 "));
    threshold_box_->setValue(store_.stages().threshold() * 100.0);

    auto* controls = new QHBoxLayout;
    controls->addWidget(rule_switch_);
    controls->addWidget(threshold_box_);
    controls->addStretch();
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setChildrenCollapsible(false);
    tabs_ = new QTabWidget(this);
    for (TokenStage stage : { TokenStage::fresh, TokenStage::filling, TokenStage::filled })
        boxes_[static_cast<std::size_t>(stage)] = make_column(stage);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(splitter_, 1);
    layout->addWidget(tabs_, 1);
    arrange(false);
    resize(side_by_side_width(), OPENING_HEIGHT);
    fit_to_screen(*this);
    add_close_keys(*this);

    connect(rule_switch_, &QCheckBox::toggled, this, [this](bool on) {
        for (Column& column : columns_)
            column.model->set_rule_only(on);
        refresh();
    });
    connect(threshold_box_, &QDoubleSpinBox::valueChanged, this, [this](double percent) {
        Q_EMIT threshold_requested(percent / 100.0);
        refresh();
    });
}

QWidget* StageBoard::make_column(TokenStage stage)
{
    Column& column = columns_[static_cast<std::size_t>(stage)];
    auto* box = new QWidget(this);
    column.title = new QLabel(stage_title(stage), box);
    column.title->setTextFormat(Qt::PlainText);
    column.model = new StageTableModel(store_, stage, clock_, this);
    // The proxy sorts only when asked, so a paused column keeps its order.
    auto* sorted = new QSortFilterProxyModel(this);
    sorted->setSourceModel(column.model);
    sorted->setSortRole(Qt::UserRole);
    sorted->setDynamicSortFilter(false);
    column.view = new QTableView(box);
    column.view->setModel(sorted);
    for (const StageColumn& described : stage_columns()) {
        if (described.drawn_as_bar)
            column.view->setItemDelegateForColumn(
                described.index, new StageProgressDelegate(column.view));
    }
    column.view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    column.view->setSortingEnabled(true);
    auto* default_order = new QAction(QStringLiteral("默认顺序"), column.view);
    connect(default_order, &QAction::triggered, column.view,
        [view = column.view] { view->sortByColumn(-1, Qt::AscendingOrder); });
    column.view->horizontalHeader()->addAction(default_order);
    column.view->horizontalHeader()->setContextMenuPolicy(Qt::ActionsContextMenu);
    lay_out(*column.view);
    column.view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* hold = new HoverHold(*column.view);
    hold->set_enabled(true);
    connect(hold, &HoverHold::held_changed, this,
        [this, &column](bool held) { set_paused(column, held); });
    connect(column.view, &QTableView::clicked, this,
        [this, &column](const QModelIndex& index) { open_name(column, index); });
    connect(column.view, &QTableView::doubleClicked, this,
        [this, &column](const QModelIndex& index) { activate(column, index); });
    connect(column.view, &QWidget::customContextMenuRequested, this,
        [this, &column](const QPoint& position) { show_row_menu(column, position); });
    auto* keys = new RowKeys(
        *column.view, [this, &column](int row) { return token_at(column, row); }, status_);
    connect(keys, &RowKeys::open_requested, this, &StageBoard::token_activated);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(column.title);
    layout->addWidget(column.view);
    return box;
}

StageTableModel& StageBoard::model(TokenStage stage) const
{
    return *columns_[static_cast<std::size_t>(stage)].model;
}

QTableView& StageBoard::view(TokenStage stage) const
{
    return *columns_[static_cast<std::size_t>(stage)].view;
}

QLabel& StageBoard::title(TokenStage stage) const
{
    return *columns_[static_cast<std::size_t>(stage)].title;
}

// A column sorted by the trader is sorted again when its rows or values
// moved: the proxy does not sort by itself, so a paused column keeps its order.
void StageBoard::refresh()
{
    missed_refresh_ = isVisible() && isMinimized();
    if (missed_refresh_)
        return;
    for (Column& column : columns_) {
        if (!column.model->refresh() || column.model->paused())
            continue;
        const QHeaderView& header = *column.view->horizontalHeader();
        if (header.sortIndicatorSection() >= 0)
            column.view->model()->sort(header.sortIndicatorSection(), header.sortIndicatorOrder());
    }
}

void StageBoard::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && missed_refresh_ && !isMinimized())
        refresh();
}

void StageBoard::set_paused(Column& column, bool on)
{
    if (column.model->paused() == on)
        return;
    column.model->set_paused(on);
    const QString title = stage_title(column.model->stage());
    column.title->setText(held_title(title, on));
    if (!on)
        column.model->refresh();
}

void StageBoard::open_name(const Column& column, const QModelIndex& index)
{
    if (index.column() != StageTableModel::name)
        return;
    if (const TokenRecord token = token_at(column, index.row()))
        open_binance_link(token, status_);
}

// The name cell keeps its single click: the page.
void StageBoard::activate(const Column& column, const QModelIndex& index)
{
    if (index.column() == StageTableModel::name)
        return;
    if (const TokenRecord token = token_at(column, index.row()))
        Q_EMIT token_activated(token);
}

void StageBoard::show_row_menu(const Column& column, const QPoint& position)
{
    const TokenRecord token = token_at(column, column.view->rowAt(position.y()));
    if (!token)
        return;
    make_token_row_menu(
        token, status_, [this, token] { Q_EMIT token_activated(token); }, this, row_menu_more_)
        ->popup(column.view->viewport()->mapToGlobal(position));
}

// The pool's record of the token a row of the view shows, or none.
TokenRecord StageBoard::token_at(const Column& column, int view_row) const
{
    if (view_row < 0)
        return nullptr;
    const auto* sorted = static_cast<const QSortFilterProxyModel*>(column.view->model());
    const int row = sorted->mapToSource(sorted->index(view_row, 0)).row();
    if (row < 0)
        return nullptr;
    const auto entry = store_.all_tokens_pool().find(column.model->address_at(row).toStdString());
    if (entry == store_.all_tokens_pool().end())
        return nullptr;
    return entry->second;
}

int StageBoard::side_by_side_width() const
{
    const QMargins margins = layout()->contentsMargins();
    constexpr int columns = static_cast<int>(TOKEN_STAGE_COUNT);
    return columns * whole_table_width(*columns_.front().view)
        + (columns - 1) * splitter_->handleWidth() + margins.left() + margins.right();
}

void StageBoard::closeEvent(QCloseEvent* event)
{
    Q_EMIT closing();
    QWidget::closeEvent(event);
}

void StageBoard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width() < side_by_side_width());
}

// The columns move between the splitter and the tabs; each keeps its table,
// its order and its hold.
void StageBoard::arrange(bool tabs)
{
    if (tabs == shows_tabs_ && (tabs ? tabs_->count() : splitter_->count()) == TOKEN_STAGE_COUNT)
        return;
    shows_tabs_ = tabs;
    for (std::size_t index = 0; index < boxes_.size(); ++index) {
        if (tabs) {
            tabs_->addTab(boxes_[index], stage_title(columns_[index].model->stage()));
        } else {
            // The tabs hid the pages not in front.
            splitter_->addWidget(boxes_[index]);
            boxes_[index]->show();
        }
    }
    splitter_->setVisible(!tabs);
    tabs_->setVisible(tabs);
}

}  // namespace monitor
