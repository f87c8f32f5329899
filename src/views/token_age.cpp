#include "views/token_age.h"

#include <algorithm>
#include <cmath>

#include "tokens/token_keys.h"
#include "tokens/token_values.h"

namespace monitor {

QString age_text(double seconds)
{
    const double whole = std::isfinite(seconds) ? std::floor(std::max(seconds, 0.0)) : 0.0;
    if (whole < 60)
        return QStringLiteral("%1秒").arg(whole, 0, 'f', 0);
    if (whole < 3600)
        return QStringLiteral("%1分").arg(std::floor(whole / 60), 0, 'f', 0);
    const double hours = std::floor(whole / 3600);
    const double minutes = std::floor((whole - hours * 3600) / 60);
    return QStringLiteral("%1时%2分").arg(hours, 0, 'f', 0).arg(minutes, 0, 'f', 0);
}

std::optional<QString> token_age_text(const FieldValue& record, double now)
{
    const std::optional<FieldValue> created = record.member(CREATE_TIME_KEY);
    if (!created || created->is_null())
        return std::nullopt;
    try {
        return age_text(now - double(coerce_int(*created)) / 1000.0);
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

}  // namespace monitor
