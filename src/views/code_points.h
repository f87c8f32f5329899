#pragma once

#include <QString>
#include <QStringView>

namespace monitor {

// Character counts and slices by Unicode code points rather than UTF-16
// units, so an address with a character outside the BMP is measured and cut
// the way the user sees it.

// UTF-16 index just past the code point that starts at `index`.
inline qsizetype next_code_point(QStringView text, qsizetype index)
{
    const bool pair = text[index].isHighSurrogate() && index + 1 < text.size()
        && text[index + 1].isLowSurrogate();
    return index + (pair ? 2 : 1);
}

// UTF-16 index just past the first `count` code points of `text`.
inline qsizetype index_after_code_points(QStringView text, qsizetype count)
{
    qsizetype index = 0;
    for (qsizetype taken = 0; taken < count && index < text.size(); ++taken)
        index = next_code_point(text, index);
    return index;
}

inline qsizetype code_point_count(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype index = 0; index < text.size(); index = next_code_point(text, index))
        ++count;
    return count;
}

inline QString first_code_points(QStringView text, qsizetype count)
{
    if (count <= 0)
        return QString();
    return text.first(index_after_code_points(text, count)).toString();
}

inline QString last_code_points(QStringView text, qsizetype count)
{
    const qsizetype total = code_point_count(text);
    if (count >= total)
        return text.toString();
    if (count <= 0)
        return QString();
    return text.sliced(index_after_code_points(text, total - count)).toString();
}

}  // namespace monitor
