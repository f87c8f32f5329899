#include "fake_stream_owner.h"
#include "local_ws_server.h"
#include "silent_ws_server.h"
#include "stream/market_protocol.h"
#include "stream/websocket_client.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <chrono>

using namespace std::chrono_literals;
using monitor::StreamSettings;
using monitor::WebSocketClient;
using monitor::test::FakeStreamOwner;
using monitor::test::LocalWsServer;
using monitor::test::SilentWsServer;
using State = monitor::WebSocketClient::State;
using Cause = monitor::ConnectionFailure::Cause;

Q_DECLARE_METATYPE(State)
Q_DECLARE_METATYPE(Cause)

namespace {

const QString CONNECTING = QStringLiteral("connecting");
const QString CONNECTED = QStringLiteral("connected");
constexpr int WAIT_MS = 5000;  // upper bound of every wait; passing runs take a fraction
// Long enough to be seen: the QTRY macros look only at intervals, and a much shorter pause could
// pass between two looks.
constexpr auto RETRY_PAUSE = 200ms;

// Settings for a healthy local connection. Tests change single fields afterwards to bring out the
// one time-out they are about.
StreamSettings fast_settings(const QUrl& url)
{
    StreamSettings settings;
    settings.url = url;
    settings.ping_interval = 50ms;
    // Far longer than the ping interval, so a slow machine does not fail tests that have nothing
    // to do with pings.
    settings.ping_timeout = 1000ms;
    settings.retry_pause = RETRY_PAUSE;
    settings.open_timeout = 3000ms;
    settings.close_timeout = 300ms;
    return settings;
}

// Looks for the cause anywhere after the prefix, since the text around it may hold details that a
// test does not fix.
bool is_failure_text(const QString& status, const QString& part)
{
    return status.startsWith(QStringLiteral("failed: ")) && status.contains(part);
}

// Each entry of the spy is the argument list of one signal, and the state is its first argument.
// The result is the full order of states, including those too short for a wait to catch.
QList<State> states_of(const QSignalSpy& spy)
{
    QList<State> states;
    for (const QList<QVariant>& arguments : spy) {
        states.append(arguments.at(0).value<State>());
    }
    return states;
}

QString new_tokens_message(const char* d)
{
    // d is inserted as JSON text without quotes, so callers pass "[]" or "[1]" and can also pass
    // something that is not a list.
    return QStringLiteral(R"({"stream":"w3w@pulse-rank@56_new_tokens","d":%1})")
        .arg(QString::fromUtf8(d));
}

// The spaces after colons and commas are part of the expected text. The order counts too: new
// tokens first, then updates.
const QStringList SUBSCRIPTIONS = {
    QStringLiteral(R"({"method": "SUBSCRIPTION", "params": ["w3w@pulse-rank@56_new_tokens"]})"),
    QStringLiteral(R"({"method": "SUBSCRIPTION", "params": ["w3w@pulse-rank@56_update_tokens"]})"),
};

}  // namespace

class TestWebSocketClient : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void subscription_messages_are_exact();
    void normal_close_reconnects_at_once_and_subscribes_again();
    void routes_text_and_binary_messages();
    void failure_pauses_then_reconnects_data();
    void failure_pauses_then_reconnects();
    void unanswered_ping_fails_the_connection();
    void read_time_out_is_told_from_a_close_by_the_server();
    void half_frame_times_out_data();
    void half_frame_times_out();
    void answered_pings_keep_an_idle_connection();
    void silence_is_reported_until_the_next_message();
    void long_silence_counts_as_a_lost_connection();
    void tls_connects_to_a_trusted_server();
    void tls_rejects_data();
    void tls_rejects();
    void refused_connection_names_the_error();
    void stop_before_run_ends_at_once();
    void stop_while_receiving_ends_at_the_next_message();
    void stop_while_connecting_ends_after_the_pause();
    void stop_during_pause_lets_the_pause_run_out();
    void cancel_data();
    void cancel();
    void cancel_is_bounded_when_the_server_ignores_the_close();
};

void TestWebSocketClient::subscription_messages_are_exact()
{
    namespace protocol = monitor::market_protocol;
    const QByteArray first
        = QByteArray::fromStdString(protocol::subscription_text(protocol::NEW_TOKENS_STREAM));
    const QByteArray second
        = QByteArray::fromStdString(protocol::subscription_text(protocol::UPDATE_TOKENS_STREAM));
    // Compared as bytes, so a JSON text that means the same but is spaced or ordered differently
    // fails.
    QCOMPARE(first, SUBSCRIPTIONS[0].toUtf8());
    QCOMPARE(second, SUBSCRIPTIONS[1].toUtf8());
    // The update name is three letters longer than the new-token name, hence 70 and 73 bytes.
    QCOMPARE(first.size(), 70);
    QCOMPARE(second.size(), 73);
}

