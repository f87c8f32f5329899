#pragma once

#include <QString>
#include <QStringView>

namespace monitor {

// Longest name or symbol in a one-line place outside the tables (alerts,
// status texts), and longest alert title, in characters.
inline constexpr qsizetype NAME_MAX_CHARS = 32;
inline constexpr qsizetype TITLE_MAX_CHARS = 64;
// Longest name in a status text (the line has room for a whole address) and
// longest quoted failure or close reason there.
inline constexpr qsizetype STATUS_NAME_MAX_CHARS = 64;
inline constexpr qsizetype STATUS_DETAIL_MAX_CHARS = 160;

// Text from the stream or a server made fit for one line: the door of
// shown_text (controls, bidirectional controls and separators removed, marks
// bounded) with at most `max_chars` characters (grapheme clusters), the last
// of which is then "…" when the text is cut.
QString single_line_text(QStringView text, qsizetype max_chars);

}  // namespace monitor
