#include "stream/tls_read_restart.h"

#include <QAbstractSocket>
#include <QMetaObject>
#include <QSslSocket>
#include <QtGlobal>

// The slot is known in Qt 6; another major version has to be checked again
// before the hold is trusted on it.
static_assert(QT_VERSION >= QT_VERSION_CHECK(6, 0, 0) && QT_VERSION < QT_VERSION_CHECK(7, 0, 0),
    "check that QSslSocket still has the private slot _q_flushReadBuffer()");

namespace monitor {

namespace {

constexpr char FLUSH_SLOT[] = "_q_flushReadBuffer()";

bool is_tls(const QAbstractSocket& socket)
{
    return qobject_cast<const QSslSocket*>(&socket) != nullptr;
}

bool has_flush_slot(const QAbstractSocket& socket)
{
    return socket.metaObject()->indexOfMethod(FLUSH_SLOT) >= 0;
}

}  // namespace

bool reading_restarts(const QAbstractSocket& socket)
{
    return !is_tls(socket) || has_flush_slot(socket);
}

void restart_tls_reading(QAbstractSocket& socket)
{
    if (is_tls(socket) && has_flush_slot(socket))
        QMetaObject::invokeMethod(&socket, "_q_flushReadBuffer", Qt::QueuedConnection);
}

}  // namespace monitor