void TestWebSocketClient::normal_close_reconnects_at_once_and_subscribes_again()
{
    FakeStreamOwner owner;
    LocalWsServer server;
    QVERIFY(server.listen());
    WebSocketClient client(owner, fast_settings(server.url()));
    // Attached before run(), or the first change to Connecting would be missed.
    QSignalSpy states(&client, &WebSocketClient::state_changed);
    client.run();
    // value(0) gives an empty list as long as there is no connection, so the wait can poll without
    // reading past the end.
    QTRY_COMPARE_WITH_TIMEOUT(server.texts_per_connection().value(0).size(), 2, WAIT_MS);
    // The server may have both subscriptions while the client is still changing state, so its own
    // state is awaited before the close.
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), State::Receiving, WAIT_MS);

    // A normal close is no failure: the owner gets no failure text and the client goes round again
    // without a pause.
    server.close_client(QWebSocketProtocol::CloseCodeNormal);
    QTRY_COMPARE_WITH_TIMEOUT(server.texts_per_connection().value(1).size(), 2, WAIT_MS);
    QTRY_COMPARE_WITH_TIMEOUT(owner.statuses.size(), 4, WAIT_MS);

    QCOMPARE(owner.statuses, QStringList({ CONNECTING, CONNECTED, CONNECTING, CONNECTED }));
    QCOMPARE(server.texts_per_connection(), QList<QStringList>({ SUBSCRIPTIONS, SUBSCRIPTIONS }));
    // Closing is followed directly by Connecting. A State::Pause between them would mean that the
    // close was treated as a failure.
    QCOMPARE(states_of(states),
        QList<State>({ State::Connecting, State::Subscribing, State::Receiving, State::Closing,
            State::Connecting, State::Subscribing, State::Receiving }));
}

void TestWebSocketClient::routes_text_and_binary_messages()
{
    FakeStreamOwner owner;
    LocalWsServer server;
    QVERIFY(server.listen());
    WebSocketClient client(owner, fast_settings(server.url()));
    client.run();
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), State::Receiving, WAIT_MS);

    server.send_text(
        new_tokens_message(R"([{"contractAddress":"0xabc","price":1.5,"holders":7}])"));
    // This message has no "d" and the next has an unrelated name. Neither may produce a batch or
    // end the connection.
    server.send_text(QStringLiteral(R"({"stream":"w3w@pulse-rank@56_new_tokens"})"));
    server.send_text(QStringLiteral(R"({"stream":"w3w@ticker","d":[1]})"));
    // The name holds a non-ASCII character, so the binary path must read the bytes as UTF-8.
    server.send_binary(
        QByteArray(R"({"c":"w3w@pulse-rank@56_update_tokens","d":[{"name":"币"}]})"));
    // Also marks the end: messages arrive in order, so once this third batch is there, the two
    // ignored ones have been dealt with.
    server.send_text(new_tokens_message("[]"));
    QTRY_COMPARE_WITH_TIMEOUT(owner.batches.size(), std::size_t(3), WAIT_MS);

    QCOMPARE(owner.batches[0].first, std::string("new_tokens"));
    QVERIFY(owner.batches[0].second.at(0).at("holders").is_number_integer());
    QCOMPARE(owner.batches[0].second.at(0).at("price").get<double>(), 1.5);
    QCOMPARE(owner.batches[1].first, std::string("update_tokens"));
    QCOMPARE(owner.batches[1].second.at(0).at("name").get<std::string>(), std::string("币"));
    QCOMPARE(owner.batches[2].first, std::string("new_tokens"));
    // An empty list is still handed to the owner.
    QVERIFY(owner.batches[2].second.empty());
    QCOMPARE(client.state(), State::Receiving);
    QCOMPARE(owner.statuses, QStringList({ CONNECTING, CONNECTED }));
}

// Each way a connection can fail: failure text with the cause, the pause, a new
// attempt that subscribes again.
void TestWebSocketClient::failure_pauses_then_reconnects_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<Cause>("reported");
    QTest::newRow("dropped without close frame")
        << QStringLiteral("drop") << QStringLiteral("connection lost without a closing handshake")
        << Cause::ConnectionLost;
    QTest::newRow("closed with 1001")
        << QStringLiteral("close_1001") << QStringLiteral("connection closed with code 1001: bye")
        << Cause::ClosedByServer;
    QTest::newRow("invalid JSON") << QStringLiteral("invalid_json") << QStringLiteral("parse error")
                                  << Cause::Raised;
    QTest::newRow("invalid JSON as binary")
        << QStringLiteral("invalid_binary") << QStringLiteral("parse error") << Cause::Raised;
    QTest::newRow("top level not an object")
        << QStringLiteral("not_object") << QStringLiteral("must be a JSON object, got array")
        << Cause::Raised;
    QTest::newRow("stream name not text")
        << QStringLiteral("name_not_text") << QStringLiteral("stream name must be a string")
        << Cause::Raised;
    QTest::newRow("owner throws") << QStringLiteral("owner_throws")
                                  << QStringLiteral("store cannot walk this batch")
                                  << Cause::Raised;
    QTest::newRow("message over the size cap")
        << QStringLiteral("too_big") << QStringLiteral("1009: Received message is too big.")
        << Cause::MessageTooBig;
    QTest::newRow("record field nested too deep")
        << QStringLiteral("deep_field") << QStringLiteral("message nested deeper than 64 levels")
        << Cause::Raised;
    QTest::newRow("stream name nested too deep")
        << QStringLiteral("deep_name") << QStringLiteral("message nested deeper than 64 levels")
        << Cause::Raised;
}

