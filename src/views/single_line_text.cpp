#include "views/single_line_text.h"

#include "views/code_points.h"

namespace monitor {

namespace {

bool breaks_one_line(char32_t c)
{
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    const bool bidi = (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E
        || c == 0x200F || c == 0x061C;
    const bool separator = c == 0x2028 || c == 0x2029;
    return control || bidi || separator;
}

char32_t code_point_at(QStringView text, qsizetype index, qsizetype end)
{
    if (end - index == 2)
        return QChar::surrogateToUcs4(text[index], text[index + 1]);
    return text[index].unicode();
}

}  // namespace

QString single_line_text(QStringView text, qsizetype max_chars)
{
    QString kept;
    kept.reserve(text.size());
    for (qsizetype index = 0; index < text.size();) {
        const qsizetype end = next_code_point(text, index);
        if (!breaks_one_line(code_point_at(text, index, end)))
            kept.append(text.sliced(index, end - index));
        index = end;
    }
    if (max_chars <= 0)
        return QString();
    if (code_point_count(kept) <= max_chars)
        return kept;
    return first_code_points(kept, max_chars - 1) + QStringLiteral("…");
}

}  // namespace monitor
