/*
 * Turns a batch of announcements into the text of one alert. The announcements stay where they
 * are: pointers to them are sorted by score, and the click target and the body lines follow that
 * order, while the title is taken from the batch itself.
 */
#include "views/alert_message.h"

#include <algorithm>
#include <optional>

#include "tokens/token_values.h"
#include "views/number_format.h"
#include "views/table_cells.h"

namespace monitor {

namespace {

const nlohmann::json ZERO = 0;

std::optional<double> score_of(const FieldValue& record)
{
    try {
        return ordering_value(field_or(record, "score", ZERO));
    } catch (const ConversionError&) {
        // An empty result keeps an unreadable score apart from a real 0: alert_line leaves it
        // blank, while the sort counts it as 0.
        return std::nullopt;
    }
}

QString alert_line(const FieldValue& record)
{
    const std::optional<double> score = score_of(record);
    // One arg call fills all five places in a single pass, so a token name that contains "%3" is
    // printed as it stands.
    return QStringLiteral("%1 %2 · 潜力分 %3 · 市值 %4 · 流动性 %5")
        .arg(field_text(record, "name"), field_text(record, "symbol"),
            score ? score_text(*score) : QString(),
            format_number(field_or(record, "marketCap", ZERO)),
            format_number(field_or(record, "liquidity", ZERO)));
}

}  // namespace

AlertMessage alert_message(const std::vector<Announcement>& batch)
{
    std::vector<const Announcement*> ordered;
    for (const Announcement& announcement : batch)
        ordered.push_back(&announcement);
    // Stable, so equal scores keep their batch order. Scores 10, 90, unreadable and 50 give lines
    // for 90, 50 and 10, with token_count still 4.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto* left, const auto* right) {
        return score_of(*left->record).value_or(0.0) > score_of(*right->record).value_or(0.0);
    });

    AlertMessage message;
    message.token_count = batch.size();
    message.title = batch.size() == 1
        ? QStringLiteral("潜力币提醒: ") + field_text(*batch.front().record, "symbol")
        : QStringLiteral("潜力币提醒: %1 个代币").arg(batch.size());
    message.first_address = QString::fromStdString(ordered.front()->address);
    for (std::size_t i = 0; i < ordered.size() && i < ALERT_BODY_LINES; ++i)
        message.lines.append(alert_line(*ordered[i]->record));
    return message;
}

}  // namespace monitor