void TestWebSocketClient::failure_pauses_then_reconnects()
{
    QFETCH(QString, action);
    QFETCH(QString, cause);
    QFETCH(Cause, reported);

    FakeStreamOwner owner;
    LocalWsServer server;
    QVERIFY(server.listen());
    StreamSettings settings = fast_settings(server.url());
    settings.max_incoming_message_size = 1024;
    WebSocketClient client(owner, settings);
    QSignalSpy states(&client, &WebSocketClient::state_changed);
    client.run();
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), State::Receiving, WAIT_MS);

    if (action == QStringLiteral("drop")) {
        server.drop_client();
    } else if (action == QStringLiteral("close_1001")) {
        server.close_client(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("bye"));
    } else if (action == QStringLiteral("invalid_json")) {
        server.send_text(QStringLiteral("{not json"));
    } else if (action == QStringLiteral("invalid_binary")) {
        server.send_binary(QByteArray("\xff\xfe{"));
    } else if (action == QStringLiteral("not_object")) {
        server.send_text(QStringLiteral("[1, 2, 3]"));
    } else if (action == QStringLiteral("name_not_text")) {
        server.send_text(QStringLiteral(R"({"stream":null,"d":[]})"));
    } else if (action == QStringLiteral("owner_throws")) {
        owner.failure_to_throw = "store cannot walk this batch";
        server.send_text(new_tokens_message("[1]"));
    } else if (action == QStringLiteral("too_big")) {
        server.send_text(new_tokens_message(QByteArray(2048, '1').constData()));
    } else if (action == QStringLiteral("deep_field")) {
        // Envelope, "d" and the record are three levels; the field adds 62.
        const QByteArray field = QByteArray(62, '[') + QByteArray(62, ']');
        const QByteArray d = "[{\"contractAddress\":\"0xd\",\"holders\":" + field + "}]";
        server.send_text(new_tokens_message(d.constData()));
    } else if (action == QStringLiteral("deep_name")) {
        const QByteArray name = QByteArray(64, '[') + "\"new_tokens\"" + QByteArray(64, ']');
        server.send_text(QString::fromUtf8(R"({"d":[],"stream":)" + name + "}"));
    }
    // Messages after the failure belong to a closing connection and are dropped.
    if (server.has_open_client()) {
        server.send_text(new_tokens_message("[2]"));
    }

    QTRY_COMPARE_WITH_TIMEOUT(owner.statuses.size(), 3, WAIT_MS);
    QVERIFY2(is_failure_text(owner.statuses[2], cause), qPrintable(owner.statuses[2]));
    QCOMPARE(owner.events[2].failure.cause, reported);
    QCOMPARE(owner.events[2].retry_pause, RETRY_PAUSE);  // the pause that follows
    QTRY_COMPARE_WITH_TIMEOUT(owner.statuses.size(), 5, WAIT_MS);
    QCOMPARE(owner.statuses.mid(3), QStringList({ CONNECTING, CONNECTED }));
    QVERIFY2(owner.status_times_ms[3] - owner.status_times_ms[2] >= RETRY_PAUSE.count(),
        qPrintable(QStringLiteral("new attempt after %1 ms")
                       .arg(owner.status_times_ms[3] - owner.status_times_ms[2])));
    QTRY_COMPARE_WITH_TIMEOUT(server.texts_per_connection().value(1), SUBSCRIPTIONS, WAIT_MS);
    QVERIFY(owner.batches.empty());
    QCOMPARE(states_of(states).mid(0, 6),
        QList<State>({ State::Connecting, State::Subscribing, State::Receiving, State::Closing,
            State::Pause, State::Connecting }));
}

