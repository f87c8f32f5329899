// stream-simulator <port> [seed]
// A plain ws:// server on 127.0.0.1:<port> that speaks the market stream's
// protocol: after a client has subscribed to the two token streams it gets,
// every 500 ms, a batch of new tokens and a batch of updates of known tokens,
// with values that let many tokens score and prices and buys move. Notes go to
// stderr; stdout stays silent.

#include "tokens/clock.h"

#include <QCoreApplication>
#include <QHash>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QSet>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace monitor {

namespace {

constexpr char NEW_TOKENS_STREAM[] = "w3w@pulse-rank@56_new_tokens";
constexpr char UPDATE_TOKENS_STREAM[] = "w3w@pulse-rank@56_update_tokens";
constexpr std::chrono::milliseconds TICK { 500 };
constexpr std::size_t MAX_LIVE_TOKENS = 400;
constexpr std::size_t SNAPSHOT_SIZE = 20;  // recent tokens a new subscriber gets first
constexpr int MAX_UPDATES_PER_TICK = 15;
constexpr double TOKEN_SUPPLY = 1e9;

void note(const QString& text)
{
    std::fprintf(stderr, "stream-simulator: %s\n", qPrintable(text));
}

// A made-up market of young meme tokens that drifts a little on every tick.
class SimulatedMarket {
public:
    explicit SimulatedMarket(quint32 seed)
        : rng_(seed)
    {
    }

    nlohmann::json launch_tokens(int how_many)
    {
        nlohmann::json batch = nlohmann::json::array();
        for (int i = 0; i < how_many; ++i) {
            tokens_.push_back(new_token());
            batch.push_back(tokens_.back());
        }
        while (tokens_.size() > MAX_LIVE_TOKENS) {
            tokens_.pop_front();
        }
        return batch;
    }

    nlohmann::json launch_some() { return launch_tokens(between(1, 3)); }

    nlohmann::json trade_some()
    {
        nlohmann::json batch = nlohmann::json::array();
        const int how_many = std::min<int>(int(tokens_.size()), between(3, MAX_UPDATES_PER_TICK));
        for (int i = 0; i < how_many; ++i) {
            // Recent tokens trade more: pick from the newer half twice as often.
            const std::size_t size = tokens_.size();
            const std::size_t index = chance(0.66)
                ? size - 1 - std::size_t(between(0, int(size / 2)))
                : std::size_t(between(0, int(size) - 1));
            nlohmann::json& token = tokens_[std::min(index, size - 1)];
            trade(token);
            batch.push_back(token);
        }
        return batch;
    }

    nlohmann::json recent_tokens() const
    {
        nlohmann::json batch = nlohmann::json::array();
        const std::size_t first
            = tokens_.size() > SNAPSHOT_SIZE ? tokens_.size() - SNAPSHOT_SIZE : 0;
        for (std::size_t i = first; i < tokens_.size(); ++i) {
            batch.push_back(tokens_[i]);
        }
        return batch;
    }

private:
    int between(int low, int high) { return low + int(rng_.bounded(high - low + 1)); }
    double uniform(double low, double high) { return low + rng_.generateDouble() * (high - low); }
    bool chance(double p) { return rng_.generateDouble() < p; }

    std::string contract_address()
    {
        static constexpr char HEX[] = "0123456789abcdef";
        std::string address = "0x";
        for (int i = 0; i < 40; ++i) {
            address += HEX[rng_.bounded(16)];
        }
        return address;
    }

    std::pair<std::string, std::string> name_and_symbol()
    {
        static const std::vector<std::string> FIRST
            = { "Moon", "Baby", "Turbo", "Based", "Giga", "Doge", "Pepe", "Shiba", "Frog", "Rocket",
                  "Lucky", "Golden", "Dragon", "Panda", "Cat", "Floki" };
        static const std::vector<std::string> SECOND = { "Inu", "Coin", "King", "AI", "Cat", "Pepe",
            "Wif", "Bonk", "Chad", "Moon", "Fi", "Meme", "Pump", "Bull", "Cash", "X" };
        const std::string& a = FIRST[rng_.bounded(quint32(FIRST.size()))];
        const std::string& b = SECOND[rng_.bounded(quint32(SECOND.size()))];
        std::string symbol = a.substr(0, 1) + b;
        for (char& c : symbol) {
            c = char(std::toupper(static_cast<unsigned char>(c)));
        }
        return { a + " " + b, symbol.substr(0, 6) };
    }

    nlohmann::json socials()
    {
        nlohmann::json links = nlohmann::json::object();
        links["website"]
            = chance(0.5) ? "https://example.org/" + std::to_string(between(1, 9999)) : "";
        links["twitter"]
            = chance(0.6) ? "https://x.com/meme" + std::to_string(between(1, 9999)) : "";
        return links;
    }

    nlohmann::json new_token()
    {
        const auto [name, symbol] = name_and_symbol();
        const int buys = between(0, 1500);
        const int sells = between(0, 900);
        const double price = uniform(1e-8, 5e-4);
        nlohmann::json token = {
            { "contractAddress", contract_address() },
            { "name", name },
            { "symbol", symbol },
            { "createTime", std::int64_t(clock_.now() * 1000.0) - between(0, 120000) },
            { "exclusive", chance(0.85) ? 1 : 0 },
            { "progress", uniform(0.0, 0.9) },
            { "holders", between(5, 2500) },
            { "liquidity", uniform(1500.0, 300000.0) },
            { "socials", socials() },
            { "marketCap", price * TOKEN_SUPPLY },
            { "count", buys + sells },
            { "countBuy", buys },
            { "countSell", sells },
            { "holdersTop10Percent", uniform(0.1, 0.6) },
            { "holdersInsiderPercent", uniform(0.0, 0.15) },
            { "holdersSniperPercent", uniform(0.0, 0.12) },
            { "price", price },
        };
        return token;
    }

