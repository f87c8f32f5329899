// The client's queue of received messages against a real local server: the
// order and completeness across turns of the event loop, the bound that holds
// the socket, the backlog report, and what stop and a failure drop.

#include "local_ws_server.h"
#include "stream/stream_owner.h"
#include "stream/websocket_client.h"
#include "tokens/clock.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace std::chrono_literals;
using monitor::StreamEvent;
using monitor::StreamSettings;
using monitor::WebSocketClient;
using monitor::test::LocalWsServer;

namespace {

constexpr int WAIT_MS = 10000;

// Counts the turns of the event loop: a zero timer fires once a turn.
class LoopTurns {
public:
    LoopTurns()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { ++turns_; });
        timer_.start(0);
    }
    int now() const { return turns_; }

private:
    QTimer timer_;
    int turns_ = 0;
};

// One message handled, as the owner saw it.
struct Handled {
    int number;  // "n" of the message's record
    int turn;
    qint64 queued_bytes;
    bool socket_held;
};

// Records what it is handed and when; each batch moves the work clock on by
// `cost`, as a store that takes that long would.
class SlicingOwner final : public monitor::StreamOwner {
public:
    void handle_stream_event(const StreamEvent& event) override { events.push_back(event); }
    void handle_new_tokens(nlohmann::json tokens) override
    {
        const int number = tokens.at(0).at("n").get<int>();
        if (fail_at && number == *fail_at)
            throw std::runtime_error("store refused the batch");
        handled.push_back(
            { number, turns.now(), client->queued_message_bytes(), client->socket_held() });
        clock->advance(cost_seconds);
        if (busy_for.count() > 0) {
            QElapsedTimer busy;  // a store that really takes its time
            busy.start();
            while (busy.nsecsElapsed() < std::chrono::nanoseconds(busy_for).count()) { }
        }
        if (stop_at && number == *stop_at)
            client->stop();
    }
    void handle_update_tokens(nlohmann::json) override { }
    void handle_raw_message(const QByteArray& bytes, bool) override { raw.push_back(bytes); }

    int failures() const
    {
        int count = 0;
        for (const StreamEvent& event : events)
            count += event.kind == StreamEvent::Kind::Failed;
        return count;
    }
    std::vector<int> numbers() const
    {
        std::vector<int> numbers;
        for (const Handled& h : handled)
            numbers.push_back(h.number);
        return numbers;
    }

    LoopTurns turns;
    std::shared_ptr<monitor::ManualClock> clock = std::make_shared<monitor::ManualClock>();
    WebSocketClient* client = nullptr;
    double cost_seconds = 0.0;
    std::chrono::microseconds busy_for { 0 };
    std::optional<int> fail_at;
    std::optional<int> stop_at;
    std::vector<Handled> handled;
    std::vector<QByteArray> raw;
    std::vector<StreamEvent> events;
};

QString message(int number, int pad_bytes = 100)
{
    return QStringLiteral(R"({"stream":"w3w@pulse-rank@56_new_tokens","d":[{"n":%1,"pad":"%2"}]})")
        .arg(number)
        .arg(QString(pad_bytes, QLatin1Char('x')));
}

void send_burst(LocalWsServer& server, int first, int count, int pad_bytes = 100)
{
    for (int i = first; i < first + count; ++i)
        server.send_text(message(i, pad_bytes));
}

std::vector<int> range(int first, int count)
{
    std::vector<int> numbers;
    for (int i = first; i < first + count; ++i)
        numbers.push_back(i);
    return numbers;
}

struct Setup {
    std::unique_ptr<LocalWsServer> server;
    SlicingOwner owner;
    std::unique_ptr<WebSocketClient> client;

    bool start(StreamSettings settings, bool tls = false)
    {
        server = std::make_unique<LocalWsServer>(tls
                ? std::optional(LocalWsServer::server_tls(QStringLiteral("server_127.0.0.1")))
                : std::nullopt);
        if (!server->listen())
            return false;
        settings.url = server->url();
        if (tls)
            settings.tls = LocalWsServer::client_tls_trusting_test_ca();
        settings.retry_pause = 100ms;
        settings.close_timeout = 500ms;
        settings.work_clock = owner.clock;
        client = std::make_unique<WebSocketClient>(owner, std::move(settings));
        owner.client = client.get();
        client->run();
        return true;
    }
    bool connected() const
    {
        return client->state() == WebSocketClient::State::Receiving
            && server->connection_count() > 0 && server->texts_per_connection().back().size() == 2;
    }
};

}  // namespace