void TestWebSocketClient::unanswered_ping_fails_the_connection()
{
    FakeStreamOwner owner;
    SilentWsServer server(SilentWsServer::Upgrade::Answered);
    QVERIFY(server.listen());
    StreamSettings settings = fast_settings(server.url());
    settings.ping_interval = 30ms;
    settings.ping_timeout = 150ms;
    WebSocketClient client(owner, settings);
    client.run();
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), State::Receiving, WAIT_MS);

    QTRY_COMPARE_WITH_TIMEOUT(owner.statuses.size(), 3, WAIT_MS);
    QVERIFY2(is_failure_text(
                 owner.statuses[2], QStringLiteral("keep-alive ping not answered within 150 ms")),
        qPrintable(owner.statuses[2]));
    QVERIFY(owner.status_times_ms[2] - owner.status_times_ms[1] >= 150);
    QCOMPARE(owner.events[2].failure.cause, Cause::PingUnanswered);
    QCOMPARE(owner.events[2].failure.waited, 150ms);
    QTRY_COMPARE_WITH_TIMEOUT(server.handshake_count(), 2, WAIT_MS);
}

// Qt gives up on a frame that stops half-way after 5 s and closes the
// connection itself with 1001 and words of its own, exactly as a close frame
// from the server would look; the client reports it as the read time-out it
// is. A server's own 1001 stays a close by the server.
void TestWebSocketClient::read_time_out_is_told_from_a_close_by_the_server()
{
    FakeStreamOwner owner;
    SilentWsServer server(SilentWsServer::Upgrade::Answered);
    QVERIFY(server.listen());
    StreamSettings settings = fast_settings(server.url());
    settings.ping_interval = 60000ms;  // the silent server answers no ping
    WebSocketClient client(owner, settings);
    client.run();
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), State::Receiving, WAIT_MS);

    server.write_to_upgraded(QByteArray("\x81\x7e\x03\xe8", 4) + QByteArray(10, 'a'));
    QTRY_COMPARE_WITH_TIMEOUT(owner.statuses.size(), 3, 5000 + WAIT_MS);
    const monitor::ConnectionFailure& failure = owner.events[2].failure;
    QCOMPARE(failure.cause, Cause::ReadTimedOut);
    QCOMPARE(failure.close_code, 1001);
    QCOMPARE(failure.qt_text, QStringLiteral("Timeout when reading data from socket."));
    // Qt's coarse 5 s timer may fire early and counts from its own start; a
    // lower bound well below it shows the close waited for it.
    const qint64 waited_ms = owner.status_times_ms[2] - owner.status_times_ms[1];
    QVERIFY2(waited_ms >= 3000, qPrintable(QString::number(waited_ms)));

    FakeStreamOwner closed_owner;
    LocalWsServer closing_server;
    QVERIFY(closing_server.listen());
    WebSocketClient closed_client(closed_owner, fast_settings(closing_server.url()));
    closed_client.run();
    QTRY_COMPARE_WITH_TIMEOUT(closed_client.state(), State::Receiving, WAIT_MS);
    closing_server.close_client(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("Timeout"));
    QTRY_COMPARE_WITH_TIMEOUT(closed_owner.statuses.size(), 3, WAIT_MS);
    QCOMPARE(closed_owner.events[2].failure.cause, Cause::ClosedByServer);
    QCOMPARE(closed_owner.events[2].failure.close_code, 1001);
    QCOMPARE(closed_owner.events[2].failure.qt_text, QStringLiteral("Timeout"));
}

void TestWebSocketClient::half_frame_times_out_data()
{
    QTest::addColumn<qint64>("queue_bound");
    QTest::addColumn<int>("whole_frames");
    QTest::newRow("idle socket") << qint64(4 * 1024 * 1024) << 0;
    // Every message passes the bound: the socket is held after each one.
    QTest::newRow("behind messages that hold the socket") << qint64(1) << 50;
}

// A frame that stops half-way ends the connection after the frame's time-out
// (here far below Qt's own 5 s), with the read time-out as its cause, and the
// messages before it are handled.
void TestWebSocketClient::half_frame_times_out()
{
    QFETCH(qint64, queue_bound);
    QFETCH(int, whole_frames);

    FakeStreamOwner owner;
    SilentWsServer server(SilentWsServer::Upgrade::Answered);
    QVERIFY(server.listen());
    StreamSettings settings = fast_settings(server.url());
    settings.ping_interval = 60000ms;  // the silent server answers no ping
    settings.max_queued_message_bytes = queue_bound;
    settings.frame_timeout = 400ms;
    WebSocketClient client(owner, settings);
    bool held = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] { held = held || client.socket_held(); });
    watch.start(0);
    client.run();
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), State::Receiving, WAIT_MS);

    QByteArray bytes;
    for (int i = 0; i < whole_frames; ++i) {
        const QByteArray text = new_tokens_message("[]").toUtf8();
        bytes += QByteArray("\x81", 1) + char(text.size()) + text;
    }
    server.write_to_upgraded(bytes + QByteArray("\x81\x7e\x03\xe8", 4) + QByteArray(10, 'a'));
    QTRY_COMPARE_WITH_TIMEOUT(owner.statuses.size(), 3, WAIT_MS);

    const monitor::ConnectionFailure& failure = owner.events[2].failure;
    QCOMPARE(failure.cause, Cause::ReadTimedOut);
    QCOMPARE(failure.waited, 400ms);
    const qint64 waited_ms = owner.status_times_ms[2] - owner.status_times_ms[1];
    QVERIFY2(waited_ms >= 400 && waited_ms < 3000, qPrintable(QString::number(waited_ms)));
    QCOMPARE(int(owner.batches.size()), whole_frames);
    QCOMPARE(held, whole_frames > 0);
}

