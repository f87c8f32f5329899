#include "views/token_detail_marks.h"

#include <cmath>

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "tokens/token_keys.h"
#include "tokens/token_marks.h"
#include "tokens/token_store.h"
#include "tokens/token_values.h"
#include "views/plain_tool_tip.h"
#include "views/single_line_text.h"
#include "views/token_marks_text.h"

namespace monitor {

namespace {

// A received value shows on one line; its tool tip has room for more.
constexpr qsizetype VALUE_MAX_CHARS = 48;
constexpr qsizetype RAW_MAX_CHARS = 400;

bool is_share(std::string_view key)
{
    for (const std::string_view share : { DEV_SELL_SHARE_KEY, DEV_SHARE_KEY, BUNDLER_SHARE_KEY,
             NEW_WALLET_SHARE_KEY, KOL_SHARE_KEY, PRO_SHARE_KEY, BN_SHARE_KEY, TAX_RATE_KEY }) {
        if (key == share)
            return true;
    }
    return false;
}

void set_cell(QTableWidget& table, int row, int column, const QString& text, const QString& tip)
{
    auto* item = new QTableWidgetItem(text);
    item->setToolTip(tip);
    table.setItem(row, column, item);
}

}  // namespace

QString mark_field_text(std::string_view key, const FieldValue& value)
{
    const QString received
        = single_line_text(QString::fromStdString(text_form(value)), VALUE_MAX_CHARS);
    if (!is_share(key) || !value.is_number())
        return received;
    const double number = value.number();
    if (!std::isfinite(number))
        return received;
    return received + QStringLiteral(" (") + QString::fromStdString(mark_percent(number))
        + QLatin1Char(')');
}

TokenDetailMarks::TokenDetailMarks(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(QStringLiteral("风险标记"), this);
    caption->setTextFormat(Qt::PlainText);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    layout->addWidget(caption);
    marks_label_ = new QLabel(this);
    marks_label_->setTextFormat(Qt::PlainText);
    marks_label_->setWordWrap(true);
    layout->addWidget(marks_label_);
    fields_table_ = new QTableWidget(0, 2, this);
    fields_table_->setHorizontalHeaderLabels({ QStringLiteral("字段"), QStringLiteral("值") });
    fields_table_->horizontalHeader()->setStretchLastSection(true);
    fields_table_->verticalHeader()->setVisible(false);
    fields_table_->verticalHeader()->setDefaultSectionSize(22);
    fields_table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fields_table_->setColumnWidth(0, 110);
    layout->addWidget(fields_table_, 1);
}

void TokenDetailMarks::show_marks(
    const TokenStore& store, const std::string& address, const FieldValue& record)
{
    const MarksText marks = token_marks_text(store, address, record, SIZE_MAX);
    marks_label_->setText(marks.short_text.isEmpty() ? QStringLiteral("无") : marks.short_text);
    marks_label_->setToolTip(marks.tool_tip);

    int row = 0;
    fields_table_->setRowCount(0);
    for (const MarkField& field : mark_fields()) {
        const std::optional<FieldValue> value = record.member(field.key);
        if (!value)
            continue;
        fields_table_->insertRow(row);
        const QString raw = QString::fromUtf8(field.key.data(), qsizetype(field.key.size()))
            + QStringLiteral(": ")
            + single_line_text(QString::fromStdString(value->to_json().dump(
                                   -1, ' ', false, nlohmann::json::error_handler_t::replace)),
                RAW_MAX_CHARS);
        const QString tip = plain_tool_tip(raw);
        set_cell(*fields_table_, row, 0,
            QString::fromUtf8(field.label.data(), qsizetype(field.label.size())), tip);
        set_cell(*fields_table_, row, 1, mark_field_text(field.key, *value), tip);
        ++row;
    }
}

}  // namespace monitor
