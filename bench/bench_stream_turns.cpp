// The longest turn of the event loop while the stream client handles a burst
// of 2,000 messages that piled up at its socket while the thread was busy,
// each message a new token taken by the real store. Run with the client's
// slicing, and as the baseline in the same run with the whole backlog handled
// as it is read. Prints its figures; it asserts nothing.

#include "realistic_tokens.h"
#include "stream/stream_owner.h"
#include "stream/websocket_client.h"
#include "tokens/token_store.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace monitor {
namespace {

using namespace std::chrono_literals;
constexpr std::size_t BURST = 2000;
constexpr int RUNS = 3;  // the machine is shared
constexpr auto BUSY_BEFORE_READING = 400ms;

// A WebSocket server on a thread of its own that, once subscribed to, writes
// the whole burst with blocking sends: TCP holds whatever the client has not
// read yet, as the service's backlog would be held.
class BurstServer {
public:
    explicit BurstServer(std::vector<std::string> messages)
        : messages_(std::move(messages))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 1);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~BurstServer()
    {
        thread_.join();
        ::close(listener_);
    }
    int port() const { return port_; }

private:
    void serve()
    {
        const int client = ::accept(listener_, nullptr, nullptr);
        std::string request;
        char chunk[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = ::recv(client, chunk, sizeof chunk, 0);
            if (got <= 0)
                return;
            request.append(chunk, std::size_t(got));
        }
        const std::string key_header = "Sec-WebSocket-Key: ";
        const std::size_t key_at = request.find(key_header) + key_header.size();
        const std::string key = request.substr(key_at, request.find("\r\n", key_at) - key_at);
        const QByteArray accept = QCryptographicHash::hash(
            QByteArray::fromStdString(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"),
            QCryptographicHash::Sha1)
                                      .toBase64();
        send_all(client,
            "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Accept: "
                + accept.toStdString() + "\r\n\r\n");
        std::size_t subscribed = 0;  // two masked text frames of 70 and 73 bytes
        while (subscribed < 2 * 6 + 70 + 73) {
            const ssize_t got = ::recv(client, chunk, sizeof chunk, 0);
            if (got <= 0)
                return;
            subscribed += std::size_t(got);
        }
        for (const std::string& message : messages_)
            send_all(client, text_frame(message));
        send_all(client, std::string("\x88\x02\x03\xe8", 4));  // close, 1000
        while (::recv(client, chunk, sizeof chunk, 0) > 0) { }
        ::close(client);
    }
    static std::string text_frame(const std::string& payload)
    {
        std::string frame = "\x81";
        const std::size_t size = payload.size();
        if (size < 126) {
            frame += char(size);
        } else {
            frame += char(126);
            frame += char(size >> 8);
            frame += char(size & 0xff);
        }
        return frame + payload;
    }
    static void send_all(int socket, const std::string& bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t done = ::send(socket, bytes.data() + sent, bytes.size() - sent, 0);
            if (done <= 0)
                return;
            sent += std::size_t(done);
        }
    }

    std::vector<std::string> messages_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

class StoreOwner final : public StreamOwner {
public:
    void handle_stream_event(const StreamEvent& event) override
    {
        if (event.kind == StreamEvent::Kind::Connected)
            Q_EMIT_connected();
    }
    void handle_new_tokens(nlohmann::json tokens) override
    {
        store.handle_new_tokens(std::move(tokens), now += 0.001);
        ++handled;
    }
    void handle_update_tokens(nlohmann::json tokens) override
    {
        store.handle_update_tokens(std::move(tokens), now += 0.001);
        ++handled;
    }

    TokenStore store;
    double now = 1'765'000'000.0;
    std::size_t handled = 0;
    std::function<void()> Q_EMIT_connected;
};

struct Turns {
    double longest_ms = 0.0;
    double total_ms = 0.0;
};

// Busy for a while once subscribed, as a thread drawing the window would be;
// then the loop's turns are timed until the whole burst is in the store.
Turns handle_burst(const std::vector<std::string>& messages, StreamSettings settings)
{
    BurstServer server(messages);
    StoreOwner owner;
    settings.url = QUrl(QStringLiteral("ws://127.0.0.1:%1/ws?meme").arg(server.port()));
    WebSocketClient client(owner, settings);
    QElapsedTimer clock;
    qint64 last_tick_ns = 0;
    Turns turns;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        turns.longest_ms = std::max(turns.longest_ms, double(now - last_tick_ns) / 1e6);
        last_tick_ns = now;
        if (owner.handled == messages.size()) {
            turns.total_ms = double(now) / 1e6;
            ticker.stop();
            client.stop();
            client.cancel();
        }
    });
    owner.Q_EMIT_connected = [&] {
        QTimer::singleShot(0, [&] {
            std::this_thread::sleep_for(BUSY_BEFORE_READING);
            clock.start();
            last_tick_ns = 0;
            ticker.start();
        });
    };
    QObject::connect(
        &client, &WebSocketClient::finished, QCoreApplication::instance(), &QCoreApplication::quit);
    client.run();
    QCoreApplication::exec();
    return turns;
}

void run()
{
    bench::RealisticTokens tokens(5);
    std::vector<std::string> messages;
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < BURST; ++i) {
        messages.push_back(nlohmann::json { { "stream", "w3w@pulse-rank@56_new_tokens" },
            { "d", nlohmann::json::array({ tokens.token(i) }) } }
                               .dump());
        bytes += messages.back().size();
    }
    std::printf("A burst of %zu buffered messages (%.1f MB, one new token each), after the "
                "thread was busy for %lld ms:\n",
        BURST, double(bytes) / 1e6, static_cast<long long>(BUSY_BEFORE_READING.count()));

    StreamSettings whole;  // the baseline: everything read is handled at once
    whole.message_work_slice = 1h;
    whole.max_queued_message_bytes = qint64(1) << 40;
    whole.socket_read_buffer_bytes = 0;
    const StreamSettings sliced;

    const auto best_of = [&](const StreamSettings& settings) {
        Turns best { 1e9, 1e9 };
        for (int run = 0; run < RUNS; ++run) {
            const Turns turns = handle_burst(messages, settings);
            best.longest_ms = std::min(best.longest_ms, turns.longest_ms);
            best.total_ms = std::min(best.total_ms, turns.total_ms);
        }
        return best;
    };
    const Turns before = best_of(whole);
    const Turns after = best_of(sliced);

    std::printf("  longest turn of the event loop, the best of %d runs: %.1f ms handling all that "
                "was read (baseline), %.1f ms in slices of %lld ms (%.3f x the baseline)\n",
        RUNS, before.longest_ms, after.longest_ms,
        static_cast<long long>(sliced.message_work_slice.count()),
        after.longest_ms / before.longest_ms);
    std::printf("  whole burst in the store after: %.0f ms (baseline), %.0f ms sliced\n",
        before.total_ms, after.total_ms);
}

}  // namespace
}  // namespace monitor

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    monitor::run();
    return 0;
}