void TestWebSocketClient::answered_pings_keep_an_idle_connection()
{
    FakeStreamOwner owner;
    LocalWsServer server;
    QVERIFY(server.listen());
    StreamSettings settings = fast_settings(server.url());
    settings.ping_interval = 20ms;
    settings.ping_timeout = 1000ms;  // a pong held up by a busy machine is still in time
    WebSocketClient client(owner, settings);
    client.run();
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), State::Receiving, WAIT_MS);

    QTest::qWait(2500);  // a hundred pings; an unreset watchdog would fire after 1020 ms
    QCOMPARE(client.state(), State::Receiving);
    QCOMPARE(owner.statuses, QStringList({ CONNECTING, CONNECTED }));
    // A quick reconnect might slip past the state check; the number of connections would give it
    // away.
    QCOMPARE(server.connection_count(), 1);
}

// The local server answers every ping and sends only what it is told: pongs
// are no messages, so the silence is reported; the first message after a
// report ends it, and each message puts the watch off again. Only lower
// bounds on times are checked, so a busy machine cannot fail it.
void TestWebSocketClient::silence_is_reported_until_the_next_message()
{
    FakeStreamOwner owner;
    LocalWsServer server;
    QVERIFY(server.listen());
    StreamSettings settings = fast_settings(server.url());
    settings.ping_interval = 20ms;
    settings.ping_timeout = 2000ms;
    settings.silence_warning = 300ms;
    // So long that only the warning can act in this test and the connection stays up.
    settings.silence_timeout = 60s;
    WebSocketClient client(owner, settings);
    client.run();
    const QString silent = QStringLiteral("silent 300 ms");
    QTRY_COMPARE_WITH_TIMEOUT(owner.statuses.size(), 3, WAIT_MS);
    QCOMPARE(owner.statuses, QStringList({ CONNECTING, CONNECTED, silent }));
    // Measured from "connected", as no message has come since then.
    QVERIFY(owner.status_times_ms[2] - owner.status_times_ms[1] >= 300);

    for (int message = 1; message <= 2; ++message) {
        server.send_text(new_tokens_message(message == 1 ? "[1]" : "[2]"));
        QTRY_COMPARE_WITH_TIMEOUT(owner.batches.size(), std::size_t(message), WAIT_MS);
        // Each message adds two statuses, "resumed" and a new "silent". For message 1 "resumed" is
        // at index 3 and the following "silent" at 4; for message 2 they are at 5 and 6.
        const std::size_t resumed = std::size_t(2 * message + 1);
        // No wait is needed here: the batch has arrived, and "resumed" must have been told before
        // it.
        QVERIFY(owner.statuses.size() > int(resumed));
        QCOMPARE(owner.statuses[int(resumed)], QStringLiteral("resumed"));
        // Told before the batch is handled.
        QVERIFY(owner.status_times_ms[resumed] <= owner.batch_times_ms[std::size_t(message - 1)]);

        QTRY_VERIFY_WITH_TIMEOUT(owner.statuses.size() > int(resumed + 1), WAIT_MS);
        QCOMPARE(owner.statuses[int(resumed + 1)], silent);
        // The watch starts again as the message arrives, a moment before the
        // owner hears of it; without that start no report would come for
        // the minute of the time-out.
        QVERIFY(owner.status_times_ms[resumed + 1] - owner.status_times_ms[resumed] >= 250);
    }
    // Three statuses at the start and two for each of the two messages. An eighth would mean that
    // one silence was reported twice.
    QCOMPARE(owner.statuses.size(), 7);
    QCOMPARE(client.state(), State::Receiving);
    QCOMPARE(server.connection_count(), 1);
}

