#pragma once

#include <QString>

namespace monitor {

// A tool tip that shows `text` as written. Qt renders a tool tip that looks
// like rich text as rich text; such a text is escaped inside a rich-text
// paragraph that keeps its spaces and line breaks. Any other text is handed
// on unchanged, since Qt shows it as plain text already.
QString plain_tool_tip(const QString& text);

}  // namespace monitor
