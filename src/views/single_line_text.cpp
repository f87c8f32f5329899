#include "views/single_line_text.h"

#include "tokens/shown_text.h"

namespace monitor {

QString single_line_text(QStringView text, qsizetype max_chars)
{
    if (max_chars <= 0)
        return QString();
    const QByteArray utf8 = text.toUtf8();
    return QString::fromStdString(shown_text(
        std::string_view(utf8.constData(), std::size_t(utf8.size())), std::size_t(max_chars)));
}

}  // namespace monitor