// No message for the time-out: the connection is closed with a handshake,
// the failure names the silence, and the usual pause and new attempt follow.
void TestWebSocketClient::long_silence_counts_as_a_lost_connection()
{
    FakeStreamOwner owner;
    LocalWsServer server;
    QVERIFY(server.listen());
    StreamSettings settings = fast_settings(server.url());
    settings.ping_interval = 20ms;
    settings.ping_timeout = 2000ms;
    settings.silence_warning = 100ms;
    // Longer than the warning, so one silence first gives the report and then the failure.
    settings.silence_timeout = 400ms;
    WebSocketClient client(owner, settings);
    QSignalSpy states(&client, &WebSocketClient::state_changed);
    client.run();

    // The new connection is just as silent: only its start is compared.
    QTRY_VERIFY_WITH_TIMEOUT(owner.statuses.size() >= 6, WAIT_MS);
    QCOMPARE(owner.statuses.mid(0, 6),
        QStringList({ CONNECTING, CONNECTED, QStringLiteral("silent 100 ms"),
            QStringLiteral("failed: silent 400 ms"), CONNECTING, CONNECTED }));
    // The silence itself is the cause, so no reason text goes with this failure.
    QVERIFY(owner.events[3].reason.isEmpty());
    QCOMPARE(owner.events[3].retry_pause, RETRY_PAUSE);
    QVERIFY(owner.status_times_ms[2] - owner.status_times_ms[1] >= 100);
    // Counted from the connection and not from the warning: the failure comes at 400 ms, about 300
    // ms after the report.
    QVERIFY(owner.status_times_ms[3] - owner.status_times_ms[1] >= 400);
    QVERIFY(owner.status_times_ms[4] - owner.status_times_ms[3] >= RETRY_PAUSE.count());
    QCOMPARE(states_of(states).mid(0, 6),
        QList<State>({ State::Connecting, State::Subscribing, State::Receiving, State::Closing,
            State::Pause, State::Connecting }));
    // The server still answers, so the client can say goodbye properly, unlike a connection that
    // has simply dropped.
    QVERIFY(server.client_close_frames() >= 1);
    QTRY_COMPARE_WITH_TIMEOUT(server.texts_per_connection().value(1), SUBSCRIPTIONS, WAIT_MS);
}

void TestWebSocketClient::tls_connects_to_a_trusted_server()
{
    FakeStreamOwner owner;
    LocalWsServer server(LocalWsServer::server_tls(QStringLiteral("server_127.0.0.1")));
    QVERIFY(server.listen());
    // Makes sure that the test really runs over TLS and does not pass on a plain connection.
    QCOMPARE(server.url().scheme(), QStringLiteral("wss"));
    StreamSettings settings = fast_settings(server.url());
    settings.tls = LocalWsServer::client_tls_trusting_test_ca();
    WebSocketClient client(owner, settings);
    client.run();
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), State::Receiving, WAIT_MS);
    // Comparing the whole list also checks that there was one connection only, with both
    // subscriptions on it.
    QTRY_COMPARE_WITH_TIMEOUT(
        server.texts_per_connection(), QList<QStringList>({ SUBSCRIPTIONS }), WAIT_MS);

    server.send_text(new_tokens_message(R"([{"contractAddress":"0x1"}])"));
    QTRY_COMPARE_WITH_TIMEOUT(owner.batches.size(), std::size_t(1), WAIT_MS);
    QCOMPARE(owner.statuses, QStringList({ CONNECTING, CONNECTED }));
}

void TestWebSocketClient::tls_rejects_data()
{
    QTest::addColumn<QString>("server_certificate");
    QTest::addColumn<bool>("trust_test_ca");
    QTest::addColumn<QString>("cause");
    const QString untrusted = QStringLiteral(
        "The issuer certificate of a locally looked up certificate could not be found");
    QTest::newRow("issuer not trusted") << QStringLiteral("server_untrusted") << true << untrusted;
    // The issuer is trusted in this row, so the host name is the only thing left to object to.
    QTest::newRow("host name mismatch")
        << QStringLiteral("server_wrong_host") << true
        << QStringLiteral(
               "The host name did not match any of the valid hosts for this certificate");
    // Without a configuration handed in, the system store decides: it has never
    // heard of the test CA.
    QTest::newRow("default configuration")
        << QStringLiteral("server_127.0.0.1") << false << untrusted;
}

void TestWebSocketClient::tls_rejects()
{
    QFETCH(QString, server_certificate);
    QFETCH(bool, trust_test_ca);
    QFETCH(QString, cause);

    FakeStreamOwner owner;
    LocalWsServer server(LocalWsServer::server_tls(server_certificate));
    QVERIFY(server.listen());
    StreamSettings settings = fast_settings(server.url());
    if (trust_test_ca) {
        settings.tls = LocalWsServer::client_tls_trusting_test_ca();
    }
    WebSocketClient client(owner, settings);
    client.run();

    QTRY_COMPARE_WITH_TIMEOUT(owner.statuses.size(), 2, WAIT_MS);
    QCOMPARE(owner.statuses[0], CONNECTING);
    QVERIFY2(is_failure_text(owner.statuses[1], cause), qPrintable(owner.statuses[1]));
    QCOMPARE(owner.events[1].failure.cause, Cause::SocketError);
    QCOMPARE(owner.events[1].failure.socket_error, QAbstractSocket::SslHandshakeFailedError);
    QVERIFY(owner.events[1].failure.qt_text.contains(cause));
    QCOMPARE(client.state(), State::Pause);
    QCOMPARE(server.connection_count(), 0);
}

