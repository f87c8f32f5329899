#include "views/token_detail_text.h"

#include <algorithm>
#include <cmath>

#include "views/single_line_text.h"

namespace monitor {

QString one_line_name(const QString& text, qsizetype limit)
{
    // The same cleaning as every other one-line place outside the tables.
    return single_line_text(QStringView(text).trimmed(), limit).trimmed();
}

QString detail_window_title(const QString& name, const QString& symbol)
{
    return one_line_name(name) + QStringLiteral(" (") + one_line_name(symbol)
        + QStringLiteral(") · 代币详情");
}

QString detail_age_text(std::int64_t created_ms, double now_seconds)
{
    const double age = std::floor(now_seconds - static_cast<double>(created_ms) / 1000.0);
    const auto seconds = age > 0 ? static_cast<std::int64_t>(std::min(age, 9.0e15)) : 0;
    const std::int64_t days = seconds / 86400;
    const std::int64_t hours = seconds / 3600 % 24;
    const std::int64_t minutes = seconds / 60 % 60;
    const std::int64_t rest = seconds % 60;
    if (days > 0)
        return QStringLiteral("%1 天 %2 时 %3 分").arg(days).arg(hours).arg(minutes);
    if (hours > 0)
        return QStringLiteral("%1 时 %2 分 %3 秒").arg(hours).arg(minutes).arg(rest);
    if (minutes > 0)
        return QStringLiteral("%1 分 %2 秒").arg(minutes).arg(rest);
    return QStringLiteral("%1 秒").arg(rest);
}

}  // namespace monitor