class TestMessageSlices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void burst_is_handled_in_order_across_turns_data();
    void burst_is_handled_in_order_across_turns();
    void full_queue_holds_the_socket_data();
    void full_queue_holds_the_socket();
    void message_larger_than_the_read_buffer_comes_through_data();
    void message_larger_than_the_read_buffer_comes_through();
    void frame_over_the_largest_message_is_refused_at_once_data();
    void frame_over_the_largest_message_is_refused_at_once();
    void lasting_backlog_is_reported_and_keep_alive_holds();
    void socket_held_most_of_the_time_is_a_backlog();
    void stop_drops_a_full_queue();
    void store_failure_drops_the_rest_of_the_queue();
    void messages_before_the_servers_end_are_handled_data();
    void messages_before_the_servers_end_are_handled();
};

void TestMessageSlices::burst_is_handled_in_order_across_turns_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<double>("cost_ms");
    QTest::addColumn<int>("most_per_turn");

    QTest::newRow("one message over the slice") << false << 5.0 << 1;
    QTest::newRow("two fill the slice") << false << 3.0 << 2;
    QTest::newRow("one message over the slice, TLS") << true << 5.0 << 1;
}

void TestMessageSlices::burst_is_handled_in_order_across_turns()
{
    QFETCH(bool, tls);
    QFETCH(double, cost_ms);
    QFETCH(int, most_per_turn);

    StreamSettings settings;
    settings.message_work_slice = 4ms;
    Setup s;
    s.owner.cost_seconds = cost_ms / 1000.0;
    QVERIFY(s.start(settings, tls));
    QTRY_VERIFY_WITH_TIMEOUT(s.connected(), WAIT_MS);

    constexpr int count = 60;
    send_burst(*s.server, 0, count);
    QTRY_COMPARE_WITH_TIMEOUT(s.owner.handled.size(), std::size_t(count), WAIT_MS);

    QCOMPARE(s.owner.numbers(), range(0, count));
    QCOMPARE(s.owner.raw.size(), std::size_t(count));
    for (int i = 0; i < count; ++i)
        QCOMPARE(s.owner.raw[std::size_t(i)], message(i).toUtf8());
    for (std::size_t i = std::size_t(most_per_turn); i < s.owner.handled.size(); ++i) {
        QVERIFY2(s.owner.handled[i].turn > s.owner.handled[i - std::size_t(most_per_turn)].turn,
            qPrintable(QStringLiteral("message %1 in the turn of message %2")
                           .arg(i)
                           .arg(i - std::size_t(most_per_turn))));
    }
    QCOMPARE(s.owner.failures(), 0);
}

void TestMessageSlices::full_queue_holds_the_socket_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain") << false;
    QTest::newRow("TLS") << true;
}

// One message a turn while the server sends far more than the bound: the
// queue stays within its bound plus what the socket had buffered.
void TestMessageSlices::full_queue_holds_the_socket()
{
    QFETCH(bool, tls);

    StreamSettings settings;
    settings.max_queued_message_bytes = 16 * 1024;
    settings.socket_read_buffer_bytes = 8 * 1024;
    Setup s;
    s.owner.cost_seconds = 1.0;  // every message uses up its slice
    QVERIFY(s.start(settings, tls));
    QTRY_VERIFY_WITH_TIMEOUT(s.connected(), WAIT_MS);

    constexpr int count = 400;
    constexpr int pad = 1000;
    send_burst(*s.server, 0, count, pad);
    QTRY_COMPARE_WITH_TIMEOUT(s.owner.handled.size(), std::size_t(count), WAIT_MS);

    QCOMPARE(s.owner.numbers(), range(0, count));
    qint64 most_queued = 0;
    bool held = false;
    for (const Handled& h : s.owner.handled) {
        most_queued = std::max(most_queued, h.queued_bytes);
        held = held || h.socket_held;
    }
    const qint64 message_bytes = message(0, pad).toUtf8().size();
    // TLS buffers twice: what came, and what of it is decrypted.
    const qint64 socket_buffers = (tls ? 2 : 1) * settings.socket_read_buffer_bytes;
    QVERIFY2(most_queued <= settings.max_queued_message_bytes + socket_buffers + message_bytes,
        qPrintable(QString::number(most_queued)));
    QVERIFY(held);
    QVERIFY(!s.client->socket_held());
    QCOMPARE(s.owner.failures(), 0);
}

void TestMessageSlices::message_larger_than_the_read_buffer_comes_through_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain") << false;
    QTest::newRow("TLS") << true;
}