void TestWebSocketClient::refused_connection_names_the_error()
{
    QTcpServer probe;  // finds a port that nobody listens on once it is closed
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();

    FakeStreamOwner owner;
    WebSocketClient client(
        owner, fast_settings(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws?meme").arg(port))));
    client.run();
    QTRY_COMPARE_WITH_TIMEOUT(owner.statuses.size(), 2, WAIT_MS);
    QVERIFY2(is_failure_text(owner.statuses[1], QStringLiteral("Connection refused")),
        qPrintable(owner.statuses[1]));
    QCOMPARE(owner.events[1].failure.cause, Cause::SocketError);
    QCOMPARE(owner.events[1].failure.socket_error, QAbstractSocket::ConnectionRefusedError);
    QTRY_COMPARE_WITH_TIMEOUT(owner.statuses.size(), 4, WAIT_MS);  // retries without end
    QCOMPARE(owner.statuses[2], CONNECTING);
}

void TestWebSocketClient::stop_before_run_ends_at_once()
{
    FakeStreamOwner owner;
    // The address is never contacted: the client is stopped before run().
    WebSocketClient client(owner, fast_settings(QUrl(QStringLiteral("ws://127.0.0.1:1/"))));
    QSignalSpy finished(&client, &WebSocketClient::finished);
    // running() tells whether the client has been asked to stop, so it is already true before
    // run().
    QVERIFY(client.running());
    client.stop();
    QVERIFY(!client.running());
    // Must finish within the call itself, without the event loop, and announce it once. The empty
    // statuses below show that no attempt was begun.
    client.run();
    QVERIFY(client.is_finished());
    QCOMPARE(finished.size(), 1);
    QVERIFY(owner.statuses.isEmpty());
}

void TestWebSocketClient::stop_while_receiving_ends_at_the_next_message()
{
    FakeStreamOwner owner;
    LocalWsServer server;
    QVERIFY(server.listen());
    WebSocketClient client(owner, fast_settings(server.url()));
    client.run();
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), State::Receiving, WAIT_MS);

    client.stop();
    // stop() only takes effect when the client next has something to handle. The wait gives a
    // client that ended at once the time to show it.
    QTest::qWait(200);  // idle: nothing happens until a message comes
    QCOMPARE(client.state(), State::Receiving);

    server.send_text(new_tokens_message("[1]"));
    QTRY_VERIFY_WITH_TIMEOUT(client.is_finished(), WAIT_MS);
    // The message that wakes the stopped client is dropped, not handed to the owner.
    QVERIFY(owner.batches.empty());
    QCOMPARE(owner.statuses, QStringList({ CONNECTING, CONNECTED }));
    QTRY_COMPARE_WITH_TIMEOUT(server.disconnect_count(), 1, WAIT_MS);
    // The connection is ended with a close frame, and the single connection below shows that no
    // new one followed.
    QCOMPARE(server.client_close_frames(), 1);
    QCOMPARE(server.connection_count(), 1);
}

void TestWebSocketClient::stop_while_connecting_ends_after_the_pause()
{
    FakeStreamOwner owner;
    SilentWsServer server(SilentWsServer::Upgrade::Unanswered);
    QVERIFY(server.listen());
    StreamSettings settings = fast_settings(server.url());
    settings.open_timeout = 150ms;
    WebSocketClient client(owner, settings);
    QSignalSpy states(&client, &WebSocketClient::state_changed);
    client.run();
    QCOMPARE(client.state(), State::Connecting);

    client.stop();
    QTRY_VERIFY_WITH_TIMEOUT(client.is_finished(), WAIT_MS);
    QCOMPARE(owner.statuses.size(), 2);
    QVERIFY2(is_failure_text(owner.statuses[1],
                 QStringLiteral("opening the connection timed out after 150 ms")),
        qPrintable(owner.statuses[1]));
    QCOMPARE(owner.events[1].failure.cause, Cause::OpenTimedOut);
    QCOMPARE(owner.events[1].failure.waited, 150ms);
    QCOMPARE(states_of(states), QList<State>({ State::Connecting, State::Pause, State::Ended }));
    QCOMPARE(server.connection_count(), 1);
}

