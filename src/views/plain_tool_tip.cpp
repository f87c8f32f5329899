#include "views/plain_tool_tip.h"

#include <QTextDocument>

namespace monitor {

QString plain_tool_tip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

}  // namespace monitor