// The socket's buffer grows while one frame larger than it comes, and the
// small messages after it are read with the small buffer again.
void TestMessageSlices::message_larger_than_the_read_buffer_comes_through()
{
    QFETCH(bool, tls);

    StreamSettings settings;
    settings.socket_read_buffer_bytes = 4 * 1024;
    Setup s;
    QVERIFY(s.start(settings, tls));
    QTRY_VERIFY_WITH_TIMEOUT(s.connected(), WAIT_MS);

    s.server->send_text(message(0, 900 * 1024));
    send_burst(*s.server, 1, 20);
    s.server->send_text(message(21, 300 * 1024));
    QTRY_COMPARE_WITH_TIMEOUT(s.owner.handled.size(), std::size_t(22), WAIT_MS);

    QCOMPARE(s.owner.numbers(), range(0, 22));
    QCOMPARE(s.owner.failures(), 0);
}

void TestMessageSlices::frame_over_the_largest_message_is_refused_at_once_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain") << false;
    QTest::newRow("TLS") << true;
}

// A single frame longer than the largest message never fits the socket's
// buffer: it is refused as too big, not left to the keep-alive's time-out.
void TestMessageSlices::frame_over_the_largest_message_is_refused_at_once()
{
    QFETCH(bool, tls);

    StreamSettings settings;
    settings.socket_read_buffer_bytes = 4 * 1024;
    settings.max_incoming_message_size = 64 * 1024;
    Setup s;
    QVERIFY(s.start(settings, tls));
    QTRY_VERIFY_WITH_TIMEOUT(s.connected(), WAIT_MS);

    send_burst(*s.server, 0, 3);
    s.server->send_text_in_one_frame(message(3, 200 * 1024));
    QTRY_COMPARE_WITH_TIMEOUT(s.owner.failures(), 1, WAIT_MS);

    QCOMPARE(s.owner.numbers(), range(0, 3));
    const StreamEvent& failed = s.owner.events.back();
    QCOMPARE(failed.kind, StreamEvent::Kind::Failed);
    QCOMPARE(failed.failure.cause, monitor::ConnectionFailure::Cause::MessageTooBig);
    QCOMPARE(failed.failure.close_code, 1009);
}

// A store slower than the stream: the backlog is reported while the queue
// stays over its bound, and the connected text comes back once it drains.
// The pong of a ping waits behind the data held, which is no lost connection.
void TestMessageSlices::lasting_backlog_is_reported_and_keep_alive_holds()
{
    StreamSettings settings;
    settings.max_queued_message_bytes = 16 * 1024;
    settings.socket_read_buffer_bytes = 8 * 1024;
    settings.backlog_warning = 50ms;
    settings.ping_interval = 20ms;
    settings.ping_timeout = 80ms;
    Setup s;
    s.owner.cost_seconds = 1.0;
    s.owner.busy_for = 1ms;
    QVERIFY(s.start(settings));
    QTRY_VERIFY_WITH_TIMEOUT(s.connected(), WAIT_MS);

    constexpr int count = 400;
    send_burst(*s.server, 0, count, 1000);
    QTRY_COMPARE_WITH_TIMEOUT(s.owner.handled.size(), std::size_t(count), WAIT_MS);

    QCOMPARE(s.owner.numbers(), range(0, count));
    QCOMPARE(s.owner.failures(), 0);
    std::optional<std::size_t> backlog;
    bool cleared_after = false;
    for (const StreamEvent& event : s.owner.events) {
        if (event.kind == StreamEvent::Kind::Backlogged && !backlog)
            backlog = event.waiting;
        cleared_after
            = cleared_after || (backlog && event.kind == StreamEvent::Kind::BacklogCleared);
    }
    QVERIFY(backlog.has_value());
    QVERIFY2(*backlog > 10, qPrintable(QString::number(*backlog)));
    QVERIFY(cleared_after);
    QCOMPARE(s.owner.events.back().kind, StreamEvent::Kind::BacklogCleared);
    QCOMPARE(s.server->connection_count(), 1);
}

