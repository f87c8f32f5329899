#include "views/token_detail_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

#include "tokens/token_keys.h"
#include "tokens/token_score_breakdown.h"
#include "tokens/token_values.h"
#include "tokens/tracked_tokens.h"
#include "views/close_keys.h"
#include "views/number_format.h"
#include "views/plain_tool_tip.h"
#include "views/score_tooltip.h"
#include "views/screen_fit.h"
#include "views/status_line.h"
#include "views/table_cells.h"
#include "views/token_detail_charts.h"
#include "views/token_detail_links.h"
#include "views/token_detail_marks.h"
#include "views/token_detail_text.h"
#include "views/token_links.h"
#include "views/token_row_action.h"

namespace monitor {

namespace {

const FieldValue ABSENT;
const nlohmann::json EMPTY_OBJECT = nlohmann::json::object();
constexpr qsizetype SHOWN_LINK_LIMIT = 48;
constexpr QSize OPENING_SIZE { 1000, 960 };
// The charts scroll below this height, so the window shrinks to a laptop's.
constexpr int LEAST_CHARTS_HEIGHT = 220;
// The header's widths, in characters of its font, fixed so that no record
// sets the window's size: a name of 14 Chinese characters, a symbol of 10
// capitals and a whole contract address fit; longer texts are elided.
constexpr int NAME_WIDTH_CHARS = 14;
constexpr int SYMBOL_WIDTH_CHARS = 10;
constexpr int LINK_WIDTH_CHARS = 24;
constexpr int LINK_PADDING = 12;  // a flat button's margins

int text_width(const QWidget& widget, const QString& sample)
{
    return widget.fontMetrics().horizontalAdvance(sample) + 2 * widget.contentsMargins().left();
}

// `text` (already through the door) elided to the label's fixed width; the
// tool tip then holds all of it.
void show_elided(QLabel& label, const QString& text, Qt::TextElideMode mode)
{
    const QString shown = label.fontMetrics().elidedText(text, mode, label.contentsRect().width());
    label.setText(shown);
    label.setToolTip(shown == text ? QString() : plain_tool_tip(text));
}

// Every text here may come from the stream: never read as markup.
QLabel* plain_label(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Whole, for copying and the links, which take only a contract address.
QString address_of(const TokenRecord& token)
{
    return token ? whole_field_text(*token, CONTRACT_ADDRESS_KEY) : QString();
}

// The social link's text, empty when the record names none.
QString social_text(const FieldValue& record, std::string_view key)
{
    const FieldValue socials = field_or(record, SOCIALS_KEY, EMPTY_OBJECT);
    if (!socials.is_object())
        return {};
    const FieldValue link = field_or(socials, key, ABSENT);
    if (!is_truthy(link))
        return {};
    return QString::fromStdString(text_form(link));
}

// A website is known by its host; an X link is an account, which its path names.
QString shown_link(const QUrl& url, std::string_view key)
{
    if (key != TWITTER_KEY)
        return shown_host(url);
    QString path = url.path(QUrl::FullyEncoded);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return shown_host(url) + path;
}

QString stored_score_text(const FieldValue& record)
{
    try {
        return score_points_text(
            ordering_value(field_or(record, SCORE_KEY, FieldValue::integer(0))));
    } catch (const ConversionError&) {
        return QStringLiteral("无法读取");
    }
}

// Only a changed text is set: most refreshes leave the breakdown as it was.
void set_row(
    QTableWidget& table, int row, const QString& part, const QString& points, const QString& inputs)
{
    const QString texts[] = { part, points, inputs };
    for (int column = 0; column < 3; ++column) {
        QTableWidgetItem* item = table.item(row, column);
        if (!item)
            table.setItem(row, column, new QTableWidgetItem(texts[column]));
        else if (item->text() != texts[column])
            item->setText(texts[column]);
    }
}

// Every row in sight: the table is short and a scroll bar would hide the total.
void fit_height(QTableWidget& table)
{
    int height = table.horizontalHeader()->sizeHint().height() + 2 * table.frameWidth();
    for (int row = 0; row < table.rowCount(); ++row)
        height += table.rowHeight(row);
    table.setFixedHeight(height);
}

}  // namespace

TokenDetailWindow::TokenDetailWindow(const TokenStore& store, TokenRecord token, HistoryWatch watch,
    const Clock& clock, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , store_(store)
    , token_(std::move(token))
    , clock_(clock)
    , address_(address_of(token_))
    , series_(std::move(watch))
    , status_line_(new StatusLine(this))
    , status_([this](const QString& text, int duration_ms) {
        status_line_->show_temp_status(text, duration_ms);
        Q_EMIT status_text_requested(text, duration_ms);
    })
{
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(build_header());
    layout->addLayout(build_links());

    auto* score_row = new QHBoxLayout;
    score_label_ = plain_label(QString(), this);
    score_row->addWidget(score_label_);
    score_row->addStretch(1);
    layout->addLayout(score_row);

    breakdown_table_ = new QTableWidget(0, 3, this);
    breakdown_table_->setHorizontalHeaderLabels(
        { QStringLiteral("项目"), QStringLiteral("分数"), QStringLiteral("依据") });
    breakdown_table_->horizontalHeader()->setStretchLastSection(true);
    breakdown_table_->verticalHeader()->setVisible(false);
    breakdown_table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    breakdown_table_->verticalHeader()->setDefaultSectionSize(24);
    breakdown_table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The marks beside the breakdown: the window grows no taller.
    auto* score_and_marks = new QHBoxLayout;
    score_and_marks->addWidget(breakdown_table_, 3);
    marks_ = new TokenDetailMarks(this);
    score_and_marks->addWidget(marks_, 2);
    layout->addLayout(score_and_marks);

    charts_ = new TokenDetailCharts(this);
    auto* charts_area = new QScrollArea(this);
    charts_area->setWidget(charts_);
    charts_area->setWidgetResizable(true);
    charts_area->setFrameShape(QFrame::NoFrame);
    charts_area->setMinimumHeight(LEAST_CHARTS_HEIGHT);
    layout->addWidget(charts_area, 1);
    layout->addWidget(status_line_);
    resize(OPENING_SIZE);
    fit_to_screen(*this);
    add_close_keys(*this);

    attach_to_history();
    show_token();
    show_age();
}

QLabel* TokenDetailWindow::status_line() const
{
    return status_line_;
}

QLayout* TokenDetailWindow::build_header()
{
    auto* header = new QHBoxLayout;
    name_label_ = plain_label(QString(), this);
    QFont bold = name_label_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    name_label_->setFont(bold);
    name_label_->setFixedWidth(text_width(*name_label_, QString(NAME_WIDTH_CHARS, QChar(0x6C49))));
    symbol_label_ = plain_label(QString(), this);
    symbol_label_->setFixedWidth(
        text_width(*symbol_label_, QString(SYMBOL_WIDTH_CHARS, QLatin1Char('W'))));
    address_label_ = plain_label(QString(), this);
    address_label_->setFixedWidth(
        text_width(*address_label_, QStringLiteral("0x") + QString(40, QLatin1Char('D'))));
    show_elided(*address_label_, one_line_name(address_), Qt::ElideMiddle);
    address_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    copy_button_ = new QPushButton(QStringLiteral("复制"), this);
    connect(copy_button_, &QPushButton::clicked, this,
        [this] { copy_to_clipboard(address_, status_); });
    age_label_ = plain_label(QString(), this);
    gone_label_ = plain_label(QStringLiteral("已不在内存中"), this);
    gone_label_->setStyleSheet(QStringLiteral("QLabel { color: #c62828; font-weight: bold; }"));
    gone_label_->hide();

    header->addWidget(name_label_);
    header->addWidget(symbol_label_);
    header->addSpacing(12);
    header->addWidget(address_label_);
    header->addWidget(copy_button_);
    header->addSpacing(12);
    header->addWidget(plain_label(QStringLiteral("币龄"), this));
    header->addWidget(age_label_);
    header->addStretch(1);
    header->addWidget(gone_label_);
    return header;
}

QLayout* TokenDetailWindow::build_links()
{
    auto* links = new QHBoxLayout;
    page_button_ = new QPushButton(QStringLiteral("打开代币页面"), this);
    connect(
        page_button_, &QPushButton::clicked, this, [this] { open_binance_link(token_, status_); });
    bscscan_button_ = new QPushButton(QStringLiteral("BscScan"), this);
    connect(bscscan_button_, &QPushButton::clicked, this,
        [this] { open_bscscan_link(address_, status_); });
    page_button_->setEnabled(!address_.isEmpty());
    bscscan_button_->setEnabled(!address_.isEmpty());
    links->addWidget(page_button_);
    links->addWidget(bscscan_button_);
    links->addWidget(build_watch_button());
    links->addSpacing(12);
    website_link_ = social_link(WEBSITE_KEY, QStringLiteral("网站"), *links);
    twitter_link_ = social_link(TWITTER_KEY, QStringLiteral("X"), *links);
    links->addStretch(1);
    return links;
}

// The button shows the entry as its connection names it, and is offered
// only while the entry is.
QPushButton* TokenDetailWindow::build_watch_button()
{
    watch_action_ = new TokenRowAction(QStringLiteral("加入自选"), this);
    watch_action_->setEnabled(false);
    watch_button_ = new QPushButton(watch_action_->text(), this);
    watch_button_->setEnabled(false);
    connect(watch_action_, &QAction::changed, watch_button_, [this] {
        watch_button_->setText(watch_action_->text());
        watch_button_->setEnabled(watch_action_->isEnabled());
    });
    connect(watch_button_, &QPushButton::clicked, watch_action_, &QAction::trigger);
    return watch_button_;
}

// An http or https link shows its host in ASCII (an X link its account too)
// and opens on click; any other text shows as text and opens nothing. Both
// keep one width, elided.
QWidget* TokenDetailWindow::social_link(std::string_view key, const QString& caption, QLayout& row)
{
    row.addWidget(plain_label(caption, this));
    const QString text = token_ ? social_text(*token_, key) : QString();
    const int width = text_width(*this, QString(LINK_WIDTH_CHARS, QLatin1Char('n')));
    const auto elided = [this, width](const QString& whole) {
        return fontMetrics().elidedText(whole, Qt::ElideMiddle, width - LINK_PADDING);
    };
    QWidget* shown = nullptr;
    if (const std::optional<QUrl> url = openable_social_url(text)) {
        auto* button = new QPushButton(elided(one_line_name(shown_link(*url, key))), this);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setToolTip(
            plain_tool_tip(one_line_name(QString::fromLatin1(url->toEncoded()), SHOWN_LINK_LIMIT)));
        connect(
            button, &QPushButton::clicked, this, [this, link = *url] { open_link(link, status_); });
        shown = button;
    } else {
        shown = plain_label(
            text.isEmpty() ? QStringLiteral("无") : elided(one_line_name(text, SHOWN_LINK_LIMIT)),
            this);
    }
    shown->setFixedWidth(width);
    row.addWidget(shown);
    return shown;
}

// A token the pool holds is watched from now on; one it no longer held
// (a pinned or listed record after the cleanup) shows what it was.
void TokenDetailWindow::attach_to_history()
{
    if (series_)
        token_ = store_.all_tokens_pool().at(address_.toStdString());
    update_presence();
}

void TokenDetailWindow::update_presence()
{
    left_the_pool_
        = !series_ || store_.history().find(address_.toStdString()).get() != series_.series();
    gone_label_->setVisible(left_the_pool_);
}

void TokenDetailWindow::follow_store()
{
    update_presence();
    show_age();
    if (series_ && series_.series()->revision() != drawn_revision_)
        show_token();
}

void TokenDetailWindow::show_token()
{
    if (!left_the_pool_) {
        // A new announcement may have replaced the pool's record.
        const auto pooled = store_.all_tokens_pool().find(address_.toStdString());
        if (pooled != store_.all_tokens_pool().end())
            token_ = pooled->second;
    }
    const QString name = token_ ? field_text(*token_, NAME_KEY) : QString();
    const QString symbol = token_ ? field_text(*token_, SYMBOL_KEY) : QString();
    setWindowTitle(detail_window_title(name, symbol));
    show_elided(*name_label_, one_line_name(name), Qt::ElideRight);
    show_elided(*symbol_label_, one_line_name(symbol), Qt::ElideRight);
    score_label_->setText(
        QStringLiteral("潜力分 ") + (token_ ? stored_score_text(*token_) : QStringLiteral("0")));
    show_breakdown();
    if (token_)
        marks_->show_marks(store_, address_.toStdString(), *token_);
    if (series_) {
        charts_->show_samples(series_.series()->samples());
        drawn_revision_ = series_.series()->revision();
    }
}

// The same parts and numbers as the ranking's score tooltip, as a table.
void TokenDetailWindow::show_breakdown()
{
    QTableWidget& table = *breakdown_table_;
    if (!token_) {
        table.setRowCount(0);
        return;
    }
    ScoreBreakdown breakdown;
    try {
        breakdown = compute_score_breakdown(*token_);
    } catch (const ConversionError& error) {
        table.setRowCount(1);
        set_row(table, 0, QStringLiteral("门槛"), QString(),
            QStringLiteral("无法读取：") + one_line_name(QString::fromUtf8(error.what())));
        fit_height(table);
        return;
    }
    const bool passed = breakdown.gate == ScoreGate::none;
    const std::vector<ScorePartText> parts
        = passed ? score_part_texts(breakdown) : std::vector<ScorePartText> {};
    table.setRowCount(static_cast<int>(parts.size()) + 2);
    set_row(table, 0, QStringLiteral("门槛"), QString(),
        passed ? QStringLiteral("通过") : score_gate_text(breakdown));
    int row = 1;
    for (const ScorePartText& part : parts) {
        const QString inputs = part.inputs.isEmpty()
            ? part.name + QLatin1Char(' ') + format_number(FieldValue::real(breakdown.market_cap))
            : part.inputs;
        set_row(table, row++, part.name, part.points, inputs);
    }
    set_row(table, row, QStringLiteral("合计"), score_points_text(breakdown.total), QString());
    fit_height(table);
}

void TokenDetailWindow::show_age()
{
    if (!token_)
        return;
    try {
        const std::int64_t created
            = coerce_int(field_or(*token_, CREATE_TIME_KEY, FieldValue::integer(0)));
        age_label_->setText(
            created > 0 ? detail_age_text(created, clock_.now()) : QStringLiteral("未知"));
    } catch (const ConversionError&) {
        age_label_->setText(QStringLiteral("未知"));
    }
}

}  // namespace monitor
