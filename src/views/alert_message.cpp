#include "views/alert_message.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "tokens/token_keys.h"
#include "tokens/token_values.h"
#include "views/code_points.h"
#include "views/number_format.h"
#include "views/single_line_text.h"
#include "views/table_cells.h"
#include "views/token_age.h"
#include "views/token_marks_text.h"

namespace monitor {

namespace {

const nlohmann::json ZERO = 0;
const nlohmann::json ABSENT = nullptr;
// An address is cleaned whole, then shortened.
constexpr qsizetype WHOLE = std::numeric_limits<qsizetype>::max();

std::optional<double> score_of(const FieldValue& record)
{
    try {
        return ordering_value(field_or(record, SCORE_KEY, ZERO));
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

QString name_text(const FieldValue& record, std::string_view key)
{
    return single_line_text(field_text(record, key), NAME_MAX_CHARS);
}

// First 6 and last 4 characters; an address that short shows whole.
QString short_address(const std::string& address)
{
    constexpr qsizetype HEAD = 6;
    constexpr qsizetype TAIL = 4;
    const QString text = single_line_text(QString::fromStdString(address), WHOLE);
    if (code_point_count(text) <= HEAD + TAIL)
        return text;
    return first_code_points(text, HEAD) + QStringLiteral("...") + last_code_points(text, TAIL);
}

QString alert_line(const Announcement& announcement, double now, const TokenStore* store)
{
    const FieldValue& record = *announcement.record;
    const std::optional<double> score = score_of(record);
    QString line = QStringLiteral("%1 %2 · 潜力分 %3 · 市值 %4 · 流动性 %5 · %6")
                       .arg(name_text(record, NAME_KEY), name_text(record, SYMBOL_KEY),
                           score ? score_text(*score) : QString(),
                           format_number(field_or(record, MARKET_CAP_KEY, ZERO)),
                           format_number(field_or(record, LIQUIDITY_KEY, ZERO)),
                           short_address(announcement.address));
    if (const std::optional<QString> age = token_age_text(record, now))
        line += QStringLiteral(" · ") + *age;
    if (store) {
        const QString marks
            = token_marks_text(*store, announcement.address, record, ALERT_LINE_MARKS).short_text;
        if (!marks.isEmpty())
            line += QStringLiteral(" · ") + marks;
    }
    return line;
}

}  // namespace

AlertMessage alert_message(
    const std::vector<Announcement>& batch, double now, const TokenStore* store)
{
    std::vector<const Announcement*> ordered;
    for (const Announcement& announcement : batch)
        ordered.push_back(&announcement);
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto* left, const auto* right) {
        return score_of(*left->record).value_or(0.0) > score_of(*right->record).value_or(0.0);
    });

    AlertMessage message;
    message.token_count = batch.size();
    message.title = single_line_text(batch.size() == 1
            ? QStringLiteral("潜力币提醒: ") + name_text(*batch.front().record, SYMBOL_KEY)
            : QStringLiteral("潜力币提醒: %1 个代币").arg(batch.size()),
        TITLE_MAX_CHARS);
    message.first_address = QString::fromStdString(ordered.front()->address);
    for (std::size_t i = 0; i < ordered.size() && i < ALERT_BODY_LINES; ++i) {
        message.lines.append(alert_line(*ordered[i], now, store));
        message.line_addresses.push_back(ordered[i]->address);
    }
    return message;
}

AlertMessage stage_alert_message(const Announcement& token, TokenStage stage, double at)
{
    const FieldValue& record = *token.record;
    const bool filled = stage == TokenStage::filled;
    AlertMessage message;
    message.token_count = 1;
    message.title = single_line_text(QStringLiteral("自选提醒: ") + name_text(record, SYMBOL_KEY)
            + (filled ? QStringLiteral(" 已打满") : QStringLiteral(" 即将打满")),
        TITLE_MAX_CHARS);
    QString line = alert_line(token, at, nullptr);
    if (filled) {
        std::optional<std::int64_t> created;
        try {
            const FieldValue value = field_or(record, CREATE_TIME_KEY, ABSENT);
            if (!value.is_null())
                created = coerce_int(value);
        } catch (const ConversionError&) {
        }
        if (created)
            line += QStringLiteral(" · 打满用时 ") + age_text(at - double(*created) / 1000.0);
    }
    message.lines.append(line);
    message.first_address = QString::fromStdString(token.address);
    message.line_addresses.push_back(token.address);
    return message;
}

}  // namespace monitor