void TestWebSocketClient::stop_during_pause_lets_the_pause_run_out()
{
    FakeStreamOwner owner;
    LocalWsServer server;
    QVERIFY(server.listen());
    WebSocketClient client(owner, fast_settings(server.url()));
    // Stays at -1 until the signal comes. It is read from the owner's clock so that it can be set
    // against the status times below.
    qint64 finished_at = -1;
    connect(
        &client, &WebSocketClient::finished, this, [&] { finished_at = owner.clock.elapsed(); });
    client.run();
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), State::Receiving, WAIT_MS);
    server.drop_client();
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), State::Pause, WAIT_MS);

    client.stop();
    // stop() must not cut the pause short; the client ends only when it has run out.
    QCOMPARE(client.state(), State::Pause);
    QTRY_VERIFY_WITH_TIMEOUT(client.is_finished(), WAIT_MS);
    QCOMPARE(owner.statuses.size(), 3);
    QVERIFY(finished_at - owner.status_times_ms[2] >= RETRY_PAUSE.count());
    // The end of the pause would normally start a new attempt, and after stop() it must not.
    QCOMPARE(server.connection_count(), 1);
}

// Cancellation ends the client at the wait it is in: no status text, no pause,
// no new attempt; an open connection gets a close frame.
void TestWebSocketClient::cancel_data()
{
    // One row for each state in which the client can be left waiting; the body brings it there
    // before it cancels.
    QTest::addColumn<State>("wait");
    QTest::newRow("connecting") << State::Connecting;
    QTest::newRow("receiving") << State::Receiving;
    QTest::newRow("pause") << State::Pause;
}

void TestWebSocketClient::cancel()
{
    QFETCH(State, wait);

    FakeStreamOwner owner;
    LocalWsServer server;
    SilentWsServer mute_server(SilentWsServer::Upgrade::Unanswered);
    QVERIFY(server.listen());
    QVERIFY(mute_server.listen());
    // Only the mute server can hold the client in Connecting; the local one would answer and let
    // it move on.
    WebSocketClient client(
        owner, fast_settings(wait == State::Connecting ? mute_server.url() : server.url()));
    QSignalSpy finished(&client, &WebSocketClient::finished);
    client.run();
    if (wait == State::Connecting) {
        // The state is Connecting from the start, so the arrival at the server is awaited instead.
        // Otherwise its count, which is checked at the end, could still change.
        QTRY_COMPARE_WITH_TIMEOUT(mute_server.connection_count(), 1, WAIT_MS);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), State::Receiving, WAIT_MS);
    }
    if (wait == State::Pause) {
        server.drop_client();
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), State::Pause, WAIT_MS);
    }
    QCOMPARE(client.state(), wait);
    // Kept for the comparison at the end, as each row has a different list by now.
    const QStringList statuses_before = owner.statuses;

    client.cancel();
    if (wait == State::Receiving) {
        // An open connection still needs its closing handshake, so the client ends a little later.
        // In the other two states nothing is open, and it must be finished when cancel() returns.
        QCOMPARE(client.state(), State::Closing);
        QTRY_VERIFY_WITH_TIMEOUT(client.is_finished(), WAIT_MS);
        QTRY_COMPARE_WITH_TIMEOUT(server.disconnect_count(), 1, WAIT_MS);
        QCOMPARE(server.client_close_frames(), 1);
    } else {
        QVERIFY(client.is_finished());
    }
    QCOMPARE(finished.size(), 1);

    // Twice the pause, 400 ms: a retry timer left running would fire in this time and show up in
    // the statuses or the counts.
    QTest::qWait(int(2 * RETRY_PAUSE.count()));
    QCOMPARE(owner.statuses, statuses_before);
    // Each server must have seen just the one attempt meant for it.
    QCOMPARE(server.connection_count(), wait == State::Connecting ? 0 : 1);
    QCOMPARE(mute_server.connection_count(), wait == State::Connecting ? 1 : 0);
    QCOMPARE(client.state(), State::Ended);
}

void TestWebSocketClient::cancel_is_bounded_when_the_server_ignores_the_close()
{
    FakeStreamOwner owner;
    SilentWsServer server(SilentWsServer::Upgrade::Answered);
    QVERIFY(server.listen());
    StreamSettings settings = fast_settings(server.url());
    // Keeps the keep-alive out of the way. This server answers no pings, and a ping time-out could
    // otherwise end the connection before the close does.
    settings.ping_interval = 10s;
    settings.close_timeout = 200ms;
    WebSocketClient client(owner, settings);
    client.run();
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), State::Receiving, WAIT_MS);

    client.cancel();
    QCOMPARE(client.state(), State::Closing);
    // The bound is the wait itself: a close waiting for the server's answer
    // would never end.
    QTRY_VERIFY_WITH_TIMEOUT(client.is_finished(), WAIT_MS);
    // Giving up on the server's answer is no failure to report, since the client was ending
    // anyway.
    QCOMPARE(owner.statuses, QStringList({ CONNECTING, CONNECTED }));
}

QTEST_GUILESS_MAIN(TestWebSocketClient)
#include "tst_websocket_client.moc"
