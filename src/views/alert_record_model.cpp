#include "views/alert_record_model.h"

#include <cmath>

#include "record/field_value.h"
#include "tokens/alert_record.h"
#include "tokens/alert_record_csv.h"
#include "tokens/shown_text.h"
#include "tokens/token_store.h"
#include "views/address_cell.h"
#include "views/number_format.h"
#include "views/single_line_text.h"
#include "views/token_age.h"
#include "views/token_marks_text.h"

namespace monitor {

namespace {

constexpr int SHORT_ADDRESS_PREFIX = 6;

QString kind_text(AlertKind kind)
{
    switch (kind) {
    case AlertKind::named:
        return QStringLiteral("提醒");
    case AlertKind::counted:
        return QStringLiteral("计数");
    case AlertKind::short_lived:
        return QStringLiteral("短暂符合");
    case AlertKind::watched_filling:
        return QStringLiteral("自选即将打满");
    case AlertKind::watched_filled:
        return QStringLiteral("自选已打满");
    }
    return {};
}

QString stage_text(std::optional<TokenStage> stage)
{
    if (!stage)
        return {};
    switch (*stage) {
    case TokenStage::fresh:
        return QStringLiteral("新创建");
    case TokenStage::filling:
        return QStringLiteral("即将打满");
    case TokenStage::filled:
        return QStringLiteral("已打满");
    }
    return {};
}

// "MM-DD hh:mm:ss" at UTC+8, as the creation times read.
QString alert_time_text(double seconds)
{
    return QString::fromStdString(utc8_time_text(seconds)).mid(5);
}

QString amount_text(double value)
{
    return std::isnan(value) ? QString() : format_number(FieldValue::real(value));
}

QString market_text(const std::string& text, qsizetype max_chars = NAME_MAX_CHARS)
{
    // Only the start of a long name is read, at every paint.
    return QString::fromStdString(shown_text(text, std::size_t(max_chars)));
}

double sortable(double value)
{
    return std::isnan(value) ? -INFINITY : value;
}

}  // namespace

AlertRecordModel::AlertRecordModel(const TokenStore& store, QObject* parent)
    : QAbstractTableModel(parent)
    , store_(store)
    , shown_added_(store.alert_record().added())
    , shown_version_(store.alert_record().version())
{
}

const AlertRecord& AlertRecordModel::record() const
{
    return store_.alert_record();
}

void AlertRecordModel::refresh()
{
    if (record().added() != shown_added_) {
        beginResetModel();
        shown_added_ = record().added();
        shown_version_ = record().version();
        endResetModel();
        return;
    }
    if (record().version() == shown_version_ || record().empty())
        return;
    shown_version_ = record().version();
    Q_EMIT dataChanged(index(0, Column::stage), index(rowCount() - 1, Column::count - 1));
}

QString AlertRecordModel::address_at(int row) const
{
    return QString::fromStdString(record().newest(static_cast<std::size_t>(row)).address);
}

int AlertRecordModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(record().size());
}

int AlertRecordModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Column::count;
}

QVariant AlertRecordModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const AlertRecordEntry& entry = record().newest(static_cast<std::size_t>(index.row()));
    if (role == Qt::ToolTipRole && index.column() == Column::marks)
        return marks_text(entry.marks).tool_tip;
    if (role != Qt::DisplayRole && role != Qt::UserRole)
        return {};
    const bool display = role == Qt::DisplayRole;
    const std::optional<double> to_fill = entry.seconds_to_fill();
    switch (index.column()) {
    case Column::alerted_at:
        return display ? QVariant(alert_time_text(entry.alerted_at)) : entry.alerted_at;
    case Column::kind:
        return kind_text(entry.kind);
    case Column::name:
        return market_text(entry.name);
    case Column::symbol:
        return market_text(entry.symbol);
    case Column::address:
        return display ? AddressCell::shown_address(
                   market_text(entry.address, STATUS_NAME_MAX_CHARS), SHORT_ADDRESS_PREFIX)
                       : QVariant(QString::fromStdString(entry.address));
    case Column::score:
        return display ? QVariant(std::isnan(entry.score) ? QString() : score_text(entry.score))
                       : sortable(entry.score);
    case Column::market_cap:
        return display ? QVariant(amount_text(entry.market_cap)) : sortable(entry.market_cap);
    case Column::liquidity:
        return display ? QVariant(amount_text(entry.liquidity)) : sortable(entry.liquidity);
    case Column::holders:
        return display ? QVariant(
                   std::isnan(entry.holders) ? QString() : QString::number(entry.holders, 'f', 0))
                       : sortable(entry.holders);
    case Column::progress:
        return display
            ? QVariant(std::isnan(entry.progress) ? QString() : percent_text(entry.progress))
            : sortable(entry.progress);
    case Column::stage:
        return display ? QVariant(stage_text(entry.stage))
                       : QVariant(entry.stage ? int(*entry.stage) : -1);
    case Column::peak_market_cap:
        return display ? QVariant(amount_text(entry.peak_market_cap))
                       : sortable(entry.peak_market_cap);
    case Column::peak_multiple: {
        const double multiple = entry.peak_multiple();
        return display
            ? QVariant(std::isnan(multiple) ? QString()
                                            : QStringLiteral("%1x").arg(fixed_text(multiple, 2)))
            : sortable(multiple);
    }
    case Column::filled:
        return display ? QVariant(entry.filled_at ? QStringLiteral("是") : QStringLiteral("否"))
                       : QVariant(entry.filled_at ? 1 : 0);
    case Column::time_to_fill:
        return display ? QVariant(to_fill ? age_text(*to_fill) : QString())
                       : QVariant(to_fill ? *to_fill : INFINITY);
    case Column::marks:
        return marks_text(entry.marks).short_text;
    }
    return {};
}

QVariant AlertRecordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const titles[Column::count]
        = { "提醒时间", "类型", "名称", "符号", "地址", "潜力分", "市值", "流动性", "持有人",
              "进度", "当前阶段", "最高市值", "最高倍数", "已打满", "打满用时", "标记" };
    if (section < 0 || section >= Column::count)
        return {};
    return QString::fromUtf8(titles[section]);
}

}  // namespace monitor
