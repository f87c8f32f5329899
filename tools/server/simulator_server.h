#pragma once

#include "fault_schedule.h"
#include "market/market_model.h"
#include "replay_feed.h"
#include "simulator_stats.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSslConfiguration>
#include <QTimer>
#include <QWebSocketServer>

#include <chrono>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QWebSocket;

namespace simulator {

struct ServerOptions {
    std::optional<QSslConfiguration> tls;  // wss:// when set
    std::size_t snapshot_tokens = 200;  // live tokens a new subscriber gets first
    FaultSchedule faults;
    // After each subscription, and after a fault the connection lives through.
    std::chrono::milliseconds fault_every { 5000 };
    std::size_t oversized_bytes = 17 * 1024 * 1024;  // above the client's 16 MiB limit
    // Set: each subscriber gets this recording and nothing of the market but
    // the faults; no snapshot.
    std::optional<ReplayOptions> replay;
    // A feed gone quiet: takes subscriptions and answers pings, sends nothing.
    bool silent = false;
};

// Serves the market over WebSocket on 127.0.0.1: takes subscriptions, feeds
// each subscribed client the market's messages as they happen, and injects
// the scheduled faults into live connections.
class SimulatorServer : public QObject {
    Q_OBJECT
public:
    SimulatorServer(market::MarketModel& market, ServerOptions options, QObject* parent = nullptr);
    ~SimulatorServer() override;

    // Port 0 picks a free port.
    bool listen(quint16 port);
    quint16 port() const;
    QString error() const;
    const SimulatorStats& stats() const { return stats_; }
    // No more market messages and no more faults; connections stay open.
    void stop_feeding();

Q_SIGNALS:
    void subscribed(int subscriptions);
    void fault_injected(simulator::Fault fault);

private:
    struct Client {
        QPointer<QWebSocket> socket;
        QPointer<QTcpSocket> transport;
        QSet<QString> streams;
        bool subscribed = false;
        bool mute = false;
        QTimer* fault_timer = nullptr;
    };

    void accept_transport();
    void accept_client();
    void on_text(QWebSocket* socket, const QString& text);
    void on_disconnected(QWebSocket* socket);
    void on_subscribed(Client& client);
    void tick();
    void send(Client& client, const market::MarketMessage& message);
    void send_recorded(QWebSocket* socket, const std::string& text);
    void inject_next_fault(QWebSocket* socket);
    void inject(Client& client, Fault fault);

    market::MarketModel& market_;
    ServerOptions options_;
    QTcpServer* transport_server_;
    QWebSocketServer websocket_server_;
    QHash<quint16, QPointer<QTcpSocket>> transports_by_port_;
    QHash<QWebSocket*, Client> clients_;
    QTimer tick_timer_;
    QElapsedTimer clock_;
    std::optional<qint64> connection_fault_at_ms_;
    SimulatorStats stats_;
};

}  // namespace simulator