// A hold that works keeps the queue near its bound, never long over it, while
// the server waits: a socket held for more than half of the last stretch is
// reported as a backlog all the same, and the report ends once it is not.
void TestMessageSlices::socket_held_most_of_the_time_is_a_backlog()
{
    StreamSettings settings;
    settings.max_queued_message_bytes = 16 * 1024;
    settings.socket_read_buffer_bytes = 8 * 1024;
    settings.backlog_warning = 600000ms;  // a queue over its bound alone never tells
    settings.backlog_hold_window = 5000ms;
    Setup s;
    s.owner.cost_seconds = 0.5;  // on the work clock
    QVERIFY(s.start(settings));
    QTRY_VERIFY_WITH_TIMEOUT(s.connected(), WAIT_MS);

    constexpr int count = 400;
    send_burst(*s.server, 0, count, 1000);
    QTRY_COMPARE_WITH_TIMEOUT(s.owner.handled.size(), std::size_t(count), WAIT_MS);

    std::optional<std::size_t> backlog_at;
    for (std::size_t i = 0; i < s.owner.events.size(); ++i) {
        if (s.owner.events[i].kind == StreamEvent::Kind::Backlogged && !backlog_at)
            backlog_at = i;
    }
    QVERIFY(backlog_at.has_value());
    QVERIFY(s.owner.events[*backlog_at].waiting > 0);
    QCOMPARE(s.owner.events.back().kind, StreamEvent::Kind::BacklogCleared);
    QCOMPARE(s.owner.failures(), 0);
    QCOMPARE(s.owner.numbers(), range(0, count));
}

void TestMessageSlices::stop_drops_a_full_queue()
{
    StreamSettings settings;
    Setup s;
    s.owner.cost_seconds = 1.0;
    s.owner.stop_at = 0;
    QVERIFY(s.start(settings));
    QTRY_VERIFY_WITH_TIMEOUT(s.connected(), WAIT_MS);

    send_burst(*s.server, 0, 50);
    QTRY_VERIFY_WITH_TIMEOUT(s.client->is_finished(), WAIT_MS);

    QCOMPARE(s.owner.numbers(), range(0, 1));
    QCOMPARE(s.owner.raw.size(), std::size_t(1));
    QCOMPARE(s.owner.failures(), 0);
    QCOMPARE(s.client->queued_messages(), std::size_t(0));
    QTRY_COMPARE_WITH_TIMEOUT(s.server->client_close_frames(), 1, WAIT_MS);
    QCOMPARE(s.server->connection_count(), 1);
}

// The failing message was seen by the raw hook; the queue behind it is lost
// with the connection, and the next connection starts from nothing.
void TestMessageSlices::store_failure_drops_the_rest_of_the_queue()
{
    StreamSettings settings;
    settings.message_work_slice = 1h;  // the whole burst in one slice
    Setup s;
    s.owner.fail_at = 2;
    QVERIFY(s.start(settings));
    QTRY_VERIFY_WITH_TIMEOUT(s.connected(), WAIT_MS);

    send_burst(*s.server, 0, 10);
    QTRY_COMPARE_WITH_TIMEOUT(s.owner.failures(), 1, WAIT_MS);
    QCOMPARE(s.owner.numbers(), range(0, 2));
    QCOMPARE(s.owner.raw.size(), std::size_t(3));
    QCOMPARE(s.owner.events.back().reason, QStringLiteral("store refused the batch"));

    QTRY_COMPARE_WITH_TIMEOUT(s.server->connection_count(), 2, WAIT_MS);
    QTRY_VERIFY_WITH_TIMEOUT(s.connected(), WAIT_MS);
    send_burst(*s.server, 100, 3);
    QTRY_COMPARE_WITH_TIMEOUT(s.owner.handled.size(), std::size_t(5), WAIT_MS);
    QCOMPARE(s.owner.numbers(), (std::vector<int> { 0, 1, 100, 101, 102 }));
}

void TestMessageSlices::messages_before_the_servers_end_are_handled_data()
{
    QTest::addColumn<bool>("orderly");
    QTest::newRow("closing handshake") << true;
    QTest::newRow("dropped connection") << false;
}

void TestMessageSlices::messages_before_the_servers_end_are_handled()
{
    QFETCH(bool, orderly);

    StreamSettings settings;
    Setup s;
    s.owner.cost_seconds = 1.0;
    QVERIFY(s.start(settings));
    QTRY_VERIFY_WITH_TIMEOUT(s.connected(), WAIT_MS);

    constexpr int count = 50;
    send_burst(*s.server, 0, count);
    if (orderly)
        s.server->close_client();
    else
        s.server->drop_client();
    QTRY_COMPARE_WITH_TIMEOUT(s.server->connection_count(), 2, WAIT_MS);

    QCOMPARE(s.owner.numbers(), range(0, count));
    QCOMPARE(s.owner.failures(), orderly ? 0 : 1);
}

QTEST_GUILESS_MAIN(TestMessageSlices)
#include "tst_message_slices.moc"
