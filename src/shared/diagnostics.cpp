#include "shared/diagnostics.h"

#include <algorithm>
#include <cstdio>

namespace monitor {

namespace {

bool needs_escape(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
}

QString escape_of(char16_t c)
{
    switch (c) {
    case u'\n':
        return QStringLiteral("\\n");
    case u'\r':
        return QStringLiteral("\\r");
    case u'\t':
        return QStringLiteral("\\t");
    default:
        return QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0'));
    }
}

}  // namespace

void print_to_stdout(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    // With SIGPIPE ignored (ignore_broken_pipe), a reader that went away
    // makes this fail with EPIPE: the line is dropped, nothing else happens.
    std::fflush(stdout);
}

QString one_line_text(const QString& received)
{
    const QString ellipsis = QStringLiteral("...");
    QString text;
    text.reserve(std::min(received.size(), MAX_DIAGNOSTIC_TEXT) + ellipsis.size());
    for (qsizetype i = 0; i < received.size(); ++i) {
        const QChar c = received.at(i);
        QString piece = needs_escape(c.unicode()) ? escape_of(c.unicode()) : QString(c);
        // A surrogate pair is one character: never cut between its halves.
        if (c.isHighSurrogate() && i + 1 < received.size() && received.at(i + 1).isLowSurrogate())
            piece.append(received.at(++i));
        if (text.size() + piece.size() > MAX_DIAGNOSTIC_TEXT) {
            text.append(ellipsis);
            return text;
        }
        text.append(piece);
    }
    return text;
}

}  // namespace monitor
