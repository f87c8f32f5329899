#include "views/watchlist_model.h"

#include <algorithm>
#include <cmath>

#include "tokens/clock.h"
#include "tokens/token_keys.h"
#include "tokens/token_store.h"
#include "tokens/token_values.h"
#include "views/address_cell.h"
#include "views/number_format.h"
#include "views/single_line_text.h"
#include "views/table_cells.h"
#include "views/token_age.h"
#include "views/token_marks_text.h"

namespace monitor {

namespace {

constexpr int SHORT_ADDRESS_PREFIX = 6;
const FieldValue ABSENT_NULL;

double number_or_lowest(const FieldValue& record, std::string_view key)
{
    try {
        const double value = coerce_float(field_or(record, key, ABSENT_NULL));
        return std::isnan(value) ? -INFINITY : value;
    } catch (const ConversionError&) {
        return -INFINITY;
    }
}

QString holders_text(const FieldValue& record)
{
    const FieldValue value = field_or(record, HOLDERS_KEY, ABSENT_NULL);
    if (value.is_null())
        return {};
    try {
        return QString::number(coerce_int(value));
    } catch (const ConversionError&) {
        return single_line_text(QString::fromStdString(text_form(value)), NAME_MAX_CHARS);
    }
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

}  // namespace

WatchlistModel::WatchlistModel(const TokenStore& store, const Clock& clock, QObject* parent)
    : QAbstractTableModel(parent)
    , store_(store)
    , clock_(clock)
{
    for (const WatchedToken& token : store_.watchlist().tokens())
        shown_.push_back(token.address);
}

void WatchlistModel::refresh()
{
    const std::vector<WatchedToken>& tokens = store_.watchlist().tokens();
    const bool same = tokens.size() == shown_.size()
        && std::equal(tokens.begin(), tokens.end(), shown_.begin(),
            [](const WatchedToken& token, const std::string& address) {
                return token.address == address;
            });
    if (!same) {
        beginResetModel();
        shown_.clear();
        for (const WatchedToken& token : tokens)
            shown_.push_back(token.address);
        endResetModel();
        return;
    }
    if (!shown_.empty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, Column::count - 1));
}

QString WatchlistModel::address_at(int row) const
{
    return QString::fromStdString(shown_.at(static_cast<std::size_t>(row)));
}

int WatchlistModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int WatchlistModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Column::count;
}

QVariant WatchlistModel::data(const QModelIndex& index, int role) const
{
    const bool marks_tip = role == Qt::ToolTipRole && index.column() == Column::marks;
    if (!index.isValid() || index.row() >= rowCount()
        || (role != Qt::DisplayRole && role != Qt::UserRole && !marks_tip))
        return {};
    const std::string& address = shown_[static_cast<std::size_t>(index.row())];
    const WatchedToken* watched = store_.watchlist().find(address);
    const auto pooled = store_.all_tokens_pool().find(address);
    const bool in_pool = pooled != store_.all_tokens_pool().end();
    const FieldValue record = in_pool ? FieldValue(*pooled->second) : ABSENT_NULL;
    if (index.column() == Column::marks) {
        // A token gone from the pool has no record, hence no marks.
        const MarksText marks = in_pool ? token_marks_text(store_, address, record) : MarksText {};
        return marks_tip ? marks.tool_tip : marks.short_text;
    }
    const bool display = role == Qt::DisplayRole;
    const auto text = [&](std::string_view key) {
        return in_pool ? single_line_text(field_text(record, key), NAME_MAX_CHARS) : QString();
    };
    const auto amount = [&](std::string_view key) -> QVariant {
        if (!display)
            return in_pool ? number_or_lowest(record, key) : -INFINITY;
        return in_pool ? format_number(field_or(record, key, ABSENT_NULL)) : QString();
    };
    switch (index.column()) {
    case Column::name: {
        const QString name = text(NAME_KEY);
        return name.isEmpty() && display ? AddressCell::shown_address(
                   single_line_text(QString::fromStdString(address), STATUS_NAME_MAX_CHARS),
                   SHORT_ADDRESS_PREFIX)
                                         : QVariant(name);
    }
    case Column::symbol:
        return text(SYMBOL_KEY);
    case Column::age:
        if (!display)
            return in_pool ? -number_or_lowest(record, CREATE_TIME_KEY) : -INFINITY;
        return in_pool ? token_age_text(record, clock_.now()).value_or(QString()) : QString();
    case Column::market_cap:
        return amount(MARKET_CAP_KEY);
    case Column::liquidity:
        return amount(LIQUIDITY_KEY);
    case Column::holders:
        return display ? QVariant(in_pool ? holders_text(record) : QString())
                       : QVariant(in_pool ? number_or_lowest(record, HOLDERS_KEY) : -INFINITY);
    case Column::progress: {
        const double progress = in_pool ? number_or_lowest(record, PROGRESS_KEY) : -INFINITY;
        return display
            ? QVariant(std::isinf(progress) ? QString() : percent_text(std::max(progress, 0.0)))
            : QVariant(progress);
    }
    case Column::stage: {
        const std::optional<TokenStage> stage
            = in_pool ? pooled->second.stage.current() : std::nullopt;
        return display ? QVariant(stage_text(stage)) : QVariant(stage ? int(*stage) : -1);
    }
    case Column::score: {
        const std::optional<double> score = in_pool ? pooled->second.known_score() : std::nullopt;
        return display ? QVariant(score ? score_text(*score) : QString())
                       : QVariant(score.value_or(-INFINITY));
    }
    case Column::change: {
        const double now_cap = in_pool ? number_or_lowest(record, MARKET_CAP_KEY) : -INFINITY;
        const double then_cap = watched ? watched->market_cap_at_add : NAN;
        const bool known = std::isfinite(now_cap) && then_cap > 0.0;
        const double change = known ? now_cap / then_cap - 1.0 : -INFINITY;
        return display ? QVariant(known ? percent_text(change) : QString()) : QVariant(change);
    }
    }
    return {};
}

QVariant WatchlistModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const titles[Column::count] = { "名称", "符号", "年龄", "市值", "流动性",
        "持有人", "进度", "阶段", "评分", "加入后市值变化", "标记" };
    if (section < 0 || section >= Column::count)
        return {};
    return QString::fromUtf8(titles[section]);
}

}  // namespace monitor
