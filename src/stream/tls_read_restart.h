#pragma once

class QAbstractSocket;

namespace monitor {

// The one place that reaches into Qt's internals. A TLS socket decrypts what
// the socket below it holds only when told, and nothing public tells it: a
// socket whose signals were held back would wait for good. Its private slot
// _q_flushReadBuffer does.

// Whether reading on this socket can be started again after a hold: always
// for a plain socket, for a TLS socket only if this Qt still has the slot.
bool reading_restarts(const QAbstractSocket& socket);

// Asks a TLS socket to decrypt what it holds, on the next turn of the loop;
// nothing for a plain socket or where the slot is gone.
void restart_tls_reading(QAbstractSocket& socket);

}  // namespace monitor