    void trade(nlohmann::json& token)
    {
        const int buys = between(0, 12);
        const int sells = between(0, 8);
        const double price = token["price"].get<double>() * uniform(0.9, 1.12);
        token["price"] = price;
        token["marketCap"] = price * TOKEN_SUPPLY;
        token["countBuy"] = token["countBuy"].get<int>() + buys;
        token["countSell"] = token["countSell"].get<int>() + sells;
        token["count"] = token["count"].get<int>() + buys + sells;
        token["holders"] = std::max(0, token["holders"].get<int>() + between(-2, 6));
        token["liquidity"] = token["liquidity"].get<double>() * uniform(0.97, 1.04);
        const double progress = token["progress"].get<double>();
        if (progress < 1.0) {
            // Now and then a token completes its curve and stops moving on it.
            token["progress"] = chance(0.01) ? 1.0 : std::min(0.99, progress + uniform(0.0, 0.01));
        }
    }

    QRandomGenerator rng_;
    SystemClock clock_;
    std::deque<nlohmann::json> tokens_;
};

// Accepts clients, records their subscriptions and feeds the subscribed ones.
class StreamSimulator {
public:
    explicit StreamSimulator(quint32 seed)
        : server_(QStringLiteral("stream-simulator"), QWebSocketServer::NonSecureMode)
        , market_(seed)
    {
        market_.launch_tokens(int(SNAPSHOT_SIZE));
        QObject::connect(&server_, &QWebSocketServer::newConnection, [this] { accept(); });
        QObject::connect(&tick_, &QTimer::timeout, [this] { publish(); });
        tick_.start(TICK);
    }

    bool listen(quint16 port) { return server_.listen(QHostAddress::LocalHost, port); }
    QString error() const { return server_.errorString(); }

private:
    void accept()
    {
        while (QWebSocket* client = server_.nextPendingConnection()) {
            note(QStringLiteral("client connected from port %1").arg(client->peerPort()));
            subscriptions_.insert(client, {});
            QObject::connect(client, &QWebSocket::textMessageReceived,
                [this, client](const QString& text) { subscribe(client, text); });
            QObject::connect(client, &QWebSocket::disconnected, [this, client] {
                note(QStringLiteral("client disconnected (close code %1)")
                         .arg(int(client->closeCode())));
                subscriptions_.remove(client);
                client->deleteLater();
            });
        }
    }

    void subscribe(QWebSocket* client, const QString& text)
    {
        const nlohmann::json request = nlohmann::json::parse(text.toStdString(), nullptr, false);
        if (!request.is_object() || request.value("method", "") != "SUBSCRIPTION"
            || !request.contains("params") || !request["params"].is_array()) {
            note(QStringLiteral("ignored a message: %1").arg(text));
            return;
        }
        QSet<QString>& streams = subscriptions_[client];
        for (const nlohmann::json& stream : request["params"]) {
            if (stream.is_string()) {
                streams.insert(QString::fromStdString(stream.get<std::string>()));
            }
        }
        if (subscribed(client, NEW_TOKENS_STREAM) && subscribed(client, UPDATE_TOKENS_STREAM)) {
            note(QStringLiteral("client subscribed to both streams"));
            send(client, NEW_TOKENS_STREAM, market_.recent_tokens());
        }
    }

    bool subscribed(QWebSocket* client, const char* stream) const
    {
        return subscriptions_.value(client).contains(QString::fromUtf8(stream));
    }

    void publish()
    {
        const nlohmann::json launched = market_.launch_some();
        const nlohmann::json traded = market_.trade_some();
        for (auto it = subscriptions_.cbegin(); it != subscriptions_.cend(); ++it) {
            if (subscribed(it.key(), NEW_TOKENS_STREAM)) {
                send(it.key(), NEW_TOKENS_STREAM, launched);
            }
            if (subscribed(it.key(), UPDATE_TOKENS_STREAM)) {
                send(it.key(), UPDATE_TOKENS_STREAM, traded);
            }
        }
    }

    static void send(QWebSocket* client, const char* stream, const nlohmann::json& batch)
    {
        const nlohmann::json message = { { "stream", stream }, { "d", batch } };
        client->sendTextMessage(QString::fromStdString(message.dump()));
    }

    QWebSocketServer server_;
    SimulatedMarket market_;
    QTimer tick_;
    QHash<QWebSocket*, QSet<QString>> subscriptions_;
};

int usage()
{
    std::fprintf(stderr, "usage: stream-simulator <port> [seed]\n");
    return 2;
}

}  // namespace

}  // namespace monitor

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    bool port_ok = false;
    const uint port = args.size() >= 2 ? args[1].toUInt(&port_ok) : 0;
    if (!port_ok || port == 0 || port > 65535 || args.size() > 3) {
        return monitor::usage();
    }
    bool seed_ok = true;
    const quint32 seed
        = args.size() == 3 ? args[2].toUInt(&seed_ok) : QRandomGenerator::global()->generate();
    if (!seed_ok) {
        return monitor::usage();
    }

    monitor::StreamSimulator simulator(seed);
    if (!simulator.listen(quint16(port))) {
        monitor::note(
            QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(simulator.error()));
        return 1;
    }
    monitor::note(
        QStringLiteral("serving ws://127.0.0.1:%1/ws?meme (seed %2)").arg(port).arg(seed));
    return app.exec();
}
