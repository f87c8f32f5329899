#pragma once

// A simulator started with --port 0 listens on a port the kernel chooses and
// names it in its "serving" note.

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

namespace end_to_end {

// The simulator's port from its notes; 0 until it serves.
inline int serving_port(const QByteArray& notes)
{
    static const QRegularExpression serving(
        QStringLiteral("serving wss?://127\\.0\\.0\\.1:(\\d+)/"));
    const QRegularExpressionMatch match = serving.match(QString::fromUtf8(notes));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

}  // namespace end_to_end
